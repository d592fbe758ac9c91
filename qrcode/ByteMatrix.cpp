/*
 * Keeps a grid of byte cells in one flat buffer beside its width and height, with whole-grid fill,
 * copy and a short digest.
 */
#include <algorithm>
#include <cstring>

#include "VelmarQREncoder.h"

namespace velmar {

// A negative side becomes 0 in buffer and dimensions alike; cells start as 0, not the empty mark.
TByteMatrix::TByteMatrix(int32_t Width, int32_t Height)
    : Bytes(static_cast<size_t>(std::max(0, Width)) * static_cast<size_t>(std::max(0, Height)), 0),
      FWidth(std::max(0, Width)),
      FHeight(std::max(0, Height)) {}

void TByteMatrix::Clear(uint8_t Value) {
  if (!Bytes.empty()) std::memset(Bytes.data(), Value, Bytes.size());
}

void TByteMatrix::Assign(const TByteMatrix& Source) {
  if (&Source == this) return;
  Bytes = Source.Bytes;
  FWidth = Source.FWidth;
  FHeight = Source.FHeight;
}

// One letter per row, its cell sum modulo 26: 21 empty cells give 5355, so 'Z'. Order within a row
// is lost, so different matrices can share a hash.
std::string TByteMatrix::Hash() const {
  std::string hash;
  hash.reserve(static_cast<size_t>(FHeight));
  for (int32_t y = 0; y < FHeight; ++y) {
    int64_t sum = 0;
    const uint8_t* row = Row(y);
    for (int32_t x = 0; x < FWidth; ++x) sum += row[x];  // the empty mark counts as 255
    hash.push_back(static_cast<char>('A' + sum % 26));
  }
  return hash;
}

}  // namespace velmar
