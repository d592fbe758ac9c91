/*
 * Paints a bitmap from a cached copy already scaled to device pixels. A change to the bitmap only
 * schedules a repaint. The paint then works out the target rectangle, has the copy rebuilt if it
 * is stale, and draws it at that place converted back to logical coordinates.
 */
#include "ImageControl.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrik {

QImage ScaleNearest(const TBitmap& Source, QSize Size) {
  if (Source.IsEmpty() || Size.isEmpty()) return {};
  QImage out(Size, QImage::Format_ARGB32);
  const int64_t sw = Source.Width();
  const int64_t sh = Source.Height();
  const int64_t tw = Size.width();
  const int64_t th = Size.height();
  // The source column for each target column, worked out once for all rows. The centre (x + 0.5) *
  // sw / tw is computed in integers: 2 columns shown as 6 give 0 0 0 1 1 1, and the result stays
  // below sw.
  std::vector<int32_t> column(static_cast<size_t>(tw));
  for (int64_t x = 0; x < tw; ++x)
    column[static_cast<size_t>(x)] = static_cast<int32_t>((2 * x + 1) * sw / (2 * tw));
  for (int64_t y = 0; y < th; ++y) {
    const int64_t sy = (2 * y + 1) * sh / (2 * th);
    const TAlphaColor* src = Source.Bits() + sy * sw;
    auto* dst = reinterpret_cast<TAlphaColor*>(out.scanLine(static_cast<int>(y)));
    for (int64_t x = 0; x < tw; ++x) dst[x] = src[column[static_cast<size_t>(x)]];
  }
  return out;
}

TImage::TImage(QWidget* Parent) : QWidget(Parent) {
  FBitmap.SetOnChange([this] { update(); });
}

QRect TImage::TargetRect(qreal DevicePixelRatio) const {
  if (FBitmap.IsEmpty()) return {};
  const double areaW = std::round(width() * DevicePixelRatio);
  const double areaH = std::round(height() * DevicePixelRatio);
  // The smaller ratio fits both sides: a 100 x 100 bitmap in a 300 x 200 area is doubled and lands
  // at x 50, y 0.
  const double scale = std::min(areaW / FBitmap.Width(), areaH / FBitmap.Height());
  const int w = static_cast<int>(std::lround(FBitmap.Width() * scale));
  const int h = static_cast<int>(std::lround(FBitmap.Height() * scale));
  return {static_cast<int>(areaW - w) / 2, static_cast<int>(areaH - h) / 2, w, h};
}

const QImage& TImage::Scaled(QSize DeviceSize, qreal DevicePixelRatio) {
  // The change count catches edits that keep the size, the size a resized control.
  if (FScaledChangeCount != FBitmap.ChangeCount() || FScaled.size() != DeviceSize) {
    FScaled = ScaleNearest(FBitmap, DeviceSize);
    FScaledChangeCount = FBitmap.ChangeCount();
  }
  FScaled.setDevicePixelRatio(DevicePixelRatio);
  return FScaled;
}

void TImage::paintEvent(QPaintEvent*) {
  const qreal dpr = devicePixelRatioF();
  const QRect target = TargetRect(dpr);
  if (target.isEmpty()) return;
  const QImage& picture = Scaled(target.size(), dpr);
  QPainter painter(this);
  // The picture already has one texel per device pixel; drawing it at its own
  // ratio maps it 1:1, so nothing is resampled or smoothed here.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPointF(target.x() / dpr, target.y() / dpr), picture);
}

}  // namespace tavrik
