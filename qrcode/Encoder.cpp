// BuildSymbol: from a text to its segments, then the one ending every symbol
// shares (FinishSymbol): version, bit stream, blocks, mask and matrix.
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

// A gigantic text fills the data buffer to its 32-bit limit; any sum past
// that fits no version anyway.
int32_t ClampBits(int64_t Bits) { return static_cast<int32_t>(std::min<int64_t>(Bits, INT32_MAX)); }

int32_t CapacityBits(int32_t Version, const TErrorCorrectionLevel& ECLevel) {
  return 8 * TVersion::GetVersionForNumber(Version)->GetDataCodewords(ECLevel);
}

}  // namespace

std::unique_ptr<TVersion> ChooseSegmentsVersion(const TSegmentsForRange& SegmentsFor,
                                                const TErrorCorrectionLevel& ECLevel) {
  // Count fields only widen from one class to the next, so the first class
  // with a fitting version holds the smallest one. The sums are 64-bit.
  for (int32_t range = 0; range < kCountWidthRanges; ++range) {
    const int32_t last = kRangeLastVersion[range];
    const TSegmentList* segments = SegmentsFor(range, CapacityBits(last, ECLevel));
    if (segments == nullptr || !CountsFit(*segments, last)) continue;
    const int64_t bits = SegmentListBits(*segments, last);
    for (int32_t v = range == 0 ? 1 : kRangeLastVersion[range - 1] + 1; v <= last; ++v)
      if (bits <= CapacityBits(v, ECLevel)) return TVersion::GetVersionForNumber(v);
  }
  return nullptr;
}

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

  const TMode mode = SelectMode(Content, encoding);
  const std::u16string text = RestrictTextToMode(Content, mode, encoding);
  TSymbolFacts facts;
  facts.Mode = mode;
  facts.Encoding = encoding;
  facts.DroppedCharacters = CountCharacters(Content) - CountCharacters(text);

  TSegmentList segments(1);
  TSegmentBits& segment = segments.front();
  segment.Mode = mode;
  AppendTextBits(text, mode, segment.Data, encoding, &facts.ReplacedCharacters);
  segment.Count =
      mode == qmByte ? segment.Data.GetSizeInBytes() : static_cast<int32_t>(text.size());
  facts.PayloadSize = segment.Count;

  // One segment is the same at every version; only its count field widens.
  const auto version =
      ChooseSegmentsVersion([&segments](int32_t, int64_t) { return &segments; }, ECLevel);

  // What fits at most, from the largest version, whatever the outcome.
  const int32_t widest = CharCountBitWidth(mode, kLargestVersion);
  facts.CapacityBits = CapacityBits(kLargestVersion, ECLevel);
  const int32_t dataRoom = facts.CapacityBits - 4 - widest;
  const int32_t countLimit = widest >= 31 ? INT32_MAX : (1 << widest) - 1;
  facts.PayloadCapacity = std::min(CharactersInBits(mode, std::max(dataRoom, 0)), countLimit);
  facts.DataBits =
      ClampBits(SegmentListBits(segments, version ? version->VersionNumber : kLargestVersion));

  if (version) {
    FinishSymbol(segments, *version, ECLevel, mode, QRCode);
    facts.Version = QRCode.Version();
    facts.MaskPattern = QRCode.MaskPattern();
  } else {
    FEncoderError = true;
  }
  QRCode.SetFacts(facts);
}

void TEncoderStages::BuildOptimal(const std::u16string& Content,
                                  const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode) {
  const TOptimalPlan plan = PlanOptimal(Content, ECLevel);
  TSymbolFacts facts;
  facts.Mode = plan.Mode;
  facts.Encoding = qrOptimal;
  facts.ReplacedCharacters = plan.Replaced;
  facts.PayloadSize = static_cast<int32_t>(plan.ShiftJIS.size());
  facts.CapacityBits = CapacityBits(kLargestVersion, ECLevel);
  int64_t bits = plan.Segmentation.Bits;
  if (plan.Version != 0) {
    const auto version = TVersion::GetVersionForNumber(plan.Version);
    FinishSymbol(plan.Segments, *version, ECLevel, plan.Mode, QRCode);
    facts.Version = QRCode.Version();
    facts.MaskPattern = QRCode.MaskPattern();
  } else {
    FEncoderError = true;
    // The plan stops counting once past the capacity; say the whole length.
    bits = SegmentShiftJIS(plan.ShiftJIS, kCountWidthRanges - 1).Bits;
  }
  facts.DataBits = ClampBits(bits);
  QRCode.SetFacts(facts);
}

void TEncoderStages::FinishSymbol(const TSegmentList& Segments, const TVersion& Version,
                                  const TErrorCorrectionLevel& ECLevel, TMode Mode,
                                  TQRCode& QRCode) {
  const TECBlocks& ecBlocks = Version.GetECBlocksForLevel(ECLevel);
  const int32_t numDataBytes = Version.GetDataCodewords(ECLevel);
  TBitArray codewordBits(8 * numDataBytes);
  TBitArray finalBits;
  AppendSegments(Segments, Version.VersionNumber, codewordBits);
  PadToDataCapacity(numDataBytes, codewordBits);
  InterleaveBlocks(codewordBits, Version.GetTotalCodewords(), numDataBytes, ecBlocks.GetNumBlocks(),
                   finalBits);

  QRCode.SetECLevel(ECLevel);
  QRCode.SetMode(Mode);
  QRCode.SetVersion(Version.VersionNumber);

  const int32_t dimension = Version.GetDimensionForVersion();
  {
    TByteMatrix trial(dimension, dimension);
    QRCode.SetMaskPattern(SelectMaskPattern(finalBits, ECLevel, Version.VersionNumber, trial));
  }
  auto matrix = std::make_unique<TByteMatrix>(dimension, dimension);
  {
    TMatrixUtil builder;
    builder.BuildMatrix(finalBits, *QRCode.ECLevel(), QRCode.Version(), QRCode.MaskPattern(),
                        *matrix);
  }
  QRCode.SetMatrix(std::move(matrix));
  // A finished record is complete: every count of the version at the level.
  QRCode.SetAll(Version.VersionNumber, Version.GetTotalCodewords(), numDataBytes,
                ecBlocks.GetNumBlocks(), ecBlocks.GetTotalECCodewords(), dimension);
}

}  // namespace velmar
