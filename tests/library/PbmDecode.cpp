// Reads a plain PBM picture (P1, one pixel per module) and prints the bytes
// zbar reads from it in hex, or "none".
#include <cstdio>
#include <fstream>

#include "ZbarDecode.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.pbm\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string magic;
  int width = 0, height = 0;
  in >> magic >> width >> height;
  if (magic != "P1" || width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    std::printf("unreadable\n");
    return 1;
  }
  // zbar wants a few pixels per module.
  constexpr int kScale = 4;
  std::vector<int> bits(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int& b : bits) in >> b;
  const auto picture =
      tavrik_test::Render(width, 0, kScale, [&](int x, int y) { return bits[y * width + x] == 1; });
  const auto bytes = tavrik_test::DecodeSingle(picture);
  if (!bytes) {
    std::printf("none\n");
    return 1;
  }
  for (size_t i = 0; i < bytes->size(); ++i) std::printf(i ? " %02X" : "%02X", (*bytes)[i]);
  std::printf("\n");
  return 0;
}
