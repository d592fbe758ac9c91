// tavrik-clipboard-keeper: keeps a picture on an X11 clipboard after the
// program that made it has ended (tavrik-encode --clipboard, and the window
// as it closes). On X11 the owner of the clipboard serves every paste, so a
// program that ends needs a process that stays. The protocol and what the
// keeper does before it opens the display are in clipboard/Keeper.h; this is
// the side that serves, through Qt.
//
// It holds one copy of the picture, the PNG bytes: image/png is served from
// them as they are, and every other image type it offers is converted from
// them on request and dropped after.
//
// There is at most one keeper per display: one that loses the clipboard, or
// never got it, ends. Qt's own view of ownership compares timestamps and
// misses a loss to a program that took the clipboard in the same
// millisecond, so the keeper asks the server who owns it and watches for
// SelectionClear itself.
#include <QAbstractNativeEventFilter>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <memory>
#include <optional>
#include <vector>

#include "Keeper.h"
#include "KeeperProtocol.h"
#include "X11Selection.h"

namespace {

using namespace tavrik_clipboard;

// Enough for the decoded picture of the largest side kept (8192 pixels,
// 256 MiB as 32-bit pixels); Qt's default limit (128 MiB) would make every
// converted type of a picture over 5800 pixels or so answer empty.
constexpr int kLargestPictureMiB =
    static_cast<int>(uint64_t{kLargestKeptSide} * kLargestKeptSide * 4 / (1024 * 1024) + 16);

const QString kPng = QStringLiteral("image/png");

// The picture as PNG, and as image/FORMAT for every other format Qt can
// write (as Qt offers an image of its own), converted on request. The types
// are named one by one rather than through Qt's application/x-qt-image,
// which would also offer the X11 target BITMAP, which Qt 6.4 answers empty
// for any picture; image/pbm, which brings BITMAP along, is left out too.
class TPngMimeData final : public QMimeData {
 public:
  explicit TPngMimeData(QByteArray Png) : FPng(std::move(Png)) {
    FFormats << kPng;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
      if (format != "png" && format != "pbm") FFormats << QStringLiteral("image/") + format;
  }

  QStringList formats() const override { return FFormats; }
  bool hasFormat(const QString& Mime) const override { return FFormats.contains(Mime); }

 protected:
  QVariant retrieveData(const QString& Mime, QMetaType) const override {
    if (Mime == kPng) return FPng;
    if (!FFormats.contains(Mime)) return {};
    QBuffer input(const_cast<QByteArray*>(&FPng));
    QImageReader reader(&input, "PNG");
    const QImage picture = reader.read();
    QByteArray converted;
    QBuffer output(&converted);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, Mime.mid(6).toLatin1());
    if (picture.isNull() || !writer.write(picture)) return {};
    return converted;
  }

 private:
  QByteArray FPng;  // shared, never copied, with every paste
  QStringList FFormats;
};

// Ends the keeper when the server tells it that another program has taken
// the clipboard.
class TLossWatch final : public QAbstractNativeEventFilter {
 public:
  explicit TLossWatch(xcb_atom_t Clipboard) : FClipboard(Clipboard) {}

  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    if ((event->response_type & 0x7F) == XCB_SELECTION_CLEAR &&
        reinterpret_cast<const xcb_selection_clear_event_t*>(event)->selection == FClipboard)
      QCoreApplication::quit();
    return false;
  }

 private:
  xcb_atom_t FClipboard;
};

// Takes the X11 clipboard with the picture, only from TakeFrom (or nobody)
// when given. True when this keeper owns it afterwards.
bool TakeX11Clipboard(xcb_connection_t* Connection, QClipboard* Clipboard, QMimeData* Picture,
                      std::optional<uint32_t> TakeFrom) {
  std::unique_ptr<QMimeData> picture(Picture);
  std::optional<TServerGrab> grab;
  if (TakeFrom) {
    grab.emplace(Connection);
    const xcb_window_t owner = SelectionOwner(Connection, "CLIPBOARD");
    if (owner != XCB_NONE && !CreatedBy(Connection, owner, *TakeFrom)) return false;
  }
  Clipboard->setMimeData(picture.release(), QClipboard::Clipboard);  // the clipboard owns it
  return CreatedBy(Connection, SelectionOwner(Connection, "CLIPBOARD"), ThisClient(Connection));
}

}  // namespace

int main(int argc, char* argv[]) {
  SettleAsKeeper();
  std::optional<uint32_t> takeFrom;
  if (!TakeFromArgument(argc, argv, takeFrom)) return 2;
  std::vector<uint8_t> bytes;
  switch (ReadPicture(bytes)) {
    case TPictureRead::Read:
      break;
    case TPictureRead::Refused:
      Answer(kKeeperRefused);
      return 1;
    case TPictureRead::Failed:
      return 1;
  }
  QByteArray png(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  bytes = {};

  QGuiApplication app(argc, argv);
  QImageReader::setAllocationLimit(kLargestPictureMiB);
  std::optional<TLossWatch> watch;
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto picture = std::make_unique<TPngMimeData>(std::move(png));
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) {
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
      Answer(kKeeperNoClipboard);
      return 1;
    }
    // Watching before taking: a loss right after is not missed.
    watch.emplace(AtomNamed(connection, "CLIPBOARD"));
    app.installNativeEventFilter(&*watch);
    if (!TakeX11Clipboard(connection, clipboard, picture.release(), takeFrom)) {
      Answer(kKeeperSuperseded);
      return 0;
    }
  } else if (platform.startsWith(QLatin1String("wayland"))) {
    clipboard->setMimeData(picture.release(), QClipboard::Clipboard);
    if (!clipboard->ownsClipboard()) {
      Answer(kKeeperNoClipboard);
      return 1;
    }
  } else {
    // Platforms such as offscreen keep the clipboard inside the process.
    Answer(kKeeperNoClipboard);
    return 1;
  }
  QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) QCoreApplication::quit();
  });
  Answer(kKeeperServing);
  return app.exec();
}
