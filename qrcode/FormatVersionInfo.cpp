// Format information (level and mask, BCH(15,5), masked with 0x5412) and
// version information (BCH(18,6), versions 7 and up).
#include <bit>

#include "BitArray.h"
#include "MatrixUtil.h"

namespace velmar {

namespace {

constexpr int32_t kFormatGenerator = 0x537;
constexpr int32_t kFormatMask = 0x5412;
constexpr int32_t kVersionGenerator = 0x1F25;

// First copy of the format word, bit 0 first: down column 8, then left
// along row 8, stepping over the timing cells.
constexpr int32_t kFormatCoordinates[15][2] = {
    {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
    {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8},
};

}  // namespace

int32_t TMatrixUtil::BitLength(uint32_t Value) {
  return static_cast<int32_t>(std::bit_width(Value));
}

int32_t TMatrixUtil::BchRemainder(int32_t Value, int32_t Generator) {
  const int32_t d = BitLength(static_cast<uint32_t>(Generator));
  if (d == 0) return 0;
  auto v = static_cast<uint32_t>(Value) << (d - 1);
  while (BitLength(v) >= d) v ^= static_cast<uint32_t>(Generator) << (BitLength(v) - d);
  return static_cast<int32_t>(v);
}

void TMatrixUtil::BuildFormatInfoBits(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern,
                                      TBitArray& Bits) {
  if (MaskPattern < 0 || MaskPattern > 7) return;
  const int32_t typeInfo = (ECLevel.Bits() << 3) | MaskPattern;
  Bits.AppendBits(typeInfo, 5);
  Bits.AppendBits(BchRemainder(typeInfo, kFormatGenerator), 10);
  TBitArray mask;
  mask.AppendBits(kFormatMask, 15);
  Bits.XorOperation(mask);
  if (Bits.GetSize() != 15) FMatrixUtilError = true;
}

void TMatrixUtil::BuildVersionInfoBits(int32_t Version, TBitArray& Bits) {
  Bits.AppendBits(Version, 6);
  Bits.AppendBits(BchRemainder(Version, kVersionGenerator), 12);
  if (Bits.GetSize() != 18) FMatrixUtilError = true;
}

void TMatrixUtil::PlaceFormatInfo(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern,
                                  TByteMatrix& Matrix) {
  TBitArray bits;
  BuildFormatInfoBits(ECLevel, MaskPattern, bits);
  const int32_t n = Matrix.Width();
  const int32_t size = bits.GetSize();
  if (n == Matrix.Height() && n >= 15) {
    // Every cell lies inside: rows written directly.
    uint8_t* row8 = Matrix.Row(8);
    // At most 15 bits, all in the first word.
    const uint32_t word = size > 0 ? bits.WordData()[0] : 0U;
    for (int32_t i = 0; i < size && i < 15; ++i) {
      const auto b = static_cast<uint8_t>((word >> (size - 1 - i)) & 1U);
      Matrix.Row(kFormatCoordinates[i][1])[kFormatCoordinates[i][0]] = b;
      if (i < 8)
        row8[n - 1 - i] = b;
      else
        Matrix.Row(n - 15 + i)[8] = b;
    }
    return;
  }
  for (int32_t i = 0; i < size && i < 15; ++i) {
    const bool b = bits.Get(size - 1 - i);
    Matrix.SetBoolean(kFormatCoordinates[i][0], kFormatCoordinates[i][1], b);
    if (i < 8)
      Matrix.SetBoolean(n - 1 - i, 8, b);
    else
      Matrix.SetBoolean(8, n - 15 + i, b);
  }
}

void TMatrixUtil::PlaceVersionInfo(int32_t Version, TByteMatrix& Matrix) {
  if (Version < 7) return;
  TBitArray bits;
  BuildVersionInfoBits(Version, bits);
  const int32_t n = Matrix.Width();
  int32_t index = bits.GetSize() - 1;  // least significant word bit first
  for (int32_t i = 0; i < 6; ++i) {
    for (int32_t j = 0; j < 3; ++j) {
      const bool b = bits.Get(index--);
      Matrix.SetBoolean(i, n - 11 + j, b);
      Matrix.SetBoolean(n - 11 + j, i, b);
    }
  }
}

}  // namespace velmar
