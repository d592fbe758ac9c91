// Reads a picture file (as another program would get it from the clipboard)
// and prints its size, whether it is pure black and white, and the bytes zbar
// reads from it:  132x132 pure 51 52 83 ...
#include <QImage>
#include <cstdio>

#include "ZbarDecode.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
    return 2;
  }
  const QImage image =
      QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) {
    std::printf("unreadable\n");
    return 1;
  }
  tavrik_test::GrayImage gray;
  gray.width = image.width();
  gray.height = image.height();
  bool pure = true;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      pure = pure && (p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
      gray.pixels.push_back(static_cast<uint8_t>(qGray(p)));
    }
  const auto bytes = tavrik_test::DecodeSingle(gray);
  std::printf("%dx%d %s %s\n", image.width(), image.height(), pure ? "pure" : "blended",
              bytes ? tavrik_test::Hex(*bytes).c_str() : "no-symbol");
  return 0;
}
