// Structured append cut where it is cheapest: BuildSequence against an
// exhaustive search over every cut on character boundaries.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CodePage.h"
#include "EncoderStages.h"
#include "FamilyReader.h"
#include "SymbolReader.h"
#include "VelmarQREncoder.h"

namespace {

using velmar::TSymbolRequest;

struct Best {
  int version = 0;                 // 0: no cut fits
  int largest = 0;                 // bits of the largest piece, header included
  std::vector<size_t> cuts;        // character indices, 0 and the end included
  std::vector<size_t> pieceBytes;  // payload of each piece
};

// Bits of Text as one piece of a sequence at Version, or -1 when it does
// not fit.
int PieceBits(const std::u16string& Text, velmar::TQRCodeEncoding Option, char Level, int Version,
              size_t& Bytes) {
  velmar::TEncoderStages stages;
  velmar::TPayload payload;
  velmar::TSymbolFacts facts;
  TSymbolRequest request;
  request.Version = Version;
  stages.PreparePayload(Text, Option, request, payload, facts);
  Bytes = payload.Bytes.size();
  const velmar::TSymbolPlan plan =
      stages.PlanSymbol(payload, stages.OpeningSegments(payload, {0, 2, 0}),
                        tavrik_test::LevelNamed(Level), request, facts);
  return plan.Version != 0 ? facts.DataBits : -1;
}

// Every cut of Characters into Parts pieces, the earlier cuts first: the
// smallest version all pieces fit, then the smallest largest piece, then
// the first in that order.
Best Exhaustive(const std::vector<std::u16string>& Characters, int Parts,
                velmar::TQRCodeEncoding Option, char Level) {
  Best best;
  std::vector<size_t> cuts(static_cast<size_t>(Parts) + 1);
  const size_t n = Characters.size();
  const auto visit = [&](const auto& self, int k) -> void {
    if (k == Parts) {
      cuts[static_cast<size_t>(Parts)] = n;
      for (int version = 1; version <= 40; ++version) {
        int largest = 0;
        std::vector<size_t> bytes;
        for (int p = 0; p < Parts && largest >= 0; ++p) {
          std::u16string piece;
          for (size_t c = cuts[static_cast<size_t>(p)]; c < cuts[static_cast<size_t>(p) + 1]; ++c)
            piece += Characters[c];
          size_t b = 0;
          const int bits = PieceBits(piece, Option, Level, version, b);
          largest = bits < 0 ? -1 : std::max(largest, bits);
          bytes.push_back(b);
        }
        if (largest < 0) continue;
        if (best.version == 0 || version < best.version ||
            (version == best.version && largest < best.largest))
          best = {version, largest, cuts, bytes};
        return;
      }
      return;
    }
    const size_t from = cuts[static_cast<size_t>(k) - 1] + 1;
    for (size_t c = from; c + static_cast<size_t>(Parts - k) <= n; ++c) {
      cuts[static_cast<size_t>(k)] = c;
      self(self, k + 1);
    }
  };
  cuts[0] = 0;
  visit(visit, 1);
  return best;
}

TEST(SequenceCut, SmallestVersionThenEvenestThenEarliestAsExhaustiveSearchFinds) {
  const std::vector<std::u16string> alphabet = {u"1", u"2",  u"7",  u"A",  u"Z", u"-", u"a",
                                                u"q", u"点", u"日", u"本", u"é", u"あ"};
  std::mt19937 random(20240611);
  struct Option {
    velmar::TQRCodeEncoding option;
    char level;
  };
  const Option options[] = {{velmar::qrOptimal, 'H'},
                            {velmar::qrOptimal, 'Q'},
                            {velmar::qrUTF8NoBOM, 'H'},
                            {velmar::qrShiftJIS, 'M'}};
  int compared = 0;
  for (int round = 0; round < 12; ++round) {
    const Option& o = options[round % std::size(options)];
    std::vector<std::u16string> characters;
    const size_t length = 14 + random() % 20;
    // Runs of one kind, so that the cut decides how the segments fall.
    while (characters.size() < length) {
      const std::u16string& c = alphabet[random() % alphabet.size()];
      for (size_t run = 1 + random() % 8; run > 0 && characters.size() < length; --run)
        characters.push_back(c);
    }
    std::u16string text;
    for (const std::u16string& c : characters) text += c;
    for (int parts : {2, 3}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << parts << " parts");
      const Best best = Exhaustive(characters, parts, o.option, o.level);
      ASSERT_NE(best.version, 0);
      velmar::TEncoder encoder;
      std::vector<std::unique_ptr<velmar::TQRCode>> symbols;
      encoder.BuildSequence(text, o.option, tavrik_test::LevelNamed(o.level), TSymbolRequest(),
                            parts, symbols);
      ASSERT_EQ(symbols.size(), static_cast<size_t>(parts));
      int largest = 0;
      for (size_t p = 0; p < symbols.size(); ++p) {
        EXPECT_EQ(symbols[p]->Version(), best.version);
        EXPECT_EQ(static_cast<size_t>(symbols[p]->Facts().PayloadSize), best.pieceBytes[p])
            << "piece " << p;
        largest = std::max(largest, symbols[p]->Facts().DataBits);
      }
      EXPECT_EQ(largest, best.largest);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 24);
}

// 35 digits and 9 kanji in version 1: cut between them, two symbols of 151
// and 149 bits; an even cut of the bytes needs three.
TEST(SequenceCut, TheCutBetweenDigitsAndKanji) {
  const std::u16string text = std::u16string(35, u'5') + u"日本語の漢字です。";
  TSymbolRequest v1;
  v1.Version = 1;
  for (int parts : {2, 0}) {
    SCOPED_TRACE(parts);
    velmar::TEncoder encoder;
    std::vector<std::unique_ptr<velmar::TQRCode>> symbols;
    encoder.BuildSequence(text, velmar::qrOptimal, velmar::TErrorCorrectionLevel::L(), v1, parts,
                          symbols);
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0]->Facts().DataBits, 151);
    EXPECT_EQ(symbols[1]->Facts().DataBits, 149);
  }
}

}  // namespace

