/*
 * Both constructors copy a symbol's modules into FDark, one byte of 0 or 1 per module, row by row,
 * so a grid does not depend on its source afterwards. The margin is never stored as cells; it
 * stays a number.
 */
#include "ModuleGrid.h"

#include <algorithm>

namespace tavrik {

TModuleGrid::TModuleGrid(const velmar::TByteMatrix& Matrix, int32_t Version, int32_t QuietZone)
    : FVersion(Version), FWidth(Matrix.Width()), FHeight(Matrix.Height()), FQuietZone(QuietZone) {
  FDark.resize(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight));
  // Row by row, without Get's checks per cell: a loop the compiler can
  // vectorise, on every picture's path.
  uint8_t* dark = FDark.data();
  for (int32_t y = 0; y < FHeight; ++y, dark += FWidth) {
    const uint8_t* row = Matrix.Row(y);
    for (int32_t x = 0; x < FWidth; ++x) dark[x] = row[x] == 1 ? 1 : 0;
  }
}

// Columns() and Rows() include the margin on both sides, so 29 columns with a margin of 4 leave
// 21; the floor of 0 keeps a negative count out of FDark's size.
TModuleGrid::TModuleGrid(const velmar::TVelmarQRCode& Symbol)
    : FVersion(Symbol.Facts().Version),
      FWidth(std::max(Symbol.Columns() - 2 * Symbol.QuietZone(), 0)),
      FHeight(std::max(Symbol.Rows() - 2 * Symbol.QuietZone(), 0)),
      FQuietZone(Symbol.QuietZone()) {
  FDark.resize(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight));
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x)
      FDark[static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)] =
          Symbol.IsBlack(y + FQuietZone, x + FQuietZone) ? 1 : 0;
}

}  // namespace tavrik
