#include "QtClipboardService.h"

#include <wayland-client.h>

#include <QBuffer>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstring>
#include <string>
#include <string_view>

#include "Keeper.h"
#include "KeeperProtocol.h"
#include "QRImage.h"
#include "WlCopy.h"
#include "X11Selection.h"

namespace tavrik {

namespace {

// Whether the session's compositor offers a data-control protocol (wlroots,
// KWin), with which wl-copy sets the selection without a serial and shows
// nothing. Without it wl-copy would map a surface of its own to get keyboard
// focus, which a window that is itself starting up must not provoke (and may
// wait for in vain).
bool CompositorHasDataControl() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool found = false;
  static const wl_registry_listener kListener = {
      [](void* Found, wl_registry*, uint32_t, const char* Interface, uint32_t) {
        const std::string_view name(Interface);
        if (name == "zwlr_data_control_manager_v1" || name == "ext_data_control_manager_v1")
          *static_cast<bool*>(Found) = true;
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &found);
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return found;
}

// The keeper reads no more than the largest picture it was told of: the
// window's largest, version 40 (177 modules a side), stays within it.
static_assert((177 + 2 * QRQuietZone) * QRPixelsPerModule <=
              static_cast<int32_t>(tavrik_clipboard::kLargestWindowSide));

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

std::vector<uint8_t> Png(const QImage& Picture) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!Picture.save(&buffer, "PNG")) return {};
  return std::vector<uint8_t>(png.begin(), png.end());
}

}  // namespace

// Watches for the first input event that gives Qt a serial to set the
// selection with, and until then keeps the last picture.
class TQtExtendedClipboardService::TInputWait final : public QObject {
 public:
  TInputWait() : FWlCopy(CompositorHasDataControl()) {
    QCoreApplication::instance()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState State) {
              if (State == Qt::ApplicationActive) Activated();
            });
  }

  bool Waiting() const { return FWaiting; }
  // Whether pictures go to wl-copy meanwhile.
  bool WlCopyWorks() const { return FWlCopy; }
  void Remember(const QImage& Picture) { FPicture = Picture; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::TouchBegin:
      case QEvent::TabletPress:
        Stop();
        break;
      default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  void Activated() {
    if (FWaiting && !FActivated && !FPicture.isNull())
      QGuiApplication::clipboard()->setImage(FPicture, QClipboard::Clipboard);
    FActivated = true;
  }

  void Stop() {
    FWaiting = false;
    FPicture = QImage();
    QCoreApplication::instance()->removeEventFilter(this);
  }

  const bool FWlCopy;
  bool FWaiting = true;
  bool FActivated = false;
  QImage FPicture;
};

// A helper at work: its input is fed, and it is reaped, from the event loop.
class TQtExtendedClipboardService::TRunningHelper final {
 public:
  bool Start(const tavrik_clipboard::TCommand& Command, std::vector<uint8_t> Png) {
    if (FHelper.Start(Command, std::move(Png)) != 0) return false;
    if (!FHelper.Fed()) {
      FInput = std::make_unique<QSocketNotifier>(FHelper.InputFd(), QSocketNotifier::Write);
      QObject::connect(FInput.get(), &QSocketNotifier::activated, [this] {
        FHelper.Feed();
        if (FHelper.Fed()) FInput->setEnabled(false);
      });
    }
    if (FHelper.EndFd() >= 0) {
      FEnd = std::make_unique<QSocketNotifier>(FHelper.EndFd(), QSocketNotifier::Read);
      QObject::connect(FEnd.get(), &QSocketNotifier::activated, [this] {
        // Reaped here; the object itself goes with the next hand-over.
        int status = 0;
        if (FHelper.Reap(status)) FEnd->setEnabled(false);
      });
    }
    return true;
  }

  // Ends the helper at once; it is reaped when the event loop hears of its
  // end. True when that has happened already and the object can go.
  bool Stop() {
    if (FInput) FInput->setEnabled(false);
    FHelper.Kill();
    int status = 0;
    return !FHelper.Running() || FHelper.Reap(status);
  }

  // As the program ends: leaves the helper to run on beyond it when all of
  // the picture is in its pipe (Keep), and ends it otherwise, rather than
  // leave half a picture or an older one. Nothing waits for either.
  void LetGo(bool Keep) {
    FInput.reset();
    FEnd.reset();
    if (!Keep || !FHelper.Delivered()) FHelper.Kill();
    FHelper.Release();
  }

 private:
  tavrik_clipboard::THelper FHelper;
  std::unique_ptr<QSocketNotifier> FInput, FEnd;
};

