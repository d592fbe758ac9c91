// Laying out a whole symbol on a matrix: function patterns, format and
// version information, data bits under a mask.
#pragma once

#include <cstdint>

#include "VelmarQREncoder.h"

namespace velmar {

class TBitArray;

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
