// The encoder's growable bit buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "VelmarQREncoder.h"

namespace velmar {

// The encoder's dynamic arrays of bytes and of 32-bit integers.
using TByteArray = std::vector<uint8_t>;
using TIntegerArray = std::vector<int32_t>;

// Growable bit sequence, appended most significant bit first. Bit i lives in
// word i / 32 at weight 2^(i % 32). The first few words live inside the
// object, so the short buffers of an encoding (mode indicator, format and
// version words) never touch the heap.
class TBitArray {
 public:
  TBitArray();
  // Reserves room for Size bits; the buffer is still empty.
  explicit TBitArray(int32_t Size);
  TBitArray(const TBitArray& Other) = default;
  TBitArray& operator=(const TBitArray& Other) = default;
  // A moved-from buffer is a new, empty one.
  TBitArray(TBitArray&& Other) noexcept;
  TBitArray& operator=(TBitArray&& Other) noexcept;

  int32_t GetSize() const { return Size; }
  int32_t GetSizeInBytes() const { return static_cast<int32_t>((int64_t{Size} + 7) / 8); }
  // Bits outside the stored words read false.
  bool Get(int32_t I) const {
    if (I < 0 || (I >> 5) >= FNumWords) return false;
    return ((WordData()[I >> 5] >> (I & 31)) & 1U) != 0;
  }
  void SetBit(int32_t Index);
  void AppendBit(bool Bit);
  void AppendBits(int32_t Value, int32_t NumBits);
  void AppendBitArray(const TBitArray& NewBitArray);
  void ToBytes(int32_t BitOffset, TByteArray& Source, int32_t Offset, int32_t NumBytes) const;
  void XorOperation(const TBitArray& Other);

  // The stored words, NumWords() of them, for readers that walk the bits in
  // order; Words() is a copy.
  const uint32_t* WordData() const { return FHeap.empty() ? FInline : FHeap.data(); }
  std::vector<uint32_t> Words() const { return {WordData(), WordData() + FNumWords}; }
  int32_t NumWords() const { return FNumWords; }

 private:
  static constexpr int32_t kInlineWords = 4;

  uint32_t* MutableWords() { return FHeap.empty() ? FInline : FHeap.data(); }
  void ReserveBits(int32_t n);

  // The words: FInline while there are at most kInlineWords of them, FHeap
  // after that. Words beyond FNumWords in FInline stay zero.
  uint32_t FInline[kInlineWords] = {};
  std::vector<uint32_t> FHeap;
  int32_t FNumWords = 0;
  int32_t Size = 0;
};

}  // namespace velmar
