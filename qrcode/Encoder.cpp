// BuildSymbol: from a text to its payload and segments, the version and
// level, then the one ending every symbol shares (FinishSymbol): bit stream,
// blocks, mask and matrix.
#include <algorithm>
#include <array>
#include <climits>

#include "CodePage.h"
#include "EncoderStages.h"
#include "Encodings.h"
#include "GS1.h"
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

bool IsVersion(int32_t Version) { return Version >= 1 && Version <= kLargestVersion; }

// The mode carrying the most data bits, the earlier of equals in the order
// numeric, alphanumeric, byte, Kanji; qmTerminator when none carries any.
TMode MainMode(const TSegmentList& Segments) {
  int64_t bits[10] = {};
  for (const TSegmentBits& s : Segments) bits[s.Mode] += s.Data.GetSize();
  TMode mode = qmTerminator;
  int64_t most = 0;
  for (TMode m : {qmNumeric, qmAlphanumeric, qmByte, qmKanji}) {
    if (bits[m] > most) {
      most = bits[m];
      mode = m;
    }
  }
  return mode;
}

// The level bits from weakest to strongest: L, M, Q, H.
constexpr int32_t kLevelsByStrength[4] = {1, 0, 3, 2};

}  // namespace

std::unique_ptr<TVersion> ChooseSegmentsVersion(const TSegmentsForRange& SegmentsFor,
                                                const TErrorCorrectionLevel& ECLevel, int32_t First,
                                                int32_t Last) {
  // Count fields only widen from one class to the next, so the first class
  // with a fitting version holds the smallest one. The sums are 64-bit.
  for (int32_t range = 0; range < kCountWidthRanges; ++range) {
    const int32_t from = std::max(First, range == 0 ? 1 : kRangeLastVersion[range - 1] + 1);
    const int32_t to = std::min(Last, kRangeLastVersion[range]);
    if (from > to) continue;
    const TSegmentList* segments = SegmentsFor(range, CapacityBits(to, ECLevel));
    if (segments == nullptr || !CountsFit(*segments, to)) continue;
    const int64_t bits = SegmentListBits(*segments, to);
    for (int32_t v = from; v <= to; ++v)
      if (bits <= CapacityBits(v, ECLevel)) return TVersion::GetVersionForNumber(v);
  }
  return nullptr;
}

void TEncoder::BuildSymbol(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode) {
  BuildSymbol(Content, Encoding, ECLevel, TSymbolRequest(), QRCode);
}

void TEncoder::BuildSymbol(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                           TQRCode& QRCode) {
  TEncoderStages stages;
  stages.Build(Content, Encoding, ECLevel, Request, QRCode);
  if (stages.EncoderError()) FEncoderError = true;
}

void TEncoderStages::Build(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                           TQRCode& QRCode) {
  TSymbolFacts facts;
  TPayload payload;
  if (PreparePayload(Content, Encoding, Request, payload, facts)) {
    MakeSymbol(payload, OpeningSegments(payload, TSequencePlace()), ECLevel, Request, facts,
               QRCode);
  } else {
    FEncoderError = true;
  }
  QRCode.SetFacts(facts);
}

