#include "TerminalText.h"

namespace tavrik {

std::string TerminalText(const TModuleGrid& Grid, bool Invert) {
  const int32_t rows = Grid.Rows();
  auto ink = [&](int32_t r, int32_t c) { return r < rows && Grid.IsBlack(r, c) == Invert; };
  std::string out;
  for (int32_t r = 0; r < rows; r += 2) {
    for (int32_t c = 0; c < Grid.Columns(); ++c) {
      const bool top = ink(r, c);
      const bool bottom = ink(r + 1, c);
      out += top ? (bottom ? "\u2588" : "\u2580") : (bottom ? "\u2584" : " ");
    }
    out += '\n';
  }
  return out;
}

}  // namespace tavrik
