// Laying out a whole symbol on a matrix: function patterns, format and
// version information, data bits under a mask.
#pragma once

#include <cstdint>

#include "VelmarQREncoder.h"

namespace velmar {

class TBitArray;

// True when data mask Mask (0..7) inverts the module at column X, row Y;
// row i = Y, column j = X in the mask conditions.
constexpr bool DataMaskBit(int32_t Mask, int32_t X, int32_t Y) {
  switch (Mask) {
    case 0:
      return ((X + Y) & 1) == 0;
    case 1:
      return (Y & 1) == 0;
    case 2:
      return X % 3 == 0;
    case 3:
      return (X + Y) % 3 == 0;
    case 4:
      return (((X / 3) + (Y / 2)) & 1) == 0;
    case 5:
      return ((X * Y) % 3) + ((X * Y) & 1) == 0;
    case 6:
      return ((((X * Y) % 3) + ((X * Y) & 1)) & 1) == 0;
    case 7:
      return ((((X * Y) % 3) + ((X + Y) & 1)) & 1) == 0;
    default:
      return true;
  }
}

// A cell of the matrix, column X, row Y.
struct TMatrixCell {
  int32_t X;
  int32_t Y;
};

// Where bit I of the format word (I = 0 the least significant) lies in a
// symbol of side N: Copy 0 down column 8 then left along row 8 round the
// top-left finder, Copy 1 along row 8 at the right, then up column 8 at the
// bottom; both step over the timing cells.
constexpr TMatrixCell FormatCell(int32_t I, int32_t Copy, int32_t N) {
  if (Copy == 0) {
    if (I < 6) return {8, I};
    if (I < 8) return {8, I + 1};
    if (I == 8) return {7, 8};
    return {14 - I, 8};
  }
  if (I < 8) return {N - 1 - I, 8};
  return {8, N - 15 + I};
}

class TMaskUtil {
 public:
  // True when the module at column X, row Y is inverted under the mask.
  static bool GetDataMaskBit(int32_t MaskPattern, int32_t X, int32_t Y);
};

// Lays out a whole symbol on a matrix. Public steps are exposed for tests.
class TMatrixUtil {
 public:
  TMatrixUtil() = default;
  bool MatrixUtilError() const { return FMatrixUtilError; }

  void BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel, int32_t Version,
                   int32_t MaskPattern, TByteMatrix& Matrix);

  // Steps of BuildMatrix, in order.
  void ResetMatrix(TByteMatrix& Matrix);
  void PlaceFunctionPatterns(int32_t Version, TByteMatrix& Matrix);
  void PlaceFormatInfo(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern,
                       TByteMatrix& Matrix);
  void PlaceVersionInfo(int32_t Version, TByteMatrix& Matrix);
  void PlaceDataBits(const TBitArray& DataBits, int32_t MaskPattern, TByteMatrix& Matrix);

  void BuildFormatInfoBits(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern,
                           TBitArray& Bits);
  // The 15-bit format word (level and mask, BCH code, masked), laid out
  // from bit 0 at FormatCell(0, ...); -1 for a mask outside 0..7.
  static int32_t FormatWord(const TErrorCorrectionLevel& ECLevel, int32_t MaskPattern);
  void BuildVersionInfoBits(int32_t Version, TBitArray& Bits);
  static int32_t BchRemainder(int32_t Value, int32_t Generator);
  static int32_t BitLength(uint32_t Value);

 private:
  void PlaceFindersAndSeparators(TByteMatrix& Matrix);
  void PlaceDarkModule(TByteMatrix& Matrix);
  void PlaceAlignmentPatterns(int32_t Version, TByteMatrix& Matrix);
  void PlaceTimingPatterns(TByteMatrix& Matrix);
  void PlaceBlock(int32_t X, int32_t Y, int32_t W, int32_t H, const uint8_t* Cells,
                  TByteMatrix& Matrix);

  bool FMatrixUtilError = false;
};

}  // namespace velmar
