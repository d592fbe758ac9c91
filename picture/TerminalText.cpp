#include "TerminalText.h"

#include "ModulePixels.h"

namespace tavrik {

std::string TerminalText(const TModuleGrid& Grid, bool Invert) {
  // One character cell per module across, half a cell per module down.
  TPictureStyle style;
  style.Scale = 1;
  const TModulePixels pixels(Grid, style);
  const int32_t rows = pixels.Height();
  auto ink = [&](int32_t x, int32_t y) { return y < rows && pixels.IsDark(x, y) == Invert; };
  std::string out;
  for (int32_t y = 0; y < rows; y += 2) {
    for (int32_t x = 0; x < pixels.Width(); ++x) {
      const bool top = ink(x, y);
      const bool bottom = ink(x, y + 1);
      out += top ? (bottom ? "\u2588" : "\u2580") : (bottom ? "\u2584" : " ");
    }
    out += '\n';
  }
  return out;
}

}  // namespace tavrik
