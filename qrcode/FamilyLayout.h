// What Micro QR and rMQR share with each other, and not with QR's fast
// paths: the padded bit stream up to a capacity that need not be whole
// codewords, and the two-column zig-zag on a matrix of any shape. Internal
// to the library and its tests.
#pragma once

#include <cstdint>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace velmar {

// Extends a data bit stream to CapacityBits (ISO/IEC 18004, 7.4.9-7.4.10):
// the terminator of TerminatorBits zeros, shortened where the capacity
// ends first; zeros to the next codeword boundary; the pad codewords
// 11101100 and 00010001 alternately while a whole codeword fits. A capacity
// that is not a multiple of 8 ends in a 4-bit codeword (Micro QR M1 and
// M3), which padding fills with 0000. False, and Bits untouched, when Bits
// already holds more than CapacityBits.
bool PadBitStream(TBitArray& Bits, int32_t CapacityBits, int32_t TerminatorBits);

// Fills the empty cells of Matrix with Bits, first bit first, in the
// two-module columns of ISO/IEC 18004 (7.7.3) from the pair whose right
// column is FirstRight leftwards: the first pair upwards from the bottom
// row, the next downwards, and so on; within a row the right cell comes
// first. Cells that are already set (function patterns, reserved format
// cells) are stepped over. A cell past the last bit gets 0. Each cell is
// inverted where Inverted(X, Y) is true. Returns the number of bits placed.
template <class TInverted>
int32_t PlaceZigzag(const TBitArray& Bits, int32_t FirstRight, TInverted Inverted,
                    TByteMatrix& Matrix) {
  const int32_t size = Bits.GetSize();
  int32_t next = 0;
  bool upward = true;
  for (int32_t right = FirstRight; right >= 1; right -= 2, upward = !upward) {
    for (int32_t step = 0; step < Matrix.Height(); ++step) {
      const int32_t y = upward ? Matrix.Height() - 1 - step : step;
      for (int32_t x = right; x >= right - 1; --x) {
        if (Matrix.Get(x, y) != -1) continue;
        const bool bit = next < size && Bits.Get(next);
        if (next < size) ++next;
        Matrix.SetBoolean(x, y, bit != Inverted(x, y));
      }
    }
  }
  return next;
}

}  // namespace velmar