// Lossless picks one character set for the whole text, and its pieces are
// cut where UTF-8 characters end: each piece alone is whole characters.
TEST(SequenceCut, LosslessSequenceIsOneCharacterSetCutBetweenCharacters) {
  const std::u16string text = u"1234567890😀日本語のテキスト, Café ✓ 1234567890";
  int32_t replaced = 0;
  const velmar::TByteArray utf8 = velmar::UTF8Bytes(text, replaced);
  for (int parts : {2, 3, 5}) {
    SCOPED_TRACE(parts);
    velmar::TEncoder encoder;
    std::vector<std::unique_ptr<velmar::TQRCode>> symbols;
    encoder.BuildSequence(text, velmar::qrLossless, tavrik_test::LevelNamed('H'), TSymbolRequest(),
                          parts, symbols);
    ASSERT_EQ(symbols.size(), static_cast<size_t>(parts));
    std::vector<uint8_t> joined;
    for (const auto& symbol : symbols) {
      const velmar::TByteMatrix& m = *symbol->Matrix();
      std::vector<uint8_t> dark;
      for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) dark.push_back(m.Get(x, y) == 1);
      const tavrik_test::ReadSymbol read = tavrik_test::ReadQrSymbol(m.Width(), dark);
      ASSERT_EQ(read.error, "");
      ASSERT_FALSE(read.bytes.empty());
      EXPECT_NE(read.bytes.front() & 0xC0, 0x80) << "a piece starts inside a character";
      for (const auto& segment : read.segments) EXPECT_NE(segment.mode, 8) << "a Kanji segment";
      joined.insert(joined.end(), read.bytes.begin(), read.bytes.end());
    }
    EXPECT_EQ(joined, utf8);
  }
}
