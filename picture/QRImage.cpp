#include "QRImage.h"

#include "ModulePixels.h"
#include "VelmarQRCode.h"

namespace tavrik {

void PaintModules(TBitmap& bmp, const TModuleGrid& Grid, const TPictureStyle& Style) {
  const TModulePixels pixels(Grid, Style);
  bmp.SetSize(pixels.Width(), pixels.Height());
  TCanvas& canvas = bmp.Canvas();
  canvas.BeginScene();
  canvas.Fill().Kind = TBrushKind::Solid;
  for (int32_t r = 0; r < Grid.Rows(); ++r) {
    const auto top = static_cast<float>(pixels.Top(r));
    const auto bottom = static_cast<float>(pixels.Top(r + 1));
    pixels.ForEachRun(r, [&](int32_t First, int32_t End, bool Dark) {
      canvas.Fill().Color = pixels.Colour(Dark);
      canvas.FillRect(static_cast<float>(pixels.Left(First)), top,
                      static_cast<float>(pixels.Left(End)), bottom);
    });
  }
  canvas.EndScene();
}

void GetQRImage(const std::u16string& st, TBitmap& bmp) {
  velmar::TVelmarQRCode qr;
  // This order of writes is part of the behaviour: the Data write encodes
  // under qrAuto first, the Encoding write encodes again as Shift-JIS.
  qr.SetData(st);
  qr.SetEncoding(velmar::qrShiftJIS);
  qr.SetQuietZone(QRQuietZone);

  TPictureStyle style;
  style.Scale = QRPixelsPerModule;
  PaintModules(bmp, TModuleGrid(qr), style);
}

}  // namespace tavrik
