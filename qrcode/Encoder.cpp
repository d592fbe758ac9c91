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
#include "MicroQR.h"
#include "RMQR.h"
#include "Segmentation.h"
#include "VersionTable.h"

namespace velmar {

namespace {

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

int32_t ChooseSize(const TSegmentsForClass& SegmentsFor, TSymbolFamily Family,
                   const std::vector<int32_t>& Order, const TErrorCorrectionLevel& ECLevel) {
  // The largest capacity of each class, so that one split per class serves
  // all of its sizes.
  std::array<int64_t, kMostWidthClasses> most{};
  for (int32_t v : Order)
    most[WidthClass(Family, v)] =
        std::max<int64_t>(most[WidthClass(Family, v)], SizeCapacityBits(Family, v, ECLevel));
  std::array<const TSegmentList*, kMostWidthClasses> segments{};
  std::array<bool, kMostWidthClasses> asked{};
  for (int32_t v : Order) {
    const int32_t capacity = SizeCapacityBits(Family, v, ECLevel);
    if (capacity == 0) continue;  // the size lacks the level
    const int32_t c = WidthClass(Family, v);
    if (!asked[c]) {
      segments[c] = SegmentsFor(c, most[c]);
      asked[c] = true;
    }
    if (segments[c] != nullptr && SegmentsFit(*segments[c], Family, v) &&
        SegmentListBits(*segments[c], Family, v) <= capacity)
      return v;
  }
  return 0;
}

void TEncoder::BuildSymbol(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, TQRCode& QRCode) {
  BuildSymbol(Content, Encoding, ECLevel, TSymbolRequest(), QRCode);
}

void TEncoder::BuildSymbol(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                           TQRCode& QRCode) {
  BuildSymbol(Content, Encoding, ECLevel, Request, 0, QRCode);
}

void TEncoder::BuildSymbol(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                           uint32_t GS1Options, TQRCode& QRCode) {
  TEncoderStages stages;
  stages.GS1Options = GS1Options;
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
    // A Digital Link URI is plain ASCII text, split as such: no FNC1.
    const bool link = LooksLikeGS1DigitalLink(Content);
    TGS1Result gs1 =
        link ? ParseGS1DigitalLink(Content, GS1Options) : ParseGS1(Content, GS1Options);
    Facts.Encoding = qrOptimal;
    if (gs1.Error != geNone) {
      Facts.GS1Error = gs1.Error;
      Facts.GS1ErrorPosition = gs1.Position;
      return false;
    }
    Payload.Mode = qmTerminator;
    Payload.Encoding = qrOptimal;
    Payload.GS1 = !link;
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
  const TSymbolFamily family = Request.Family;
  plan.Family = family;
  plan.Level = ECLevel;
  Facts.Family = family;
  const std::vector<int32_t> order =
      Request.Version >= 1 && Request.Version <= SymbolSizeCount(family)
          ? std::vector<int32_t>{Request.Version}
          : SizeSearchOrder(family, family == sfRMQR ? Request.Height : 0);
  // The largest symbol allowed: the size of most capacity at the level.
  int32_t last = order.empty() ? 0 : order.back();
  for (int32_t v : order)
    if (SizeCapacityBits(family, v, ECLevel) >= SizeCapacityBits(family, last, ECLevel)) last = v;
  // The opening segments have no count field: the same bits at every size.
  const int64_t openingBits = SegmentListBits(Opening, family, last);
  const bool split = Payload.Mode == qmTerminator;

  std::array<TSegmentList, kMostWidthClasses> lists;
  TSegmentsForClass segmentsFor;
  if (split) {
    segmentsFor = [&](int32_t c, int64_t maxBits) -> const TSegmentList* {
      // Every size of a class writes segments alike: any one stands for it.
      const int32_t v = family == sfQR ? kRangeLastVersion[c] : c;
      const TSegmentation s =
          SegmentBytes(Payload.Bytes, SplitHeaders(family, v), maxBits - openingBits, Payload.GS1);
      if (openingBits + s.Bits > maxBits) return nullptr;
      lists[c] = Opening;
      TSegmentList data = SegmentListOf(*this, Payload.Bytes, s);
      std::move(data.begin(), data.end(), std::back_inserter(lists[c]));
      return &lists[c];
    };
  } else {
    // One segment is the same at every size; only its header differs.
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
  plan.Version = ChooseSize(segmentsFor, family, order, ECLevel);

  // What fits at most, in the largest symbol allowed, whatever the outcome.
  Facts.CapacityVersion = last;
  Facts.CapacityBits = SizeCapacityBits(family, last, ECLevel);
  int64_t bits = 0;
  if (plan.Version != 0) {
    plan.Segments = std::move(lists[split ? WidthClass(family, plan.Version) : 0]);
    bits = SegmentListBits(plan.Segments, family, plan.Version);
    plan.Mode = split ? MainMode(plan.Segments) : Payload.Mode;
  } else if (split) {
    // The size search stops counting once past the capacity; say the whole
    // length.
    const int32_t v = family == sfQR ? kRangeLastVersion[CountWidthRange(last)] : last;
    bits = openingBits +
           SegmentBytes(Payload.Bytes, SplitHeaders(family, v), INT64_MAX, Payload.GS1).Bits;
  } else {
    bits = SegmentListBits(lists[0], family, last);
  }
  Facts.DataBits = ClampBits(bits);
  Facts.PayloadSize = static_cast<int32_t>(Payload.Bytes.size());
  if (!split) {
    const int32_t widest = CountFieldBits(family, last, Payload.Mode);
    const int32_t dataRoom =
        Facts.CapacityBits - ClampBits(openingBits) - ModeIndicatorBits(family, last) - widest;
    const int32_t countLimit = widest >= 31 ? INT32_MAX : (1 << widest) - 1;
    // Nothing fits where the family lacks the mode or an opening segment.
    bool carried = ModeIndicatorValue(family, last, Payload.Mode) >= 0;
    for (const TSegmentBits& o : Opening)
      carried = carried && ModeIndicatorValue(family, last, o.Mode) >= 0;
    Facts.PayloadCapacity =
        carried ? std::min(CharactersInBits(Payload.Mode, std::max(dataRoom, 0)), countLimit) : 0;
  }

  if (plan.Version != 0 && Request.Boost) {
    // The strongest level the size has that still holds the same segments.
    for (int32_t k = 3; k > plan.Level.Ordinal(); --k) {
      TErrorCorrectionLevel stronger;
      stronger.SetBits(kLevelsByStrength[k]);
      const int32_t capacity = SizeCapacityBits(family, plan.Version, stronger);
      if (capacity > 0 && bits <= capacity) {  // 0: the size lacks the level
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
  if (plan.Version == 0) {
    FEncoderError = true;
    return false;
  }
  FinishSymbol(plan.Segments, plan, Request.MaskPattern, QRCode);
  if (QRCode.Matrix() == nullptr) return false;  // the family's builder refused
  Facts.Version = QRCode.Version();
  Facts.MaskPattern = QRCode.MaskPattern();
  Facts.ECLevelBits = plan.Level.Bits();
  Facts.Width = SymbolWidth(plan.Family, plan.Version);
  Facts.Height = SymbolHeight(plan.Family, plan.Version);
  return true;
}

void TEncoderStages::FinishSymbol(const TSegmentList& Segments, const TSymbolPlan& Plan,
                                  int32_t MaskPattern, TQRCode& QRCode) {
  const TErrorCorrectionLevel& level = Plan.Level;
  QRCode.SetFamily(Plan.Family);
  if (Plan.Family != sfQR) {
    TBitArray bits;
    AppendFamilySegments(Segments, Plan.Family, Plan.Version, bits);
    const int32_t width = SymbolWidth(Plan.Family, Plan.Version);
    auto matrix = std::make_unique<TByteMatrix>(width, SymbolHeight(Plan.Family, Plan.Version));
    const int32_t mask =
        MaskPattern >= 0 && MaskPattern < SymbolMaskCount(Plan.Family) ? MaskPattern : -1;
    const bool micro = Plan.Family == sfMicroQR;
    const int32_t chosen = micro ? TMicroQR::BuildSymbol(bits, Plan.Version, level, mask, *matrix)
                                 : TRMQR::BuildSymbol(bits, Plan.Version, level, mask, *matrix);
    if (chosen < 0) {
      FEncoderError = true;
      return;
    }
    QRCode.SetECLevel(level);
    QRCode.SetMode(Plan.Mode);
    QRCode.SetVersion(Plan.Version);
    QRCode.SetMaskPattern(chosen);
    QRCode.SetMatrix(std::move(matrix));
    const int32_t total =
        micro ? TMicroQR::TotalCodewords(Plan.Version) : TRMQR::TotalCodewords(Plan.Version);
    const int32_t ec = micro ? TMicroQR::ECCodewords(Plan.Version, level)
                             : TRMQR::ECCodewords(Plan.Version, level);
    QRCode.SetAll(Plan.Version, total, total - ec,
                  micro ? 1 : TRMQR::NumBlocks(Plan.Version, level), ec, width);
    return;
  }

  const auto version = TVersion::GetVersionForNumber(Plan.Version);
  const TECBlocks& ecBlocks = version->GetECBlocksForLevel(level);
  const int32_t numDataBytes = version->GetDataCodewords(level);
  TBitArray codewordBits(8 * numDataBytes);
  TBitArray finalBits;
  AppendSegments(Segments, version->VersionNumber, codewordBits);
  PadToDataCapacity(numDataBytes, codewordBits);
  InterleaveBlocks(codewordBits, version->GetTotalCodewords(), numDataBytes,
                   ecBlocks.GetNumBlocks(), finalBits);

  QRCode.SetECLevel(level);
  QRCode.SetMode(Plan.Mode);
  QRCode.SetVersion(version->VersionNumber);

  const int32_t dimension = version->GetDimensionForVersion();
  if (TQRCode::IsValidMaskPattern(MaskPattern)) {
    QRCode.SetMaskPattern(MaskPattern);
  } else {
    TByteMatrix trial(dimension, dimension);
    QRCode.SetMaskPattern(SelectMaskPattern(finalBits, level, version->VersionNumber, trial));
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
}

}  // namespace velmar