bool TEncoderStages::PreparePayload(const std::u16string& Content, int32_t Encoding,
                                    const TSymbolRequest& Request, TPayload& Payload,
                                    TSymbolFacts& Facts) {
  if (Request.GS1) {
    // GS1 data has its own character set: the option and ECI do not apply.
    TGS1Result gs1 = ParseGS1(Content);
    Facts.Encoding = qrOptimal;
    if (gs1.Error != geNone) {
      Facts.GS1Error = gs1.Error;
      Facts.GS1ErrorPosition = gs1.Position;
      return false;
    }
    Payload.Mode = qmTerminator;
    Payload.Encoding = qrOptimal;
    Payload.GS1 = true;
    Payload.Bytes = std::move(gs1.Data);
    Facts.Mode = Payload.Mode;
    return true;
  }
  if (Encoding == qrOptimal) {
    Payload.Mode = qmTerminator;
    Payload.Encoding = qrOptimal;
    Payload.Bytes = ShiftJISBytes(Content, Facts.ReplacedCharacters);
  } else {
    // An ordinal outside the enumeration is an option no stage knows: byte
    // mode with no bytes, as for any unknown option.
    TQRCodeEncoding encoding =
        static_cast<TQRCodeEncoding>((Encoding >= 0 && Encoding <= 0xFF) ? Encoding : 0xFF);
    Payload.Mode = SelectMode(Content, encoding);
    Payload.Encoding = encoding;
    const std::u16string text = RestrictTextToMode(Content, Payload.Mode, encoding);
    Facts.DroppedCharacters = CountCharacters(Content) - CountCharacters(text);
    const TEncodingTraits* row = FindEncoding(encoding);
    if (Payload.Mode != qmByte)
      Payload.Bytes.assign(text.begin(), text.end());  // digits and the 45 characters
    else if (row != nullptr && row->Bytes != nullptr)
      Payload.Bytes = row->Bytes(text, Facts.ReplacedCharacters);
  }
  if (Request.ECI) Payload.ECIDesignator = ECIDesignator(Payload.Encoding);
  Facts.Mode = Payload.Mode;
  Facts.Encoding = Payload.Encoding;
  Facts.ECIDesignator = Payload.ECIDesignator;
  return true;
}

TSegmentList TEncoderStages::OpeningSegments(const TPayload& Payload, const TSequencePlace& Place) {
  TSegmentList opening;
  if (Place.Total >= 2) {
    TSegmentBits header;
    header.Mode = qmStructuredAppend;
    header.Data.AppendBits(Place.Position, 4);
    header.Data.AppendBits(Place.Total - 1, 4);
    header.Data.AppendBits(Place.Parity, 8);
    opening.push_back(std::move(header));
  }
  if (Payload.ECIDesignator > 0) {
    TSegmentBits eci;
    eci.Mode = qmECI;
    AppendECIDesignator(Payload.ECIDesignator, eci.Data);
    opening.push_back(std::move(eci));
  }
  if (Payload.GS1) {
    TSegmentBits fnc1;
    fnc1.Mode = qmFNC1FirstPosition;
    opening.push_back(std::move(fnc1));
  }
  return opening;
}

