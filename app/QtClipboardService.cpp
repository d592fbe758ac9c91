#include "QtClipboardService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstring>

namespace tavrik {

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
}

void RegisterQtPlatformServices() {
  TPlatformServices::Current().AddPlatformService(IFMXExtendedClipboardService::IID,
                                                  std::make_shared<TQtExtendedClipboardService>());
}

}  // namespace tavrik
