/*
 * Keeps the record of a symbol: the setters store what they are given, IsValid later checks those
 * values against each other, the matrix and the family's description, and At reads single cells
 * and remembers a bad read.
 */
#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace velmar {

int32_t TQRCode::At(int32_t X, int32_t Y) {
  const int32_t value = FMatrix ? FMatrix->Get(X, Y) : -1;
  if (value != 0 && value != 1) FQRCodeError = true;
  return value;
}

bool TQRCode::IsValid() const {
  const TFamilyDescription* family = DescriptionOf(FFamily);
  // The order protects the pointers: FMatrix and family are tested before they are used. The
  // codeword counts must add up, as 19 + 7 = 26 in QR version 1 at level L.
  return FECLevel != nullptr && FVersion != -1 && FMatrixWidth != -1 && FMaskPattern != -1 &&
         FNumTotalBytes != -1 && FNumDataBytes != -1 && FNumECBytes != -1 && FNumRSBlocks != -1 &&
         IsValidMaskPattern(FMaskPattern) && FNumDataBytes + FNumECBytes == FNumTotalBytes &&
         FMatrix != nullptr && FMatrixWidth == FMatrix->Width() && family != nullptr &&
         family->MatrixFits(FVersion, FMatrix->Width(), FMatrix->Height());
}

void TQRCode::SetECLevel(const TErrorCorrectionLevel& NewECLevel) {
  auto level = std::make_unique<TErrorCorrectionLevel>();
  // Copied before the old level is freed, so NewECLevel may be the record's own.
  level->Assign(NewECLevel);
  FECLevel = std::move(level);
}

void TQRCode::SetAll(int32_t VersionNum, int32_t NumBytes, int32_t NumDataBytes,
                     int32_t NumRSBlocks, int32_t NumECBytes, int32_t MatrixWidth) {
  FVersion = VersionNum;
  FNumTotalBytes = NumBytes;
  FNumDataBytes = NumDataBytes;
  FNumRSBlocks = NumRSBlocks;
  FNumECBytes = NumECBytes;
  FMatrixWidth = MatrixWidth;
}

}  // namespace velmar