TSymbolPlan TEncoderStages::PlanSymbol(const TPayload& Payload, const TSegmentList& Opening,
                                       const TErrorCorrectionLevel& ECLevel,
                                       const TSymbolRequest& Request, TSymbolFacts& Facts) {
  TSymbolPlan plan;
  plan.Level = ECLevel;
  const int32_t first = IsVersion(Request.Version) ? Request.Version : 1;
  const int32_t last = IsVersion(Request.Version) ? Request.Version : kLargestVersion;
  // The opening segments have no count field: the same bits at every version.
  const int64_t openingBits = SegmentListBits(Opening, last);
  const bool split = Payload.Mode == qmTerminator;

  std::array<TSegmentList, kCountWidthRanges> lists;
  TSegmentsForRange segmentsFor;
  if (split) {
    segmentsFor = [&](int32_t range, int64_t maxBits) -> const TSegmentList* {
      const TSegmentation s =
          SegmentShiftJIS(Payload.Bytes, range, maxBits - openingBits, Payload.GS1);
      if (openingBits + s.Bits > maxBits) return nullptr;
      lists[range] = Opening;
      TSegmentList data = SegmentListOf(*this, Payload.Bytes, s);
      std::move(data.begin(), data.end(), std::back_inserter(lists[range]));
      return &lists[range];
    };
  } else {
    // One segment is the same at every version; only its count field widens.
    lists[0] = Opening;
    TSegmentBits& segment = lists[0].emplace_back();
    segment.Mode = Payload.Mode;
    segment.Count = static_cast<int32_t>(Payload.Bytes.size());
    if (Payload.Mode == qmNumeric)
      AppendNumericBits(std::u16string(Payload.Bytes.begin(), Payload.Bytes.end()), segment.Data);
    else if (Payload.Mode == qmAlphanumeric)
      AppendAlphanumericBits(std::u16string(Payload.Bytes.begin(), Payload.Bytes.end()),
                             segment.Data);
    else
      for (uint8_t b : Payload.Bytes) segment.Data.AppendBits(b, 8);
    segmentsFor = [&lists](int32_t, int64_t) { return &lists[0]; };
  }
  plan.Version = ChooseSegmentsVersion(segmentsFor, ECLevel, first, last);

  // What fits at most, in the largest version allowed, whatever the outcome.
  Facts.CapacityVersion = last;
  Facts.CapacityBits = CapacityBits(last, ECLevel);
  int64_t bits = 0;
  if (plan.Version) {
    plan.Segments = std::move(lists[split ? CountWidthRange(plan.Version->VersionNumber) : 0]);
    bits = SegmentListBits(plan.Segments, plan.Version->VersionNumber);
    plan.Mode = split ? MainMode(plan.Segments) : Payload.Mode;
  } else if (split) {
    // The version choice stops counting once past the capacity; say the
    // whole length.
    bits = openingBits +
           SegmentShiftJIS(Payload.Bytes, CountWidthRange(last), INT64_MAX, Payload.GS1).Bits;
  } else {
    bits = SegmentListBits(lists[0], last);
  }
  Facts.DataBits = ClampBits(bits);
  Facts.PayloadSize = static_cast<int32_t>(Payload.Bytes.size());
  if (!split) {
    const int32_t widest = CharCountBitWidth(Payload.Mode, last);
    const int32_t dataRoom = Facts.CapacityBits - ClampBits(openingBits) - 4 - widest;
    const int32_t countLimit = widest >= 31 ? INT32_MAX : (1 << widest) - 1;
    Facts.PayloadCapacity =
        std::min(CharactersInBits(Payload.Mode, std::max(dataRoom, 0)), countLimit);
  }

  if (plan.Version && Request.Boost) {
    // The strongest level that still holds the same segments.
    for (int32_t k = 3; k > plan.Level.Ordinal(); --k) {
      const TErrorCorrectionLevel stronger = [k] {
        TErrorCorrectionLevel level;
        level.SetBits(kLevelsByStrength[k]);
        return level;
      }();
      if (bits <= 8 * int64_t{plan.Version->GetDataCodewords(stronger)}) {
        plan.Level = stronger;
        break;
      }
    }
  }
  return plan;
}

bool TEncoderStages::MakeSymbol(const TPayload& Payload, const TSegmentList& Opening,
                                const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                                TSymbolFacts& Facts, TQRCode& QRCode) {
  const TSymbolPlan plan = PlanSymbol(Payload, Opening, ECLevel, Request, Facts);
  if (Payload.Mode == qmTerminator) Facts.Mode = plan.Mode;
  if (!plan.Version) {
    FEncoderError = true;
    return false;
  }
  FinishSymbol(plan.Segments, *plan.Version, plan.Level, plan.Mode, Request.MaskPattern, QRCode);
  Facts.Version = QRCode.Version();
  Facts.MaskPattern = QRCode.MaskPattern();
  Facts.ECLevelBits = plan.Level.Bits();
  return true;
}

void TEncoderStages::FinishSymbol(const TSegmentList& Segments, const TVersion& Version,
                                  const TErrorCorrectionLevel& ECLevel, TMode Mode,
                                  int32_t MaskPattern, TQRCode& QRCode) {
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
  if (TQRCode::IsValidMaskPattern(MaskPattern)) {
    QRCode.SetMaskPattern(MaskPattern);
  } else {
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
