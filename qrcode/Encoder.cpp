// BuildSymbol: from a text to its payload and segments, the version and
// level, then the one ending every symbol shares (FinishSymbol): bit stream,
// blocks, mask and matrix.
#include <algorithm>
#include <array>
#include <climits>

#include "CodePage.h"
#include "EncoderStages.h"
#include "Encodings.h"
#include "GS1Support.h"
#include "Segmentation.h"
#include "SymbolFamily.h"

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

int32_t ChooseSize(const TSegmentsForClass& SegmentsFor, const TFamilyDescription& Family,
                   const std::vector<int32_t>& Order, const TErrorCorrectionLevel& ECLevel) {
  // The largest capacity of a class, so that one split per class serves
  // all of its sizes; worked out when the class is first asked for.
  const auto most = [&](int32_t c) {
    int64_t largest = 0;
    for (int32_t v : Order)
      if (Family.WidthClass(v) == c)
        largest = std::max<int64_t>(largest, Family.CapacityBits(v, ECLevel));
    return largest;
  };
  std::array<const TSegmentList*, kMostWidthClasses> segments{};
  std::array<bool, kMostWidthClasses> asked{};
  for (int32_t v : Order) {
    const int32_t capacity = Family.CapacityBits(v, ECLevel);
    if (capacity == 0) continue;  // the size lacks the level
    const int32_t c = Family.WidthClass(v);
    if (!asked[c]) {
      segments[c] = SegmentsFor(c, most(c));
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
  stages.GS1Options = GS1Options | (Request.GS1Associations ? 0U : kGS1NoAssociations);
  stages.Build(Content, Encoding, ECLevel, Request, QRCode);
  if (stages.EncoderError()) FEncoderError = true;
}

void TEncoderStages::Build(const std::u16string& Content, int32_t Encoding,
                           const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                           TQRCode& QRCode) {
  TSymbolFacts facts;
  TPayload payload;
  if (!RefuseLongText(Content.size(), Encoding, ECLevel, Request, facts) &&
      !RefuseRequest(ECLevel, Request, nullptr, facts) &&
      PreparePayload(Content, Encoding, Request, payload, facts)) {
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
    const TGS1Support* support = GS1Support();
    if (support == nullptr) {
      Facts.Reason = rfGS1NotBuilt;
      Facts.ReasonItem = riGS1;
      return false;
    }
    const bool link = support->LooksLikeDigitalLink(Content);
    TGS1Result gs1 =
        link ? support->ParseDigitalLink(Content, GS1Options) : support->Parse(Content, GS1Options);
    Facts.Encoding = qrOptimal;
    if (gs1.Error != geNone) {
      Facts.GS1Error = gs1.Error;
      Facts.GS1ErrorPosition = gs1.Position;
      Facts.Reason = rfGS1Fault;
      Facts.ReasonItem = riGS1;
      Facts.ReasonValue = gs1.Error;
      Facts.ReasonPosition = gs1.Position;
      return false;
    }
    Payload.Mode = qmTerminator;
    Payload.Encoding = qrOptimal;
    Payload.GS1 = !link;
    Payload.Bytes = std::move(gs1.Data);
    Facts.Mode = Payload.Mode;
    return true;
  }
  if (Encoding == qrOptimal || Encoding == qrLossless) {
    Payload.Mode = qmTerminator;
    Payload.Encoding = static_cast<TQRCodeEncoding>(Encoding);
    Payload.UTF8 = Encoding == qrLossless && !ShiftJISKeeps(Content);
    Payload.Bytes = Payload.UTF8 ? UTF8Bytes(Content, Facts.ReplacedCharacters)
                                 : ShiftJISBytes(Content, Facts.ReplacedCharacters);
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
  if (Request.ECI)
    Payload.ECIDesignator = ECIDesignator(Payload.Encoding != qrLossless ? Payload.Encoding
                                          : Payload.UTF8                 ? qrUTF8NoBOM
                                                                         : qrShiftJIS);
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

namespace {

// The sizes a request allows, in search order: the one it fixes, or all of
// the family's (of one height when it fixes that).
std::vector<int32_t> AllowedSizes(const TFamilyDescription& Family, const TSymbolRequest& Request) {
  if (Request.Version >= 1 && Request.Version <= Family.SizeCount) return {Request.Version};
  return SizeSearchOrder(Family, Request.Height);
}

// The largest symbol allowed: the size of most capacity at the level.
int32_t LargestSize(const TFamilyDescription& Family, const std::vector<int32_t>& Order,
                    const TErrorCorrectionLevel& ECLevel) {
  int32_t last = Order.empty() ? 0 : Order.back();
  int32_t most = Family.CapacityBits(last, ECLevel);
  for (int32_t v : Order) {
    const int32_t capacity = Family.CapacityBits(v, ECLevel);
    if (capacity >= most) {
      last = v;
      most = capacity;
    }
  }
  return last;
}

// The strongest level the size has that still holds Bits, never below
// Level.
TErrorCorrectionLevel Boosted(const TFamilyDescription& Family, int32_t Version,
                              const TErrorCorrectionLevel& Level, int64_t Bits) {
  for (int32_t k = 3; k > Level.Ordinal(); --k) {
    TErrorCorrectionLevel stronger;
    stronger.SetBits(kLevelsByStrength[k]);
    const int32_t capacity = Family.CapacityBits(Version, stronger);
    if (capacity > 0 && Bits <= capacity) return stronger;  // 0: the size lacks the level
  }
  return Level;
}

// The most characters of a one-segment payload's mode that the largest size
// holds beside the opening segments; 0 where the family lacks the mode or an
// opening segment.
int32_t PayloadCapacityOf(const TFamilyDescription& Family, int32_t Last, TMode Mode,
                          const TSegmentList& Opening, int32_t CapacityBits, int64_t OpeningBits) {
  const int32_t widest = Family.CountFieldBits(Last, Mode);
  const int32_t dataRoom =
      CapacityBits - ClampBits(OpeningBits) - Family.ModeIndicatorBits(Last) - widest;
  const int32_t countLimit = widest >= 31 ? INT32_MAX : (1 << widest) - 1;
  bool carried = Family.ModeIndicatorValue(Last, Mode) >= 0;
  for (const TSegmentBits& o : Opening)
    carried = carried && Family.ModeIndicatorValue(Last, o.Mode) >= 0;
  return carried ? std::min(CharactersInBits(Mode, std::max(dataRoom, 0)), countLimit) : 0;
}

}  // namespace

bool TEncoderStages::RefuseLongText(size_t Length, int32_t Encoding,
                                    const TErrorCorrectionLevel& ECLevel,
                                    const TSymbolRequest& Request, TSymbolFacts& Facts) {
  if (Length <= static_cast<size_t>(kLongestText)) return false;
  Facts = TSymbolFacts();
  Facts.Family = Request.Family;
  Facts.Mode = qmCodeUnits;
  Facts.Encoding =
      Request.GS1
          ? qrOptimal
          : static_cast<TQRCodeEncoding>((Encoding >= 0 && Encoding <= 0xFF) ? Encoding : 0xFF);
  Facts.PayloadSize = static_cast<int32_t>(std::min<size_t>(Length, INT32_MAX));
  Facts.PayloadCapacity = kLongestText;
  Facts.DataBits = INT32_MAX;
  Facts.RequestLevelBits = ECLevel.Bits();
  Facts.Reason = rfTooLong;
  Facts.ReasonValue = Facts.PayloadSize;
  Facts.ReasonMax = kLongestText;
  if (const TFamilyDescription* family = DescriptionOf(Request.Family)) {
    Facts.CapacityVersion = LargestSize(*family, AllowedSizes(*family, Request), ECLevel);
    Facts.CapacityBits = family->CapacityBits(Facts.CapacityVersion, ECLevel);
  }
  FEncoderError = true;
  return true;
}

TSegmentBits TEncoderStages::SingleSegment(const TPayload& Payload) {
  TSegmentBits segment;
  segment.Mode = Payload.Mode;
  segment.Count = static_cast<int32_t>(Payload.Bytes.size());
  if (Payload.Mode == qmNumeric)
    AppendNumericBits(std::u16string(Payload.Bytes.begin(), Payload.Bytes.end()), segment.Data);
  else if (Payload.Mode == qmAlphanumeric)
    AppendAlphanumericBits(std::u16string(Payload.Bytes.begin(), Payload.Bytes.end()),
                           segment.Data);
  else
    for (uint8_t b : Payload.Bytes) segment.Data.AppendBits(b, 8);
  return segment;
}

TSymbolPlan TEncoderStages::PlanSymbol(const TPayload& Payload, const TSegmentList& Opening,
                                       const TErrorCorrectionLevel& ECLevel,
                                       const TSymbolRequest& Request, TSymbolFacts& Facts) {
  TSymbolPlan plan;
  plan.Family = Request.Family;
  plan.Level = ECLevel;
  Facts.Family = Request.Family;
  const TFamilyDescription* described = DescriptionOf(Request.Family);
  if (described == nullptr) return plan;  // no family: nothing fits
  const TFamilyDescription& family = *described;
  const std::vector<int32_t> order = AllowedSizes(family, Request);
  const int32_t last = LargestSize(family, order, ECLevel);
  // The opening segments have no count field: the same bits at every size.
  const int64_t openingBits = SegmentListBits(Opening, family, last);
  const bool split = Payload.Mode == qmTerminator;

  std::array<TSegmentList, kMostWidthClasses> lists;
  TSegmentsForClass segmentsFor;
  if (split) {
    segmentsFor = [&](int32_t c, int64_t maxBits) -> const TSegmentList* {
      // Every size of a class writes segments alike: any one stands for it.
      const TSegmentation s = SegmentBytes(Payload.Bytes, SplitHeaders(family, family.ClassSize(c)),
                                           maxBits - openingBits, Payload.GS1, Payload.UTF8);
      if (openingBits + s.Bits > maxBits) return nullptr;
      lists[c] = Opening;
      TSegmentList data = SegmentListOf(*this, Payload.Bytes, s);
      std::move(data.begin(), data.end(), std::back_inserter(lists[c]));
      return &lists[c];
    };
  } else {
    // One segment is the same at every size; only its header differs.
    lists[0] = Opening;
    lists[0].push_back(SingleSegment(Payload));
    segmentsFor = [&lists](int32_t, int64_t) { return &lists[0]; };
  }
  plan.Version = ChooseSize(segmentsFor, family, order, ECLevel);

  // What fits at most, in the largest symbol allowed, whatever the outcome.
  Facts.CapacityVersion = last;
  Facts.CapacityBits = family.CapacityBits(last, ECLevel);
  int64_t bits = 0;
  if (plan.Version != 0) {
    plan.Segments = std::move(lists[split ? family.WidthClass(plan.Version) : 0]);
    bits = SegmentListBits(plan.Segments, family, plan.Version);
    plan.Mode = split ? MainMode(plan.Segments) : Payload.Mode;
  } else if (split) {
    // The size search stops counting once past the capacity; say the whole
    // length.
    const int32_t v = family.ClassSize(family.WidthClass(last));
    bits = openingBits + SegmentBytes(Payload.Bytes, SplitHeaders(family, v), INT64_MAX,
                                      Payload.GS1, Payload.UTF8)
                             .Bits;
  } else {
    bits = SegmentListBits(lists[0], family, last);
  }
  Facts.DataBits = ClampBits(bits);
  Facts.PayloadSize = static_cast<int32_t>(Payload.Bytes.size());
  if (!split)
    Facts.PayloadCapacity =
        PayloadCapacityOf(family, last, Payload.Mode, Opening, Facts.CapacityBits, openingBits);
  if (plan.Version != 0 && Request.Boost)
    plan.Level = Boosted(family, plan.Version, plan.Level, bits);
  if (plan.Version == 0) NoteNoSize(family, Payload, Request, Facts);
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
  Facts.Width = QRCode.Matrix()->Width();
  Facts.Height = QRCode.Matrix()->Height();
  return true;
}

void TEncoderStages::FinishSymbol(const TSegmentList& Segments, const TSymbolPlan& Plan,
                                  int32_t MaskPattern, TQRCode& QRCode) {
  const TErrorCorrectionLevel& level = Plan.Level;
  QRCode.SetFamily(Plan.Family);
  const TFamilyDescription* family = DescriptionOf(Plan.Family);
  if (family == nullptr) {
    FEncoderError = true;
    return;
  }
  TBitArray bits;
  AppendFamilySegments(Segments, *family, Plan.Version, bits);
  const int32_t width = family->Width(Plan.Version);
  auto matrix = std::make_unique<TByteMatrix>(width, family->Height(Plan.Version));
  const int32_t mask = MaskPattern >= 0 && MaskPattern < family->MaskCount ? MaskPattern : -1;
  const int32_t chosen = family->BuildSymbol(bits, Plan.Version, level, mask, *matrix);
  if (chosen < 0) {
    FEncoderError = true;
    return;
  }
  QRCode.SetECLevel(level);
  QRCode.SetMode(Plan.Mode);
  QRCode.SetVersion(Plan.Version);
  QRCode.SetMaskPattern(chosen);
  QRCode.SetMatrix(std::move(matrix));
  // A finished record is complete: every count of the size at the level.
  const int32_t total = family->TotalCodewords(Plan.Version);
  const int32_t ec = family->ECCodewords(Plan.Version, level);
  QRCode.SetAll(Plan.Version, total, total - ec, family->NumBlocks(Plan.Version, level), ec, width);
}

}  // namespace velmar
