#include "BitArray.h"

#include <algorithm>
#include <climits>

namespace velmar {

namespace {

// Size is a 32-bit count: a buffer holds at most INT32_MAX bits, and
// appends beyond that are dropped (far more than any symbol holds, so the
// version choice still sees data too long for every version).
constexpr int64_t kMaxWords = (int64_t{INT32_MAX} + 31) / 32;

int32_t Room(int32_t Size) { return INT32_MAX - Size; }

uint32_t Reverse32(uint32_t v) {
  v = ((v >> 1) & 0x55555555U) | ((v & 0x55555555U) << 1);
  v = ((v >> 2) & 0x33333333U) | ((v & 0x33333333U) << 2);
  v = ((v >> 4) & 0x0F0F0F0FU) | ((v & 0x0F0F0F0FU) << 4);
  return __builtin_bswap32(v);
}

uint32_t Reverse8(uint32_t b) {
  return static_cast<uint32_t>(
             (((b & 0xFFU) * 0x80200802ULL) & 0x0884422110ULL) * 0x0101010101ULL >> 32) &
         0xFFU;
}

}  // namespace

TBitArray::TBitArray() : FNumWords(1) {}

TBitArray::TBitArray(int32_t Size) {
  const int64_t words = std::max<int64_t>(0, (int64_t{Size} + 31) / 32);
  if (words > kInlineWords) FHeap.assign(static_cast<size_t>(words), 0U);
  FNumWords = static_cast<int32_t>(words);
}

TBitArray::TBitArray(TBitArray&& Other) noexcept
    : FHeap(std::move(Other.FHeap)), FNumWords(Other.FNumWords), Size(Other.Size) {
  std::copy(Other.FInline, Other.FInline + kInlineWords, FInline);
  Other = TBitArray();
}

TBitArray& TBitArray::operator=(TBitArray&& Other) noexcept {
  if (this == &Other) return *this;
  std::copy(Other.FInline, Other.FInline + kInlineWords, FInline);
  FHeap = std::move(Other.FHeap);
  FNumWords = Other.FNumWords;
  Size = Other.Size;
  std::fill(Other.FInline, Other.FInline + kInlineWords, 0U);
  Other.FHeap.clear();
  Other.FNumWords = 1;
  Other.Size = 0;
  return *this;
}

void TBitArray::ReserveBits(int32_t n) {
  const int64_t words = (static_cast<int64_t>(n) + 31) / 32;
  if (words <= FNumWords) return;
  // Grow geometrically so long appends stay linear; new words are zero.
  const int64_t doubled = std::min(kMaxWords, 2 * static_cast<int64_t>(FNumWords));
  const int64_t target = std::max(words, doubled);
  if (target > kInlineWords) {
    if (FHeap.empty()) {
      FHeap.assign(static_cast<size_t>(target), 0U);
      std::copy(FInline, FInline + FNumWords, FHeap.begin());
    } else {
      FHeap.resize(static_cast<size_t>(target), 0U);
    }
  }
  FNumWords = static_cast<int32_t>(target);
}

void TBitArray::SetBit(int32_t Index) {
  if (Index < 0 || (Index >> 5) >= NumWords()) return;
  MutableWords()[Index >> 5] |= 1U << (Index & 31);
}

void TBitArray::AppendBit(bool Bit) {
  if (Room(Size) == 0) return;
  ReserveBits(Size + 1);
  if (Bit) MutableWords()[Size >> 5] |= 1U << (Size & 31);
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
  const int32_t end = Size + NumBits;
  if (((end - 1) >> 5) >= FNumWords) ReserveBits(end);
  // Most significant first: bit NumBits-1 of Value lands at position Size,
  // so the low NumBits bits are reversed and or-ed in (a 0 writes nothing).
  const auto v = static_cast<uint32_t>(Value);
  const uint32_t reversed =
      NumBits <= 8 ? Reverse8(v) >> (8 - NumBits) : Reverse32(v) >> (32 - NumBits);
  uint32_t* words = MutableWords();
  const int32_t at = Size >> 5;
  const int32_t shift = Size & 31;
  words[at] |= reversed << shift;
  if (shift + NumBits > 32) words[at + 1] |= reversed >> (32 - shift);
  Size += NumBits;
}

void TBitArray::AppendBitArray(const TBitArray& NewBitArray) {
  if (&NewBitArray == this) {
    const TBitArray copy(*this);
    AppendBitArray(copy);
    return;
  }
  const int32_t n = std::min(NewBitArray.Size, Room(Size));
  if (n <= 0) return;
  ReserveBits(Size + n);
  uint32_t* dst = MutableWords() + (Size >> 5);
  const uint32_t* src = NewBitArray.WordData();
  const int32_t shift = Size & 31;
  const int32_t full = n >> 5;
  const int32_t rest = n & 31;
  // Whole source words, then the bits of the partial last one; bits the
  // other buffer holds beyond its size are not taken.
  for (int32_t w = 0; w <= full; ++w) {
    uint32_t v = w < full ? src[w] : 0U;
    if (w == full) {
      if (rest == 0) break;
      v = src[w] & ((1U << rest) - 1U);
    }
    dst[w] |= v << shift;
    if (shift != 0 && (v >> (32 - shift)) != 0) dst[w + 1] |= v >> (32 - shift);
  }
  Size += n;
}

void TBitArray::ToBytes(int32_t BitOffset, TByteArray& Source, int32_t Offset,
                        int32_t NumBytes) const {
  if (NumBytes <= 0 || Offset < 0) return;
  const int32_t room = static_cast<int32_t>(Source.size()) - Offset;
  NumBytes = std::min(NumBytes, room);
  const uint32_t* words = WordData();
  // 64-bit positions: an offset near the top of the range reads zeros
  // rather than wrapping around to the start.
  int64_t bit = BitOffset;
  for (int32_t k = 0; k < NumBytes; ++k, bit += 8) {
    uint32_t b = 0;
    const int64_t at = bit >> 5;
    if (bit >= 0 && at < FNumWords) {
      // The eight bits from two neighbouring words; the first is bit 0.
      const uint64_t low = words[at];
      const uint64_t high = at + 1 < FNumWords ? words[at + 1] : 0U;
      b = Reverse8(static_cast<uint32_t>(((low | (high << 32)) >> (bit & 31)) & 0xFFU));
    } else {
      for (int64_t j = 0; j < 8; ++j) {
        const int64_t p = bit + j;
        b = (b << 1) | (p >= 0 && p <= INT32_MAX && Get(static_cast<int32_t>(p)) ? 1U : 0U);
      }
    }
    Source[static_cast<size_t>(Offset + k)] = static_cast<uint8_t>(b);
  }
}

void TBitArray::XorOperation(const TBitArray& Other) {
  if (FNumWords != Other.FNumWords) return;
  uint32_t* words = MutableWords();
  const uint32_t* other = Other.WordData();
  for (int32_t i = 0; i < FNumWords; ++i) words[i] ^= other[i];
}

}  // namespace velmar
