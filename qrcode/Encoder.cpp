// BuildSymbol: the stages in order, from a text to a finished matrix.
#include <algorithm>
#include <climits>

#include "EncoderStages.h"
#include "MatrixUtil.h"
#include "Segmentation.h"
#include "VersionTable.h"

namespace velmar {

namespace {

constexpr int32_t kLargestVersion = 40;

// Characters as code points: a surrogate pair counts once.
int32_t CountCharacters(const std::u16string& Text) {
  int32_t n = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    const bool pair = Text[i] >= 0xD800 && Text[i] <= 0xDBFF && i + 1 < Text.size() &&
                      Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF;
    if (pair) ++i;
    ++n;
  }
  return n;
}

// The most characters (bytes in byte mode) that Bits data bits carry in the
// mode (ISO/IEC 18004, 7.4.3 to 7.4.5).
int32_t CharactersInBits(TMode Mode, int32_t Bits) {
  switch (Mode) {
    case qmNumeric:
      return 3 * (Bits / 10) + (Bits % 10 >= 7 ? 2 : Bits % 10 >= 4 ? 1 : 0);
    case qmAlphanumeric:
      return 2 * (Bits / 11) + (Bits % 11 >= 6 ? 1 : 0);
    case qmByte:
      return Bits / 8;
    default:
      return 0;
  }
}

int32_t DataCodewords(const TVersion& Version, const TErrorCorrectionLevel& Level) {
  return Version.GetTotalCodewords() - Version.GetECBlocksForLevel(Level).GetTotalECCodewords();
}

}  // namespace

void TEncoder::BuildSymbol(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode) {
  TEncoderStages stages;
  stages.Build(Content, Encoding, ECLevel, QRCode);
  if (stages.EncoderError()) FEncoderError = true;
}

void TEncoderStages::Build(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode) {
  if (Encoding == qrOptimal) {
    BuildOptimal(Content, ECLevel, QRCode);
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
  TSymbolFacts facts;
  facts.Mode = mode;
  facts.Encoding = encoding;
  facts.DroppedCharacters = CountCharacters(Content) - CountCharacters(text);
  AppendTextBits(text, mode, dataBits, encoding, &facts.ReplacedCharacters);
  AppendModeIndicator(mode, headerBits);
  const int32_t count =
      mode == qmByte ? dataBits.GetSizeInBytes() : static_cast<int32_t>(text.size());
  facts.PayloadSize = count;

  // The count field widens with the version, so the version is estimated
  // with version 1's width first, then with the width of that estimate.
  // The sums are taken in 64 bits: a gigantic text fills the data buffer to
  // its 32-bit limit, and any sum past that fits no version anyway.
  const auto clampBits = [](int64_t bits) {
    return static_cast<int32_t>(std::min<int64_t>(bits, INT32_MAX));
  };
  const int64_t segmentBits = int64_t{headerBits.GetSize()} + dataBits.GetSize();
  int64_t bits1 = segmentBits;
  {
    const auto version1 = TVersion::GetVersionForNumber(1);
    bits1 += GetCharCountBitWidth(mode, *version1);
  }
  const auto provisional = TVersion::ChooseVersion(clampBits(bits1), ECLevel);
  const auto version =
      provisional ? TVersion::ChooseVersion(
                        clampBits(GetCharCountBitWidth(mode, *provisional) + segmentBits), ECLevel)
                  : nullptr;

  // What fits at most, from the largest version, whatever the outcome.
  {
    const auto largest = TVersion::GetVersionForNumber(kLargestVersion);
    const int32_t countWidth = GetCharCountBitWidth(mode, *largest);
    facts.CapacityBits = 8 * DataCodewords(*largest, ECLevel);
    const int32_t dataRoom = facts.CapacityBits - headerBits.GetSize() - countWidth;
    const int32_t countLimit = countWidth >= 31 ? INT32_MAX : (1 << countWidth) - 1;
    facts.PayloadCapacity = std::min(CharactersInBits(mode, std::max(dataRoom, 0)), countLimit);
    facts.DataBits =
        clampBits(segmentBits + (version ? GetCharCountBitWidth(mode, *version) : countWidth));
  }
  if (!version) {
    FEncoderError = true;
    QRCode.SetFacts(facts);
    return;
  }

  TBitArray codewordBits;
  TBitArray finalBits;
  codewordBits.AppendBitArray(headerBits);
  AppendCharCount(count, version->VersionNumber, mode, codewordBits);
  codewordBits.AppendBitArray(dataBits);

  const TECBlocks& ecBlocks = version->GetECBlocksForLevel(ECLevel);
  const int32_t numDataBytes = DataCodewords(*version, ECLevel);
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
  // A finished record is complete: every count of the version at the level.
  QRCode.SetAll(version->VersionNumber, version->GetTotalCodewords(), numDataBytes,
                ecBlocks.GetNumBlocks(), ecBlocks.GetTotalECCodewords(), dimension);
  facts.Version = QRCode.Version();
  facts.MaskPattern = QRCode.MaskPattern();
  QRCode.SetFacts(facts);
}

void TEncoderStages::BuildOptimal(const std::u16string& Content,
                                  const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode) {
  const TOptimalPlan plan = BuildOptimalSymbol(*this, Content, ECLevel, QRCode);
  TSymbolFacts facts;
  facts.Mode = plan.Mode;
  facts.Encoding = qrOptimal;
  facts.ReplacedCharacters = plan.Replaced;
  facts.PayloadSize = static_cast<int32_t>(plan.ShiftJIS.size());
  const auto largest = TVersion::GetVersionForNumber(kLargestVersion);
  facts.CapacityBits = 8 * DataCodewords(*largest, ECLevel);
  int64_t bits = plan.Segmentation.Bits;
  if (plan.Version == 0) {
    FEncoderError = true;
    // The plan stops counting once past the capacity; say the whole length.
    bits = SegmentShiftJIS(plan.ShiftJIS, kCountWidthRanges - 1).Bits;
  }
  facts.DataBits = static_cast<int32_t>(std::min<int64_t>(bits, INT32_MAX));
  facts.Version = QRCode.Version();
  facts.MaskPattern = QRCode.MaskPattern();
  QRCode.SetFacts(facts);
}

}  // namespace velmar
