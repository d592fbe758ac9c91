// Prints the QR Code symbol of a text (UTF-8, first argument) as a plain PBM
// picture: the library's README example.
#include <VelmarQRCode.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  velmar::TVelmarQRCode qr;
  qr.SetEncoding(velmar::qrShiftJIS);
  qr.SetData(velmar::FromUTF8(argc > 1 ? argv[1] : "QRコード"));
  if (!qr.HasSymbol()) return 1;  // too long for any version
  std::printf("P1\n%d %d\n", qr.Columns(), qr.Rows());
  for (int r = 0; r < qr.Rows(); ++r)
    for (int c = 0; c < qr.Columns(); ++c)
      std::printf(c + 1 < qr.Columns() ? "%d " : "%d\n", qr.IsBlack(r, c));
}
