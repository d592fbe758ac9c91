#include "QRImage.h"

#include "VelmarQRCode.h"

namespace tavrik {

void GetQRImage(const std::u16string& st, TBitmap& bmp) {
  velmar::TVelmarQRCode qr;
  // This order of writes is part of the behaviour: the Data write encodes
  // under qrAuto first, the Encoding write encodes again as Shift-JIS.
  qr.SetData(st);
  qr.SetEncoding(velmar::qrShiftJIS);
  qr.SetQuietZone(QRQuietZone);

  const int32_t rows = qr.Rows();
  const int32_t columns = qr.Columns();
  bmp.SetSize(rows * QRPixelsPerModule, columns * QRPixelsPerModule);

  TCanvas& canvas = bmp.Canvas();
  canvas.BeginScene();
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      canvas.Fill().Color = qr.IsBlack(r, c) ? claBlack : claWhite;
      canvas.Fill().Kind = TBrushKind::Solid;
      const float left = static_cast<float>(QRPixelsPerModule * c);
      const float top = static_cast<float>(QRPixelsPerModule * r);
      canvas.FillRect(left, top, left + QRPixelsPerModule, top + QRPixelsPerModule);
    }
  }
  canvas.EndScene();
}

}  // namespace tavrik
