// A finished symbol with its quiet zone, as the writers draw it.
#pragma once

#include <cstdint>
#include <vector>

#include "VelmarQREncoder.h"

namespace tavrik {

// Rows and columns count over the whole area, quiet zone included, from 0 at
// the top left.
class TModuleGrid {
 public:
  TModuleGrid(const velmar::TByteMatrix& Matrix, int32_t Version, int32_t QuietZone);

  int32_t Version() const { return FVersion; }
  int32_t Side() const { return FSide; }  // without the quiet zone
  int32_t QuietZone() const { return FQuietZone; }
  int32_t Modules() const { return FSide + 2 * FQuietZone; }
  bool IsBlack(int32_t Row, int32_t Column) const {
    const int32_t r = Row - FQuietZone;
    const int32_t c = Column - FQuietZone;
    if (r < 0 || c < 0 || r >= FSide || c >= FSide) return false;
    return FDark[static_cast<size_t>(r) * static_cast<size_t>(FSide) + static_cast<size_t>(c)] != 0;
  }

 private:
  int32_t FVersion;
  int32_t FSide;
  int32_t FQuietZone;
  std::vector<uint8_t> FDark;  // row by row, without the quiet zone
};

}  // namespace tavrik
