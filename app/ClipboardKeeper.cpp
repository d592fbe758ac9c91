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

// How a keeper's turn at the X11 clipboard went.
enum class TTurn {
  Taken,       // it owns the clipboard
  Wait,        // the client it waits for still holds it
  Superseded,  // another program holds it
};

// Takes the X11 clipboard with Picture, as When says from Client when given,
// else at once; Picture stays with the caller unless it was taken.
TTurn TakeX11Clipboard(xcb_connection_t* Connection, std::unique_ptr<QMimeData>& Picture,
                       std::optional<uint32_t> Client, TKeeperTake When) {
  std::optional<TServerGrab> grab;
  if (Client) {
    grab.emplace(Connection);
    const xcb_window_t owner = SelectionOwner(Connection, "CLIPBOARD");
    const bool clients = CreatedBy(Connection, owner, *Client);
    if (clients && When == TKeeperTake::AfterClient) return TTurn::Wait;
    if (owner != XCB_NONE && !clients) return TTurn::Superseded;
  }
  // The clipboard owns the picture from here on.
  QGuiApplication::clipboard()->setMimeData(Picture.release(), QClipboard::Clipboard);
  return CreatedBy(Connection, SelectionOwner(Connection, "CLIPBOARD"), ThisClient(Connection))
             ? TTurn::Taken
             : TTurn::Superseded;
}

// Serves the clipboard once it is this keeper's: it ends when another
// program takes it.
void Serve(QClipboard* Clipboard) {
  QObject::connect(Clipboard, &QClipboard::changed, qApp, [Clipboard](QClipboard::Mode Mode) {
    if (Mode == QClipboard::Clipboard && !Clipboard->ownsClipboard()) QCoreApplication::quit();
  });
  Answer(kKeeperServing);
}

// With kAfterOption: takes another turn at the clipboard at every change of
// its owner until the client waited for has let it go.
class TOwnerWatch final : public QAbstractNativeEventFilter {
 public:
  TOwnerWatch(xcb_connection_t* Connection, std::unique_ptr<QMimeData> Picture, uint32_t Client)
      : FConnection(Connection),
        FClipboard(AtomNamed(Connection, "CLIPBOARD")),
        FPicture(std::move(Picture)),
        FClient(Client) {}

  // Takes the first turn, once every later change of owner will be heard of;
  // false when the keeper is done already.
  bool Start() {
    if (WatchOwner(FConnection, "CLIPBOARD")) return Turn();
    Answer(kKeeperNoClipboard);  // it could not tell when the client has gone
    return false;
  }

  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type == "xcb_generic_event_t" && FPicture &&
        IsOwnerChange(FConnection, static_cast<const xcb_generic_event_t*>(Message), FClipboard))
      // From the event loop, not from inside Qt's handling of this event.
      QMetaObject::invokeMethod(
          qApp, [this] { Turn(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  // False when the keeper ends.
  bool Turn() {
    if (!FPicture) return true;  // taken already
    switch (TakeX11Clipboard(FConnection, FPicture, FClient, TKeeperTake::AfterClient)) {
      case TTurn::Wait:
        return true;
      case TTurn::Taken:
        Serve(QGuiApplication::clipboard());
        return true;
      case TTurn::Superseded:
        FPicture.reset();
        Answer(kKeeperSuperseded);
        QCoreApplication::quit();
        return false;
    }
    return false;
  }

  xcb_connection_t* FConnection;
  xcb_atom_t FClipboard;
  std::unique_ptr<QMimeData> FPicture;
  uint32_t FClient;
};

}  // namespace

int main(int argc, char* argv[]) {
  SettleAsKeeper();
  std::optional<uint32_t> client;
  TKeeperTake when = TKeeperTake::FromClient;
  if (!ClientArgument(argc, argv, client, when)) return 2;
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
  std::optional<TOwnerWatch> ownerWatch;
  QClipboard* clipboard = QGuiApplication::clipboard();
  std::unique_ptr<QMimeData> picture = std::make_unique<TPngMimeData>(std::move(png));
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
    if (client && when == TKeeperTake::AfterClient) {
      ownerWatch.emplace(connection, std::move(picture), *client);
      app.installNativeEventFilter(&*ownerWatch);
      return ownerWatch->Start() ? app.exec() : 0;
    }
    if (TakeX11Clipboard(connection, picture, client, when) != TTurn::Taken) {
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
  Serve(clipboard);
  return app.exec();
}
