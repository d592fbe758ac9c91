// Structured append (ISO/IEC 18004, 8): one text over 2 to 16 symbols of one
// version and level, each opening with its position, the number of symbols
// and the parity of the whole data.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "EncoderStages.h"
#include "SymbolFamily.h"
#include "VersionTable.h"

namespace velmar {

namespace {

constexpr int32_t kFewestParts = 2;
constexpr int32_t kMostParts = 16;
// Position, total and parity, each symbol's structured append header.
constexpr int32_t kHeaderBits = 20;

bool IsShiftJISLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Where each character of the payload starts, and its end last: the places
// a piece may begin. A byte order mark is one unit with nothing to cut.
std::vector<size_t> CharacterStarts(const TPayload& Payload) {
  const TByteArray& bytes = Payload.Bytes;
  std::vector<size_t> starts;
  starts.reserve(bytes.size() + 1);
  const bool shiftJIS =
      (Payload.Mode == qmTerminator && !Payload.UTF8) || Payload.Encoding == qrShiftJIS;
  const bool utf8 = Payload.UTF8 || (Payload.Mode == qmByte && (Payload.Encoding == qrUTF8NoBOM ||
                                                                Payload.Encoding == qrUTF8BOM));
  size_t i = Payload.Mode == qmByte && Payload.Encoding == qrUTF8BOM ? 3 : 0;
  if (i > 0 && bytes.size() > i) starts.push_back(0);
  while (i < bytes.size()) {
    starts.push_back(i);
    if (shiftJIS && IsShiftJISLead(bytes[i]) && i + 1 < bytes.size()) {
      i += 2;
    } else {
      ++i;
      while (utf8 && i < bytes.size() && (bytes[i] & 0xC0) == 0x80) ++i;
    }
  }
  starts.push_back(bytes.size());
  return starts;
}

// The payload's bytes from character From to character To (indices into
// Starts), as a piece of its own.
TPayload Piece(const TPayload& Whole, const std::vector<size_t>& Starts, size_t From, size_t To) {
  TPayload piece;
  piece.Mode = Whole.Mode;
  piece.Encoding = Whole.Encoding;
  piece.GS1 = Whole.GS1;
  piece.UTF8 = Whole.UTF8;
  piece.ECIDesignator = Whole.ECIDesignator;
  piece.Bytes.assign(Whole.Bytes.begin() + static_cast<ptrdiff_t>(Starts[From]),
                     Whole.Bytes.begin() + static_cast<ptrdiff_t>(Starts[To]));
  return piece;
}

// Whether a run of characters fits one symbol of a version with the
// structured append header (the ECI designator too), its data split as the
// option splits it. Taking a character off either end never makes a piece
// longer: a segment loses a character or disappears, and the counts shrink.
// So what fits is closed under shortening, and the longest run that fits is
// found by doubling and halving.
class TPieceFit {
 public:
  TPieceFit(TEncoderStages& Stages, const TPayload& Whole, const TErrorCorrectionLevel& ECLevel,
            const TSymbolRequest& Request)
      : FStages(Stages),
        FWhole(Whole),
        FStarts(CharacterStarts(Whole)),
        FLevel(ECLevel),
        FRequest(Request) {
    FRequest.Boost = false;
  }

  size_t Characters() const { return FStarts.size() - 1; }
  const std::vector<size_t>& Starts() const { return FStarts; }

  // At most Bits bits in each piece, the header included.
  void SetBudget(int32_t Bits) { FBudget = Bits; }

  // The whole text's bits as the data of one symbol of the version (its
  // ECI designator included). Pieces never take fewer between them: their
  // segments, put together, are one way to carry the whole.
  int64_t WholeBits(int32_t Version) {
    const int32_t c = DescriptionOf(FRequest.Family)->WidthClass(Version);
    if (FWholeBits[c] < 0) {
      TSymbolFacts facts;
      FRequest.Version = Version;
      FStages.PlanSymbol(FWhole, FStages.OpeningSegments(FWhole, TSequencePlace()), FLevel,
                         FRequest, facts);
      FWholeBits[c] = facts.DataBits;
    }
    return FWholeBits[c];
  }

  bool Fits(size_t From, size_t To, int32_t Version) {
    const TPayload piece = Piece(FWhole, FStarts, From, To);
    TSymbolFacts facts;
    FRequest.Version = Version;
    // The header has the same bits wherever the piece stands.
    const TSymbolPlan plan = FStages.PlanSymbol(piece, FStages.OpeningSegments(piece, {0, 2, 0}),
                                                FLevel, FRequest, facts);
    return plan.Version != 0 && facts.DataBits <= FBudget;
  }

