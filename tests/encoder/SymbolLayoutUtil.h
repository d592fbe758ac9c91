// Helpers for tests that look inside finished symbols: where the data
// cells lie, in which order they are filled, and the codewords a matrix
// carries.
#pragma once

#include <cstdint>
#include <vector>

#include "BitArray.h"
#include "MatrixUtil.h"
#include "VelmarQREncoder.h"

namespace layout_test {

struct Cell {
  int x;
  int y;
  bool operator==(const Cell&) const = default;
};

// Modules left for codewords and remainder bits (ISO/IEC 18004, 7.7.1),
// computed from the symbol's geometry rather than from the layout code.
inline int RawDataModules(int version) {
  int modules = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int align = version / 7 + 2;
    modules -= (25 * align - 10) * align - 55;
    if (version >= 7) modules -= 36;
  }
  return modules;
}

// A matrix of the version with everything but the data in place: function
// patterns, format information (level L, mask 0) and version information.
inline velmar::TByteMatrix PreparedMatrix(int version) {
  const int n = 4 * version + 17;
  velmar::TByteMatrix m(n, n);
  velmar::TMatrixUtil util;
  util.ResetMatrix(m);
  util.PlaceFunctionPatterns(version, m);
  util.PlaceFormatInfo(velmar::TErrorCorrectionLevel::L(), 0, m);
  util.PlaceVersionInfo(version, m);
  return m;
}

// Every cell the data placement fills, in the order it fills them
// (remainder cells last). Found by placing, over several passes, one binary
// digit of each bit's index + 1 into the unmasked matrix.
inline std::vector<Cell> PlacementOrder(int version) {
  const velmar::TByteMatrix base = PreparedMatrix(version);
  const int n = base.Width();
  std::vector<Cell> empty;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (base.Get(x, y) == -1) empty.push_back({x, y});
  const int count = static_cast<int>(empty.size());

  std::vector<int> code(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
  for (int pass = 0; (1 << pass) <= count; ++pass) {
    velmar::TBitArray bits;
    for (int k = 0; k < count; ++k) bits.AppendBit((((k + 1) >> pass) & 1) != 0);
    velmar::TByteMatrix m(n, n);
    m.Assign(base);
    velmar::TMatrixUtil util;
    util.PlaceDataBits(bits, -1, m);
    for (const Cell& c : empty)
      if (m.Get(c.x, c.y) == 1) code[static_cast<size_t>(c.y * n + c.x)] |= 1 << pass;
  }
  std::vector<Cell> order(static_cast<size_t>(count), Cell{-1, -1});
  for (const Cell& c : empty) {
    const int k = code[static_cast<size_t>(c.y * n + c.x)] - 1;
    if (k >= 0 && k < count) order[static_cast<size_t>(k)] = c;
  }
  return order;
}

// The codewords a finished matrix carries, mask removed, in the order they
// were placed (interleaved data and error-correction codewords).
inline std::vector<uint8_t> ReadCodewords(const velmar::TByteMatrix& m, int version, int mask,
                                          int numCodewords) {
  const std::vector<Cell> order = PlacementOrder(version);
  std::vector<uint8_t> out;
  for (int k = 0; k < numCodewords; ++k) {
    int byte = 0;
    for (int b = 0; b < 8; ++b) {
      const Cell c = order[static_cast<size_t>(8 * k + b)];
      const bool dark = m.Get(c.x, c.y) == 1;
      byte = (byte << 1) | ((dark != velmar::TMaskUtil::GetDataMaskBit(mask, c.x, c.y)) ? 1 : 0);
    }
    out.push_back(static_cast<uint8_t>(byte));
  }
  return out;
}

}  // namespace layout_test
