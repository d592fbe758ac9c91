#include <algorithm>
#include <climits>

#include "VelmarQREncoder.h"

namespace velmar {

namespace {

// Size is a 32-bit count: a buffer holds at most INT32_MAX bits, and
// appends beyond that are dropped (far more than any symbol holds, so the
// version choice still sees data too long for every version).
constexpr int64_t kMaxWords = (int64_t{INT32_MAX} + 31) / 32;

int32_t Room(int32_t Size) { return INT32_MAX - Size; }

}  // namespace

TBitArray::TBitArray() : Bits(1, 0U) {}

TBitArray::TBitArray(int32_t Size)
    : Bits(static_cast<size_t>(std::max<int64_t>(0, (int64_t{Size} + 31) / 32)), 0U) {}

void TBitArray::ReserveBits(int32_t n) {
  const int64_t words = (static_cast<int64_t>(n) + 31) / 32;
  if (words <= static_cast<int64_t>(Bits.size())) return;
  // Grow geometrically so long appends stay linear; new words are zero.
  const int64_t doubled = std::min(kMaxWords, 2 * static_cast<int64_t>(Bits.size()));
  Bits.resize(static_cast<size_t>(std::max(words, doubled)), 0U);
}

void TBitArray::SetBit(int32_t Index) {
  if (Index < 0 || (Index >> 5) >= NumWords()) return;
  Bits[static_cast<size_t>(Index >> 5)] |= 1U << (Index & 31);
}

void TBitArray::AppendBit(bool Bit) {
  if (Room(Size) == 0) return;
  ReserveBits(Size + 1);
  if (Bit) Bits[static_cast<size_t>(Size >> 5)] |= 1U << (Size & 31);
  ++Size;
}

void TBitArray::AppendBits(int32_t Value, int32_t NumBits) {
  if (NumBits <= 0) return;
  if (NumBits > 32) NumBits = 32;
  if (NumBits > Room(Size)) {
    if (Room(Size) == 0) return;
    // Keep the most significant bits that still fit, as single appends would.
    Value = static_cast<int32_t>(static_cast<uint32_t>(Value) >> (NumBits - Room(Size)));
    NumBits = Room(Size);
  }
  ReserveBits(Size + NumBits);
  // Most significant first: bit NumBits-1 of Value lands at position Size.
  const auto v = static_cast<uint32_t>(Value);
  for (int32_t i = NumBits - 1; i >= 0; --i) {
    if ((v >> i) & 1U) Bits[static_cast<size_t>(Size >> 5)] |= 1U << (Size & 31);
    ++Size;
  }
}

void TBitArray::AppendBitArray(const TBitArray& NewBitArray) {
  const int32_t n = std::min(NewBitArray.Size, Room(Size));
  if (n <= 0) return;
  ReserveBits(Size + n);
  const int32_t shift = Size & 31;
  if (shift == 0) {
    // Word-aligned: copy whole words, masking the partial last one.
    const size_t dst = static_cast<size_t>(Size >> 5);
    const int32_t full = n >> 5;
    for (int32_t w = 0; w < full; ++w) Bits[dst + static_cast<size_t>(w)] |= NewBitArray.Bits[static_cast<size_t>(w)];
    const int32_t rest = n & 31;
    if (rest) Bits[dst + static_cast<size_t>(full)] |= NewBitArray.Bits[static_cast<size_t>(full)] & ((1U << rest) - 1U);
    Size += n;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (NewBitArray.Get(i)) Bits[static_cast<size_t>(Size >> 5)] |= 1U << (Size & 31);
    ++Size;
  }
}

void TBitArray::ToBytes(int32_t BitOffset, TByteArray& Source, int32_t Offset,
                        int32_t NumBytes) const {
  if (NumBytes <= 0 || Offset < 0) return;
  const int32_t room = static_cast<int32_t>(Source.size()) - Offset;
  NumBytes = std::min(NumBytes, room);
  // 64-bit positions: an offset near the top of the range reads zeros
  // rather than wrapping around to the start.
  int64_t bit = BitOffset;
  for (int32_t k = 0; k < NumBytes; ++k) {
    uint32_t b = 0;
    for (int32_t j = 0; j < 8; ++j) {
      b = (b << 1) | (bit <= INT32_MAX && Get(static_cast<int32_t>(bit)) ? 1U : 0U);
      ++bit;
    }
    Source[static_cast<size_t>(Offset + k)] = static_cast<uint8_t>(b);
  }
}

void TBitArray::XorOperation(const TBitArray& Other) {
  if (Bits.size() != Other.Bits.size()) return;
  for (size_t i = 0; i < Bits.size(); ++i) Bits[i] ^= Other.Bits[i];
}

}  // namespace velmar
