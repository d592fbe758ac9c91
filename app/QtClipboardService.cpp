#include "QtClipboardService.h"

#include <wayland-client.h>

#include <QBuffer>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "WaylandClipboard.h"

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

  void Offer(const QImage& Picture) {
    FPicture = Picture;
    if (!FWlCopy) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!Picture.save(&buffer, "PNG")) return;
    std::string error;
    // Nothing to report: the window shows no messages, and the next edit
    // (a key press) sets the selection through Qt anyway.
    OfferPngWithWlCopy(std::vector<uint8_t>(png.begin(), png.end()), error);
  }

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

TQtExtendedClipboardService::TQtExtendedClipboardService() {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    FInputWait = std::make_unique<TInputWait>();
}

TQtExtendedClipboardService::~TQtExtendedClipboardService() = default;

void TQtExtendedClipboardService::SetImage(const TBitmapSurface& Image) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (Image.Width() == 0 || Image.Height() == 0) {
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
  if (FInputWait && FInputWait->Waiting()) FInputWait->Offer(copy);
}

void RegisterQtPlatformServices() {
  TPlatformServices::Current().AddPlatformService(IFMXExtendedClipboardService::IID,
                                                  std::make_shared<TQtExtendedClipboardService>());
}

}  // namespace tavrik
