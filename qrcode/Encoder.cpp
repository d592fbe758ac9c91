// BuildSymbol: the stages in order, from a text to a finished matrix.
#include <algorithm>
#include <climits>

#include "Segmentation.h"
#include "VelmarQREncoder.h"

namespace velmar {

void TEncoder::BuildSymbol(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode) {
  if (Encoding == qrOptimal) {
    if (BuildOptimalSymbol(*this, Content, ECLevel, QRCode).Version == 0) FEncoderError = true;
    return;
  }
  // An ordinal outside the enumeration is an option no stage knows: byte
  // mode with no bytes, as for any unknown option.
  TQRCodeEncoding encoding =
      static_cast<TQRCodeEncoding>((Encoding >= 0 && Encoding <= 0xFF) ? Encoding : 0xFF);

  TBitArray dataBits;
  TBitArray headerBits;

  const TMode mode = SelectMode(Content, encoding);
  const std::u16string text = RestrictTextToMode(Content, mode, encoding);
  AppendTextBits(text, mode, dataBits, encoding);
  AppendModeIndicator(mode, headerBits);

  // The count field widens with the version, so the version is estimated
  // with version 1's width first, then with the width of that estimate.
  // The sums are taken in 64 bits: a gigantic text fills the data buffer to
  // its 32-bit limit, and any sum past that fits no version anyway.
  const auto clampBits = [](int64_t bits) {
    return static_cast<int32_t>(std::min<int64_t>(bits, INT32_MAX));
  };
  int64_t bits1 = int64_t{headerBits.GetSize()} + dataBits.GetSize();
  {
    const auto version1 = TVersion::GetVersionForNumber(1);
    bits1 += GetCharCountBitWidth(mode, *version1);
  }
  const auto provisional = TVersion::ChooseVersion(clampBits(bits1), ECLevel);
  if (!provisional) {
    FEncoderError = true;
    return;
  }
  const int64_t bits2 =
      int64_t{GetCharCountBitWidth(mode, *provisional)} + headerBits.GetSize() + dataBits.GetSize();
  const auto version = TVersion::ChooseVersion(clampBits(bits2), ECLevel);
  if (!version) {
    FEncoderError = true;
    return;
  }

  TBitArray codewordBits;
  TBitArray finalBits;
  codewordBits.AppendBitArray(headerBits);
  const int32_t count =
      mode == qmByte ? dataBits.GetSizeInBytes() : static_cast<int32_t>(text.size());
  AppendCharCount(count, version->VersionNumber, mode, codewordBits);
  codewordBits.AppendBitArray(dataBits);

  const TECBlocks& ecBlocks = version->GetECBlocksForLevel(ECLevel);
  const int32_t numDataBytes = version->GetTotalCodewords() - ecBlocks.GetTotalECCodewords();
  PadToDataCapacity(numDataBytes, codewordBits);
  InterleaveBlocks(codewordBits, version->GetTotalCodewords(), numDataBytes,
                   ecBlocks.GetNumBlocks(), finalBits);

  QRCode.SetECLevel(ECLevel);
  QRCode.SetMode(mode);
  QRCode.SetVersion(version->VersionNumber);

  const int32_t dimension = version->GetDimensionForVersion();
  {
    TByteMatrix trial(dimension, dimension);
    QRCode.SetMaskPattern(SelectMaskPattern(finalBits, ECLevel, version->VersionNumber, trial));
  }
  auto matrix = std::make_unique<TByteMatrix>(dimension, dimension);
  {
    TMatrixUtil builder;
    builder.BuildMatrix(finalBits, *QRCode.ECLevel(), QRCode.Version(), QRCode.MaskPattern(),
                        *matrix);
  }
  QRCode.SetMatrix(std::move(matrix));
}

}  // namespace velmar
