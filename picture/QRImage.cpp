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

  // Rows and Columns are equal: the symbol and its quiet zone are square.
  PaintModules(bmp, qr.Rows(), qr.Columns(), QRPixelsPerModule,
               [&qr](int32_t r, int32_t c) { return qr.IsBlack(r, c); });
}

}  // namespace tavrik
