// Reads QR Code symbols back with zbar, an independent decoder, as raw
// bytes (no character-set guessing).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrik_test {

// An 8-bit grayscale picture, row by row (0 black, 255 white).
struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Every symbol zbar finds in the picture, each as its raw data bytes.
std::vector<std::vector<uint8_t>> DecodeAll(const GrayImage& image);

// The one symbol in the picture, or nothing when zbar finds none or several.
std::optional<std::vector<uint8_t>> DecodeSingle(const GrayImage& image);

// Paints a module grid (dark(x, y) for 0 <= x, y < side) with a light margin
// of `quiet` modules at `scale` pixels per module.
template <typename IsDark>
GrayImage Render(int side, int quiet, int scale, IsDark dark) {
  GrayImage img;
  img.width = img.height = (side + 2 * quiet) * scale;
  img.pixels.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height), 255);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (dark(x, y))
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            img.pixels[static_cast<size_t>((quiet + y) * scale + dy) *
                           static_cast<size_t>(img.width) +
                       static_cast<size_t>((quiet + x) * scale + dx)] = 0;
  return img;
}

std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace tavrik_test