  // The most characters of a run ending at To that fit the version, 0 when
  // not even one does; searched outwards from Guess (pieces are alike).
  size_t LongestRun(size_t To, int32_t Version, size_t Guess) {
    if (To == 0 || !Fits(To - 1, To, Version)) return 0;
    size_t fits = 1, fails = To + 1;  // run lengths known to fit, and not to
    const size_t guess = std::clamp<size_t>(Guess, 1, To);
    if (guess > 1) (Fits(To - guess, To, Version) ? fits : fails) = guess;
    for (size_t step = 1; fails == To + 1 && fits < To; step *= 2) {
      const size_t n = std::min(fits + step, To);
      (Fits(To - n, To, Version) ? fits : fails) = n;
    }
    for (size_t step = 1; fails <= To && fails - fits > step; step *= 2) {
      const size_t n = fails - step;
      if (Fits(To - n, To, Version)) {
        fits = n;
        break;
      }
      fails = n;
    }
    while (fails - fits > 1) {
      const size_t mid = fits + (fails - fits) / 2;
      (Fits(To - mid, To, Version) ? fits : fails) = mid;
    }
    return fits;
  }

  // Starts[k]: the earliest character from which the rest of the text goes
  // into k symbols of the version (Starts[0] the end), until one reaches the
  // first character or Most symbols are used; empty when a character does
  // not fit at all.
  std::vector<size_t> Reach(int32_t Version, int32_t Most) {
    std::vector<size_t> reach{Characters()};
    size_t run = 1;
    while (reach.back() > 0 && static_cast<int32_t>(reach.size()) <= Most) {
      run = LongestRun(reach.back(), Version, run);
      if (run == 0) return {};
      reach.push_back(reach.back() - run);
    }
    return reach;
  }

 private:
  TEncoderStages& FStages;
  const TPayload& FWhole;
  std::vector<size_t> FStarts;
  TErrorCorrectionLevel FLevel;
  TSymbolRequest FRequest;
  int32_t FBudget = INT32_MAX;
  std::array<int64_t, kMostWidthClasses> FWholeBits = MakeUnknown();