TQtExtendedClipboardService::TQtExtendedClipboardService() {
  if (OnWayland()) FInputWait = std::make_unique<TInputWait>();
  FQuitWatch = std::make_unique<QObject>();
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, FQuitWatch.get(),
                   [this] { KeepAfterExit(); });
}

TQtExtendedClipboardService::~TQtExtendedClipboardService() {
  // Still there only when the application never quit normally.
  for (auto& helper : FHelpers) helper->LetGo(false);
}

TQtExtendedClipboardService::TRunningHelper* TQtExtendedClipboardService::HandOver(
    const QImage& Picture, const tavrik_clipboard::TCommand& Command) {
  // The newest picture wins: an older helper still at work is ended before
  // the new one starts, so whatever it did reach the clipboard comes first.
  std::erase_if(FHelpers,
                [](const std::unique_ptr<TRunningHelper>& Helper) { return Helper->Stop(); });
  std::vector<uint8_t> png = Png(Picture);
  if (png.empty()) return nullptr;
  auto helper = std::make_unique<TRunningHelper>();
  if (!helper->Start(Command, std::move(png))) return nullptr;
  FHelpers.push_back(std::move(helper));
  return FHelpers.back().get();
}

void TQtExtendedClipboardService::SetImage(const TBitmapSurface& Image) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (Image.Width() == 0 || Image.Height() == 0) {
    FLast = QImage();
    clipboard->clear(QClipboard::Clipboard);
    return;
  }
  // Format_ARGB32 is the same 0xAARRGGBB word per pixel as our bitmaps; the
  // deep copy lets the clipboard outlive the surface.
  QImage copy(Image.Width(), Image.Height(), QImage::Format_ARGB32);
  const size_t rowBytes = static_cast<size_t>(Image.Width()) * sizeof(TAlphaColor);
  for (int32_t y = 0; y < Image.Height(); ++y)
    std::memcpy(copy.scanLine(y),
                Image.Bits() + static_cast<size_t>(y) * static_cast<size_t>(Image.Width()),
                rowBytes);
  clipboard->setImage(copy, QClipboard::Clipboard);
  FLast = copy;
  if (FInputWait && FInputWait->Waiting()) {
    FInputWait->Remember(copy);
    // Nothing to report when it fails: the window shows no messages, and
    // the next edit (a key press) sets the selection through Qt anyway.
    if (FInputWait->WlCopyWorks()) HandOver(copy, tavrik_clipboard::WlCopyCommand());
  }
}

void TQtExtendedClipboardService::KeepAfterExit() {
  // Whatever is still at work when no new helper starts: before the first
  // input on Wayland, the newest wl-copy carries the last picture.
  const auto letGo = [this](bool KeepNewest) {
    for (auto& helper : FHelpers) helper->LetGo(KeepNewest && helper == FHelpers.back());
    FHelpers.clear();
  };
  const bool waitingForInput = FInputWait && FInputWait->Waiting();
  if (FLast.isNull()) return letGo(false);
  QClipboard* clipboard = QGuiApplication::clipboard();
  TRunningHelper* kept = nullptr;
  if (OnX11()) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    std::string path, error;
    if (connection == nullptr || !clipboard->ownsClipboard() ||
        !tavrik_clipboard::KeeperPath(path, error))
      return letGo(false);
    // The keeper takes the clipboard only while it is still this program's
    // (or nobody's, once it has gone): a text copied elsewhere in the
    // meantime stays. Where a clipboard manager runs, Qt offers it the
    // clipboard as the program ends (SAVE_TARGETS); the keeper then waits
    // until this program has gone and takes the clipboard only if the
    // manager, declining or silent, left it to nobody.
    const auto when = tavrik_clipboard::ClipboardManagerRuns(connection)
                          ? tavrik_clipboard::TKeeperTake::AfterClient
                          : tavrik_clipboard::TKeeperTake::FromClient;
    kept = HandOver(FLast, tavrik_clipboard::KeeperCommand(
                               path, tavrik_clipboard::ThisClient(connection), when));
  } else if (OnWayland()) {
    // Before the first input, wl-copy already serves the last picture (or
    // the clipboard never was ours); after it, Qt knows whether it still is.
    if (waitingForInput || !clipboard->ownsClipboard()) return letGo(waitingForInput);
    kept = HandOver(FLast, tavrik_clipboard::WlCopyCommand());
  }
  letGo(kept != nullptr);
}

void RegisterQtPlatformServices() {
  TPlatformServices::Current().AddPlatformService(IFMXExtendedClipboardService::IID,
                                                  std::make_shared<TQtExtendedClipboardService>());
}

}  // namespace tavrik
