// Structured append (ISO/IEC 18004, 8): one text over 2 to 16 symbols of one
// version and level, each opening with its position, the number of symbols
// and the parity of the whole data.
#include <algorithm>
#include <cstdlib>

#include "EncoderStages.h"
#include "VersionTable.h"

namespace velmar {

namespace {

constexpr int32_t kFewestParts = 2;
constexpr int32_t kMostParts = 16;

bool IsShiftJISLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Where each character of the payload starts, and its end last: the places
// a piece may begin. A byte order mark is one unit with nothing to cut.
std::vector<size_t> CharacterStarts(const TPayload& Payload) {
  const TByteArray& bytes = Payload.Bytes;
  std::vector<size_t> starts;
  starts.reserve(bytes.size() + 1);
  const bool shiftJIS = Payload.Mode == qmTerminator || Payload.Encoding == qrShiftJIS;
  const bool utf8 =
      Payload.Mode == qmByte && (Payload.Encoding == qrUTF8NoBOM || Payload.Encoding == qrUTF8BOM);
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

// Parts consecutive pieces whose lengths differ as little as the character
// starts allow: each cut at the start nearest its share of the whole (the
// earlier of two as near), every piece at least one character. Empty when
// there are fewer characters than parts.
std::vector<TPayload> Cut(const TPayload& Whole, int32_t Parts) {
  const std::vector<size_t> starts = CharacterStarts(Whole);
  const size_t characters = starts.size() - 1;
  if (characters < static_cast<size_t>(Parts)) return {};
  const size_t total = Whole.Bytes.size();
  std::vector<size_t> cuts{0};
  size_t at = 0;  // index into starts of the last cut
  for (int32_t k = 1; k < Parts; ++k) {
    const size_t target = (total * static_cast<size_t>(k) + static_cast<size_t>(Parts) / 2) /
                          static_cast<size_t>(Parts);
    // Room for one character in each piece still to come.
    const size_t lowest = at + 1;
    const size_t highest = characters - static_cast<size_t>(Parts - k);
    size_t best = lowest;
    for (size_t j = lowest; j <= highest; ++j) {
      const auto distance = [&](size_t s) {
        return starts[s] > target ? starts[s] - target : target - starts[s];
      };
      if (distance(j) < distance(best)) best = j;
      if (starts[j] > target) break;
    }
    at = best;
    cuts.push_back(starts[at]);
  }
  cuts.push_back(total);
  std::vector<TPayload> pieces(static_cast<size_t>(Parts));
  for (size_t p = 0; p < pieces.size(); ++p) {
    pieces[p] = Whole;
    pieces[p].Bytes.assign(Whole.Bytes.begin() + static_cast<ptrdiff_t>(cuts[p]),
                           Whole.Bytes.begin() + static_cast<ptrdiff_t>(cuts[p + 1]));
  }
  return pieces;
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
  constexpr int32_t kHeaderBits = 20;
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
  if (stages.RefuseLongText(Content, Encoding, ECLevel, Request, prepared) ||
      stages.RefuseRequest(ECLevel, Request, &Parts, prepared) ||
      !stages.PreparePayload(Content, Encoding, Request, whole, prepared)) {
    FEncoderError = true;
    if (Facts != nullptr) *Facts = prepared;
    return;
  }
  int32_t parity = 0;
  for (uint8_t b : whole.Bytes) parity ^= b;

  // The pieces and their plans: for Parts 0 the fewest parts that fit.
  TSymbolFacts facts = prepared;
  std::vector<TPayload> pieces;
  std::vector<TSymbolPlan> plans;
  bool fits = false;
  const int32_t characters = static_cast<int32_t>(CharacterStarts(whole).size()) - 1;
  const int32_t fewest = Parts == 0 ? kFewestParts : Parts;
  const int32_t most = Parts == 0 ? kMostParts : Parts;
  for (int32_t n = fewest; n <= most && n <= characters && !fits; ++n) {
    pieces = Cut(whole, n);
    fits = PlanPieces(stages, pieces, parity, ECLevel, Request, prepared, plans, facts);
  }
  if (!fits) {
    FEncoderError = true;
    if (Facts != nullptr)
      *Facts = characters < fewest ? TooFewCharacters(characters, fewest, prepared)
                                   : TooLongForParts(stages, whole, std::min(most, characters),
                                                     ECLevel, Request, prepared);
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