  static std::array<int64_t, kMostWidthClasses> MakeUnknown() {
    std::array<int64_t, kMostWidthClasses> unknown;
    unknown.fill(-1);
    return unknown;
  }
};

// Reach covers the whole text in at most Parts symbols.
bool Covers(const std::vector<size_t>& Reach, int32_t Parts) {
  return !Reach.empty() && Reach.back() == 0 && static_cast<int32_t>(Reach.size()) - 1 <= Parts;
}

// The earliest cuts into Parts pieces, each of one character at least,
// given the reach of the version: the k-th cut as early as the rest still
// fits Parts - k symbols. A piece from one cut to the next lies within a
// run the reach found, so it fits too.
std::vector<size_t> EarliestCuts(const std::vector<size_t>& Reach, int32_t Parts,
                                 size_t Characters) {
  std::vector<size_t> cuts{0};
  for (int32_t k = 1; k < Parts; ++k) {
    const size_t left = static_cast<size_t>(Parts - k);  // symbols still to come
    const size_t reached = left < Reach.size() ? Reach[left] : 0;
    cuts.push_back(std::max(reached, cuts.back() + 1));
  }
  cuts.push_back(Characters);
  return cuts;
}

// The reach at the version under the smallest budget for each piece that
// still covers the text in Parts symbols: the pieces as even as the data
// allows, so that Boost finds room in every one.
std::vector<size_t> EvenReach(TPieceFit& Fit, int32_t Version, int32_t Parts, int32_t Capacity) {
  // The pieces share the whole's bits at least, and a header each.
  const int64_t least = (Fit.WholeBits(Version) + int64_t{kHeaderBits} * Parts + Parts - 1) / Parts;
  int32_t fails = static_cast<int32_t>(std::clamp<int64_t>(least - 1, 0, Capacity - 1));
  int32_t fits = Capacity;
  while (fits - fails > 1) {
    const int32_t budget = fails + (fits - fails) / 2;
    Fit.SetBudget(budget);
    (Covers(Fit.Reach(Version, Parts), Parts) ? fits : fails) = budget;
  }
  Fit.SetBudget(fits);
  std::vector<size_t> reach = Fit.Reach(Version, Parts);
  Fit.SetBudget(INT32_MAX);
  return reach;
}

// The cut of the whole into Parts pieces (Parts 0: the fewest, 2 to 16):
// the smallest version in the request's order that some cut fits, then the
// smallest largest piece, then the earliest cuts; empty, Parts set to what
// was tried, when none fits.
std::vector<TPayload> Cut(TPieceFit& Fit, const TPayload& Whole, const TFamilyDescription& Family,
                          const TErrorCorrectionLevel& ECLevel, const std::vector<int32_t>& Order,
                          int32_t& Parts) {
  if (Parts == 0) {
    // The fewest symbols: as many as the largest size allowed needs.
    const std::vector<size_t> reach = Fit.Reach(Order.back(), kMostParts);
    Parts = kMostParts;
    if (!Covers(reach, kMostParts)) return {};
    Parts = std::max<int32_t>(kFewestParts, static_cast<int32_t>(reach.size()) - 1);
    if (static_cast<size_t>(Parts) > Fit.Characters()) return {};
  }
  for (int32_t version : Order) {
    const int32_t capacity = Family.CapacityBits(version, ECLevel);
    if (int64_t{Parts} * (capacity - kHeaderBits) < Fit.WholeBits(version) ||
        !Covers(Fit.Reach(version, Parts), Parts))
      continue;
    const std::vector<size_t> reach = EvenReach(Fit, version, Parts, capacity);
    const std::vector<size_t> cuts = EarliestCuts(reach, Parts, Fit.Characters());
    std::vector<TPayload> pieces;
    for (size_t p = 0; p + 1 < cuts.size(); ++p)
      pieces.push_back(Piece(Whole, Fit.Starts(), cuts[p], cuts[p + 1]));
    return pieces;
  }
  return {};
}

// Plans of every piece at the version (0: each its smallest); false as soon
// as one does not fit. Facts receives the facts of the largest piece, or of
// the one that did not fit.
bool PlanPieces(TEncoderStages& Stages, const std::vector<TPayload>& Pieces, int32_t Parity,
                const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                const TSymbolFacts& Prepared, std::vector<TSymbolPlan>& Plans,
                TSymbolFacts& Facts) {
  Plans.clear();
  int32_t largest = -1;
  for (size_t p = 0; p < Pieces.size(); ++p) {
    TSymbolFacts facts = Prepared;
    const TSequencePlace place{static_cast<int32_t>(p), static_cast<int32_t>(Pieces.size()),
                               Parity};
    Plans.push_back(Stages.PlanSymbol(Pieces[p], Stages.OpeningSegments(Pieces[p], place), ECLevel,
                                      Request, facts));
    if (!Plans.back().Version || facts.DataBits > largest) {
      largest = facts.DataBits;
      Facts = facts;
    }
    if (!Plans.back().Version) return false;
  }
  return true;
}

// The whole text measured as one symbol, and the reason a sequence of
// Parts symbols cannot hold it: all of the data beside the headers against
// Parts symbols' room beside theirs.
TSymbolFacts TooLongForParts(TEncoderStages& Stages, const TPayload& Whole, int32_t Parts,
                             const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                             const TSymbolFacts& Prepared) {
  TSymbolFacts facts = Prepared;
  Stages.PlanSymbol(Whole, Stages.OpeningSegments(Whole, TSequencePlace()), ECLevel, Request,
                    facts);
  TSymbolFacts piece = Prepared;  // a piece's room beside the header
  Stages.PlanSymbol(Whole, Stages.OpeningSegments(Whole, {0, Parts, 0}), ECLevel, Request, piece);
  const bool bits = Whole.Mode == qmTerminator;
  facts.Reason = rfTooLong;
  facts.ReasonItem = riParts;
  facts.ReasonMin = Parts;
  facts.ReasonValue = bits ? facts.DataBits : facts.PayloadSize;
  const int64_t room = bits ? int64_t{piece.CapacityBits} - kHeaderBits : piece.PayloadCapacity;
  facts.ReasonMax = static_cast<int32_t>(std::max<int64_t>(room, 0) * Parts);
  return facts;
}

TSymbolFacts TooFewCharacters(int32_t Characters, int32_t Parts, const TSymbolFacts& Prepared) {
  TSymbolFacts facts = Prepared;
  facts.Reason = rfTooFewCharacters;
  facts.ReasonItem = riParts;
  facts.ReasonValue = Characters;
  facts.ReasonMin = Parts;
  return facts;
}

// The sizes a sequence may take, in the order searched: the one the request
// fixes, or every size of the family.
std::vector<int32_t> SequenceSizes(const TSymbolRequest& Request) {
  if (Request.Version != 0) return {Request.Version};
  return SizeSearchOrder(*DescriptionOf(Request.Family));
}

// The sequence's facts: those of the symbol holding the most data bits.
TSymbolFacts SequenceFacts(const std::vector<std::unique_ptr<TQRCode>>& Symbols) {
  const TSymbolFacts* most = &Symbols.front()->Facts();
  for (const auto& s : Symbols)
    if (s->Facts().DataBits > most->DataBits) most = &s->Facts();
  return *most;
}

}  // namespace

void TEncoder::BuildSequence(const std::u16string& Content, int32_t Encoding,
                             const TErrorCorrectionLevel& ECLevel, const TSymbolRequest& Request,
                             int32_t Parts, std::vector<std::unique_ptr<TQRCode>>& Symbols,
                             TSymbolFacts* Facts) {
  Symbols.clear();
  TEncoderStages stages;
  TSymbolFacts prepared;
  TPayload whole;
  // A text longer than any sequence holds is refused before it is converted.
  if (stages.RefuseLongText(Content.size(), Encoding, ECLevel, Request, prepared) ||
      stages.RefuseRequest(ECLevel, Request, &Parts, prepared) ||
      !stages.PreparePayload(Content, Encoding, Request, whole, prepared)) {
    FEncoderError = true;
    if (Facts != nullptr) *Facts = prepared;
    return;
  }
  int32_t parity = 0;
  for (uint8_t b : whole.Bytes) parity ^= b;

  // The cut: for Parts 0 the fewest parts that fit, then the smallest
  // version for that many, then the earliest cuts.
  TPieceFit fit(stages, whole, ECLevel, Request);
  const int32_t characters = static_cast<int32_t>(fit.Characters());
  const int32_t fewest = Parts == 0 ? kFewestParts : Parts;
  int32_t parts = Parts;
  std::vector<TPayload> pieces;
  if (characters >= fewest)
    pieces =
        Cut(fit, whole, *DescriptionOf(Request.Family), ECLevel, SequenceSizes(Request), parts);
  std::vector<TSymbolPlan> plans;
  TSymbolFacts facts = prepared;
  if (pieces.empty() ||
      !PlanPieces(stages, pieces, parity, ECLevel, Request, prepared, plans, facts)) {
    FEncoderError = true;
    if (Facts != nullptr)
      *Facts = characters < std::max(fewest, parts)
                   ? TooFewCharacters(characters, std::max(fewest, parts), prepared)
                   : TooLongForParts(stages, whole, parts, ECLevel, Request, prepared);
    return;
  }

  // One version and one level for all: the largest piece's version, and
  // under Boost the strongest level every piece still fits.
  TSymbolRequest common = Request;
  common.Version = 0;
  TErrorCorrectionLevel level = ECLevel;
  for (const TSymbolPlan& plan : plans) common.Version = std::max(common.Version, plan.Version);
  common.Boost = false;
  if (Request.Boost) {
    std::vector<TSymbolPlan> atVersion;
    TSymbolFacts ignored;
    TSymbolRequest boosted = common;
    boosted.Boost = true;
    if (PlanPieces(stages, pieces, parity, ECLevel, boosted, prepared, atVersion, ignored)) {
      level = atVersion.front().Level;
      for (const TSymbolPlan& plan : atVersion)
        if (plan.Level.Ordinal() < level.Ordinal()) level = plan.Level;
    }
  }

  for (size_t p = 0; p < pieces.size(); ++p) {
    TSymbolFacts pieceFacts = prepared;
    const TSequencePlace place{static_cast<int32_t>(p), static_cast<int32_t>(pieces.size()),
                               parity};
    auto record = std::make_unique<TQRCode>();
    stages.MakeSymbol(pieces[p], stages.OpeningSegments(pieces[p], place), level, common,
                      pieceFacts, *record);
    pieceFacts.SequencePosition = place.Position + 1;
    pieceFacts.SequenceTotal = place.Total;
    pieceFacts.SequenceParity = parity;
    record->SetFacts(pieceFacts);
    Symbols.push_back(std::move(record));
  }
  if (stages.EncoderError()) FEncoderError = true;
  if (Facts != nullptr) *Facts = SequenceFacts(Symbols);
}

}  // namespace velmar
