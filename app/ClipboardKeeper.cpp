// tavrik-clipboard-keeper: what tavrik-encode --clipboard leaves behind. On
// X11 the owner of the clipboard serves every paste, so a program that ends
// at once needs a process that stays. This one reads a PNG on standard
// input, takes the clipboard with it, writes one byte on standard output
// ('R' ready, 'N' no system clipboard on this Qt platform) and serves until
// another program takes the clipboard or the display goes away.
//
// It holds one copy of the picture, the PNG bytes: image/png is served from
// them as they are, and any other image type Qt offers is converted from
// them on request and dropped after.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cerrno>
#include <memory>

namespace {

const QString kPng = QStringLiteral("image/png");
const QString kQtImage = QStringLiteral("application/x-qt-image");

class TPngMimeData final : public QMimeData {
 public:
  explicit TPngMimeData(QByteArray Png) : FPng(std::move(Png)) {}

  QStringList formats() const override { return {kPng, kQtImage}; }
  bool hasFormat(const QString& Mime) const override { return Mime == kPng || Mime == kQtImage; }

 protected:
  QVariant retrieveData(const QString& Mime, QMetaType Type) const override {
    if (Mime == kQtImage && Type == QMetaType::fromType<QImage>())
      return QImage::fromData(FPng, "PNG");
    // Qt's own byte form of an image is PNG.
    if (Mime == kPng || Mime == kQtImage) return FPng;
    return {};
  }

 private:
  QByteArray FPng;  // shared, never copied, with every paste
};

bool ReadAll(int Fd, QByteArray& Data) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(Fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    Data.append(buffer, static_cast<qsizetype>(n));
  }
}

// Points a standard descriptor at /dev/null, so that nobody waits on it.
void ToNull(int Fd) {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, Fd);
  close(null);
}

void Say(char Word) {
  (void)!write(STDOUT_FILENO, &Word, 1);
  ToNull(STDOUT_FILENO);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Qt aborts when it cannot reach the display; that is no crash to keep.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (chdir("/") != 0) return 1;

  QByteArray png;
  if (!ReadAll(STDIN_FILENO, png) || png.isEmpty()) return 1;
  ToNull(STDIN_FILENO);

  QGuiApplication app(argc, argv);
  const QString platform = QGuiApplication::platformName();
  // Platforms such as offscreen keep the clipboard inside the process.
  if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) {
    Say('N');
    return 1;
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto mime = std::make_unique<TPngMimeData>(std::move(png));
  clipboard->setMimeData(mime.release(), QClipboard::Clipboard);  // the clipboard owns it
  if (!clipboard->ownsClipboard()) {
    Say('N');
    return 1;
  }
  QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) QCoreApplication::quit();
  });
  Say('R');
  return app.exec();
}
