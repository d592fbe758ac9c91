// The image control: owns a bitmap and shows it fitted into its area with the
// aspect kept, scaled by nearest neighbour in device pixels so that modules
// stay sharp at any size and on HiDPI screens.
#pragma once

#include <QImage>
#include <QWidget>

#include "Bitmap.h"

namespace tavrik {

class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* Parent = nullptr);

  // The bitmap shown; a change of its size or pixels repaints the control.
  TBitmap& Bitmap() { return FBitmap; }
  const TBitmap& Bitmap() const { return FBitmap; }

  // Where the bitmap lands, in device pixels of this control (for a control
  // of W x H logical pixels at ratio r the area is round(W r) x round(H r)).
  QRect TargetRect(qreal DevicePixelRatio) const;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  const QImage& Scaled(QSize DeviceSize, qreal DevicePixelRatio);

  TBitmap FBitmap;
  QImage FScaled;
  uint64_t FScaledChangeCount = ~uint64_t{0};
};

// The bitmap enlarged or reduced to Size, each target pixel taking the source
// pixel under its centre.
QImage ScaleNearest(const TBitmap& Source, QSize Size);

}  // namespace tavrik
