// Padding shared by Micro QR and rMQR.
#include "FamilyLayout.h"

#include <algorithm>

namespace velmar {

bool PadBitStream(TBitArray& Bits, int32_t CapacityBits, int32_t TerminatorBits) {
  const int32_t length = Bits.GetSize();
  if (length > CapacityBits) return false;
  auto zeros = [&Bits](int32_t n) {
    for (int32_t i = 0; i < n; ++i) Bits.AppendBit(false);
  };
  zeros(std::min(TerminatorBits, CapacityBits - length));
  // Whole codewords end here; beyond lies at most a 4-bit one.
  const int32_t whole = CapacityBits / 8 * 8;
  if (Bits.GetSize() < whole) {
    zeros((8 - Bits.GetSize() % 8) % 8);
    for (int32_t i = 0; Bits.GetSize() < whole; ++i) Bits.AppendBits(i % 2 == 0 ? 0xEC : 0x11, 8);
  }
  zeros(CapacityBits - Bits.GetSize());
  return true;
}

}  // namespace velmar
