// Format information (level and mask, BCH(15,5), masked with 0x5412) and
// version information (BCH(18,6), versions 7 and up).
#include <bit>

#include "BitArray.h"
#include "MatrixUtil.h"

namespace velmar {

namespace {

// Written as a polynomial over GF(2) with its top bit included: eleven bits, so BchRemainder
// leaves at most ten.
constexpr int32_t kFormatGenerator = 0x537;
constexpr int32_t kFormatMask = 0x5412;
constexpr int32_t kVersionGenerator = 0x1F25;

}  // namespace

int32_t TMatrixUtil::BitLength(uint32_t Value) {
  return static_cast<int32_t>(std::bit_width(Value));
}

// Shifting by the generator's degree makes room for the remainder; each xor then lines the
// generator up with the highest set bit and clears it, until fewer than d bits are left. For
// version 7 and 0x1F25, 0x7000 xor 0x7C94 leaves 0xC94.
int32_t TMatrixUtil::BchRemainder(int32_t Value, int32_t Generator) {
  const int32_t d = BitLength(static_cast<uint32_t>(Generator));
  // A zero generator has no top bit, and the shift below would be by -1.
  if (d == 0) return 0;
  auto v = static_cast<uint32_t>(Value) << (d - 1);
  while (BitLength(v) >= d) v ^= static_cast<uint32_t>(Generator) << (BitLength(v) - d);
  return static_cast<int32_t>(v);
}

// Data bits 5 have the remainder 0xDC, so the word is 0x14DC before masking and 0x40CE after it. A
// mask pattern outside 0 to 7 gives -1, on which PlaceFormatInfo writes nothing.
int32_t TMatrixUtil::FormatWord(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern) {
  if (MaskPattern < 0 || MaskPattern > 7) return -1;
  const int32_t typeInfo = (ECLevel.Bits() << 3) | MaskPattern;
  // Five data bits, then the ten-bit remainder (below 2^10: the generator
  // has degree 10).
  return (((typeInfo & 0x1F) << 10) | BchRemainder(typeInfo, kFormatGenerator)) ^ kFormatMask;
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

// Appends to Bits, so Bits must come in empty: the size test raises the error flag otherwise.
void TMatrixUtil::BuildVersionInfoBits(int32_t Version, TBitArray& Bits) {
  Bits.AppendBits(Version, 6);
  Bits.AppendBits(BchRemainder(Version, kVersionGenerator), 12);
  if (Bits.GetSize() != 18) FMatrixUtilError = true;
}

void TMatrixUtil::PlaceFormatInfo(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern,
                                  TByteMatrix& Matrix) {
  const int32_t word = FormatWord(ECLevel, MaskPattern);
  if (word < 0) return;  // no mask, no format word
  const int32_t n = Matrix.Width();
  const bool inside = n == Matrix.Height() && n >= 15;
  for (int32_t i = 0; i < 15; ++i) {
    const auto b = static_cast<uint8_t>((word >> i) & 1);
    for (int32_t copy = 0; copy < 2; ++copy) {
      const TMatrixCell c = FormatCell(i, copy, n);
      if (inside)
        Matrix.Row(c.Y)[c.X] = b;  // every cell lies inside: written directly
      else
        Matrix.SetBoolean(c.X, c.Y, b != 0);
    }
  }
}

// The 18 bits go into two blocks that mirror each other across the diagonal, in rows or columns n
// - 11 to n - 9; at version 7, with n = 45, those are 34 to 36.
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
