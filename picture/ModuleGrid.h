// A finished symbol with its quiet zone, as the writers draw it. Symbols
// need not be square: an rMQR symbol is wider than it is high.
#pragma once

#include <cstdint>
#include <vector>

#include "VelmarQRCode.h"
#include "VelmarQREncoder.h"

namespace tavrik {

// Rows and columns count over the whole area, quiet zone included, from 0 at
// the top left.
class TModuleGrid {
 public:
  // Takes Matrix's Width() x Height() modules (dark where Get answers 1) and
  // a light margin of QuietZone modules on every side.
  TModuleGrid(const velmar::TByteMatrix& Matrix, int32_t Version, int32_t QuietZone);
  // The component's area as it stands, quiet zone included; without a
  // symbol, or before the first encoding, the quiet zone alone.
  explicit TModuleGrid(const velmar::TVelmarQRCode& Symbol);

  int32_t Version() const { return FVersion; }
  // The symbol without the quiet zone: modules across and down.
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t QuietZone() const { return FQuietZone; }
  // The whole area.
  int32_t Columns() const { return FWidth + 2 * FQuietZone; }
  int32_t Rows() const { return FHeight + 2 * FQuietZone; }
  // Row Row of the symbol alone (0 its top row), Width() cells, nonzero
  // where dark; null for a row outside the symbol.
  const uint8_t* SymbolRow(int32_t Row) const {
    if (Row < 0 || Row >= FHeight) return nullptr;
    return FDark.data() + static_cast<size_t>(Row) * static_cast<size_t>(FWidth);
  }
  bool IsBlack(int32_t Row, int32_t Column) const {
    const int32_t r = Row - FQuietZone;
    const int32_t c = Column - FQuietZone;
    if (r < 0 || c < 0 || r >= FHeight || c >= FWidth) return false;
    return FDark[static_cast<size_t>(r) * static_cast<size_t>(FWidth) + static_cast<size_t>(c)] !=
           0;
  }

 private:
  int32_t FVersion;
  int32_t FWidth;
  int32_t FHeight;
  int32_t FQuietZone;
  std::vector<uint8_t> FDark;  // row by row, without the quiet zone
};

}  // namespace tavrik
