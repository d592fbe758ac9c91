// Every refusal has a reason in the facts, with its numbers, and one line
// that says it: each reason reached once, by BuildSymbol or BuildSequence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FamilyReader.h"
#include "VelmarQREncoder.h"

namespace {

using velmar::TSymbolFacts;
using velmar::TSymbolRequest;

// BuildSymbol rather than BuildSequence.
constexpr int kOne = -1000;

// One row of the table: what is asked of the encoder, then what the refusal must report. The
// meaning of value, min and max depends on the reason, so a new row has to follow the rows of its
// own reason.
struct Case {
  const char* why;
  std::u16string text;
  velmar::TQRCodeEncoding option;
  char level;
  TSymbolRequest request;
  int parts;  // kOne: BuildSymbol; a sequence of so many otherwise
  velmar::TRefusal reason;
  velmar::TReasonItem item;
  // For rfTooLong: what the text needs, the height or number of symbols asked for (0 in the other
  // rows), and what fits. For rfOutOfRange: the number asked for and the two ends of the range.
  // For rfNotCarried with riLevel or riMode: the level's bits or the mode, then the version asked
  // for, 0 if none was. An rfGS1Fault row leaves value at 0, since the loop does not compare it.
  int value, min, max;
  std::string line;
};

// The defaults leave the choice to the encoder: -1 for the mask its rule picks, 0 for any height.
// A row thus names only the number it wants refused.
TSymbolRequest Asking(int version, int mask = -1, velmar::TSymbolFamily family = velmar::sfQR,
                      int height = 0) {
  TSymbolRequest r;
  r.Version = version;
  r.MaskPattern = mask;
  r.Family = family;
  r.Height = height;
  return r;
}

// Version, mask and height keep the request's own defaults, so that only the flag or the family
// can be the cause of the refusal.
TSymbolRequest With(bool eci, bool gs1, velmar::TSymbolFamily family = velmar::sfQR) {
  TSymbolRequest r;
  r.ECI = eci;
  r.GS1 = gs1;
  r.Family = family;
  return r;
}

// The symbol or sequence, its flag and its facts.
TSymbolFacts Refused(const Case& c, bool& made) {
  // A new encoder for each case, so the error flag checked at the end can only come from this
  // call.
  velmar::TEncoder encoder;
  const velmar::TErrorCorrectionLevel level = tavrik_test::LevelNamed(c.level);
  TSymbolFacts facts;
  // kOne lies far from every sequence length in the table, so even the refused lengths 1 and 17
  // still reach BuildSequence.
  if (c.parts == kOne) {
    velmar::TQRCode record;
    encoder.BuildSymbol(c.text, c.option, level, c.request, record);
    // A refused record has no matrix; its facts are still filled in and are read from the record
    // itself.
    made = record.Matrix() != nullptr;
    facts = record.Facts();
  } else {
    std::vector<std::unique_ptr<velmar::TQRCode>> symbols;
    // A refused sequence leaves no symbol whose record could be asked, so the facts come back
    // through the last argument.
    encoder.BuildSequence(c.text, c.option, level, c.request, c.parts, symbols, &facts);
    made = !symbols.empty();
  }
  // EXPECT rather than ASSERT: the function returns a value, and the caller can go on to compare
  // the facts.
  EXPECT_TRUE(encoder.EncoderError());
  return facts;
}

TEST(Refusal, EveryReasonWithItsNumbersAndWords) {
  using namespace velmar;
  // One digit more than the 35 that M4 holds at level L.
  const std::u16string digits36(36, u'7');
  // Most of the too-long rows go one character over the limit: 18 bytes where 17 fit, or 2 * 2951
  // + 1 = 5903 where two symbols hold 5902. The height 7 row counts bits instead, as qrOptimal may
  // mix modes: 120 digits make 40 groups of three at 10 bits, 400 in all, and the mode indicator
  // and count field add 10, giving 410 against 352. Height 8 lies between the reported 7 and 17
  // and is still refused, because only odd heights exist.
  const Case cases[] = {
      {"too long for version 1", std::u16string(18, u'a'), qrShiftJIS, 'L', Asking(1), kOne,
       rfTooLong, riVersion, 18, 0, 17,
       "the text is too long for a QR Code symbol of version 1: 18 bytes in Shift-JIS, and "
       "version 1 at level L holds 17"},
      {"too long for M4", digits36, qrNumeric, 'L', Asking(0, -1, sfMicroQR), kOne, rfTooLong,
       riNone, 36, 0, 35,
       "the text is too long for a Micro QR Code symbol: 36 digits, and the largest symbol (M4) at "
       "level L holds 35"},
      {"too long for height 7 in bits", std::u16string(120, u'7'), qrOptimal, 'M',
       Asking(0, -1, sfRMQR, 7), kOne, rfTooLong, riHeight, 410, 7, 352,
       "the text is too long for an rMQR symbol: its shortest encoding takes 410 bits, and the "
       "widest symbol of height 7 (R7x139) at level M holds 352 bits"},
      {"too long for two symbols", std::u16string(2 * 2951 + 1, u'a'), qrISO88591, 'L',
       TSymbolRequest(), 2, rfTooLong, riParts, 5903, 2, 5902,
       "the text is too long for 2 QR Code symbols: 5903 bytes in Latin-1, and 2 symbols of "
       "version 40 at level L hold 5902 beside their structured append headers"},
      {"version 41", u"ABC", qrShiftJIS, 'L', Asking(41), kOne, rfOutOfRange, riVersion, 41, 1, 40,
       "version 41 is not a size of QR Code: it has 1 to 40 (0 for the smallest that holds the "
       "text)"},
      {"version -3", u"ABC", qrShiftJIS, 'L', Asking(-3), kOne, rfOutOfRange, riVersion, -3, 1, 40,
       "version -3 is not a size of QR Code: it has 1 to 40 (0 for the smallest that holds the "
       "text)"},
      {"mask 9", u"ABC", qrShiftJIS, 'L', Asking(0, 9), kOne, rfOutOfRange, riMaskPattern, 9, 0, 7,
       "mask 9 is not a mask of QR Code: it has 0 to 7 (-1 for the one chosen by its rule)"},
      {"mask 4 in Micro QR", u"1", qrNumeric, 'L', Asking(0, 4, sfMicroQR), kOne, rfOutOfRange,
       riMaskPattern, 4, 0, 3,
       "mask 4 is not a mask of Micro QR: it has 0 to 3 (-1 for the one chosen by its rule)"},
      {"height 8", u"1", qrNumeric, 'M', Asking(0, -1, sfRMQR, 8), kOne, rfOutOfRange, riHeight, 8,
       7, 17, "height 8 is not a height of rMQR: it has the odd heights 7 to 17 (0 for any)"},
      {"height 19", u"1", qrNumeric, 'M', Asking(0, -1, sfRMQR, 19), kOne, rfOutOfRange, riHeight,
       19, 7, 17, "height 19 is not a height of rMQR: it has the odd heights 7 to 17 (0 for any)"},
      {"height -7", u"1", qrNumeric, 'M', Asking(0, -1, sfRMQR, -7), kOne, rfOutOfRange, riHeight,
       -7, 7, 17, "height -7 is not a height of rMQR: it has the odd heights 7 to 17 (0 for any)"},
      {"family 3", u"1", qrNumeric, 'L', Asking(0, -1, static_cast<TSymbolFamily>(3)), kOne,
       rfOutOfRange, riFamily, 3, 0, 2, "family 3 is none of the families 0 to 2"},
      {"1 part", u"abc", qrShiftJIS, 'L', TSymbolRequest(), 1, rfOutOfRange, riParts, 1, 2, 16,
       "a sequence of 1 symbols is not one structured append makes: it joins 2 to 16 (0 for the "
       "fewest)"},
      {"17 parts", u"abc", qrShiftJIS, 'L', TSymbolRequest(), 17, rfOutOfRange, riParts, 17, 2, 16,
       "a sequence of 17 symbols is not one structured append makes: it joins 2 to 16 (0 for the "
       "fewest)"},
      {"ECI in Micro QR", u"abc", qrUTF8NoBOM, 'L', With(true, false, sfMicroQR), kOne,
       rfNotCarried, riECI, 0, 0, 0, "Micro QR carries no ECI designator"},
      {"GS1 in Micro QR", u"(01)09501101530003", qrShiftJIS, 'L', With(false, true, sfMicroQR),
       kOne, rfNotCarried, riGS1, 0, 0, 0, "Micro QR carries no FNC1, so no GS1 data"},
      {"a sequence of rMQR", u"abc", qrShiftJIS, 'M', With(false, false, sfRMQR), 2, rfNotCarried,
       riStructuredAppend, 0, 0, 0, "structured append is QR Code's alone, and rMQR has none"},
      {"level L in rMQR", u"1", qrNumeric, 'L', With(false, false, sfRMQR), kOne, rfNotCarried,
       riLevel, 1, 0, 0, "rMQR has no level L"},
      {"level Q in M2", u"1", qrNumeric, 'Q', Asking(2, -1, sfMicroQR), kOne, rfNotCarried, riLevel,
       3, 2, 0, "M2 has no level Q"},
      {"letters in M1", u"A", qrAuto, 'L', Asking(1, -1, sfMicroQR), kOne, rfNotCarried, riMode,
       qmAlphanumeric, 1, 0,
       "M1 cannot hold alphanumeric characters, which encoding auto chose for the text"},
      {"lower case in M2", u"a", qrOptimal, 'L', Asking(2, -1, sfMicroQR), kOne, rfNotCarried,
       riMode, qmTerminator, 2, 0, "M2 cannot hold the text in any mode it has"},
      {"a bad check digit", u"(01)09501101530004", qrShiftJIS, 'L', With(false, true), kOne,
       rfGS1Fault, riGS1, 0, 0, 0,
       "the text is not a valid GS1 element string: " +
           velmar::DescribeGS1Error(u"(01)09501101530004")},
      {"2 characters in 3 parts", u"ab", qrShiftJIS, 'L', TSymbolRequest(), 3, rfTooFewCharacters,
       riParts, 2, 3, 0, "the text is too short for 3 symbols: each takes one character at least"},
      {"GS1 in a sequence", u"(01)09501101530003", qrShiftJIS, 'L', With(false, true), 2,
       rfGS1InSequence, riGS1, 0, 0, 0,
       "GS1 data stays in one symbol: it opens with FNC1 once, and structured append would cut "
       "it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Starts as true, so the check below passes only if Refused has set it to false.
    bool made = true;
    const TSymbolFacts facts = Refused(c, made);
    EXPECT_FALSE(made);
    EXPECT_EQ(facts.Reason, c.reason);
    EXPECT_EQ(facts.ReasonItem, c.item);
    // For a GS1 fault the value must repeat the facts' own GS1Error, so the row need not name the
    // error code.
    EXPECT_EQ(facts.ReasonValue, c.reason == rfGS1Fault ? facts.GS1Error : c.value);
    EXPECT_EQ(facts.ReasonMin, c.min);
    EXPECT_EQ(facts.ReasonMax, c.max);
    // Only a GS1 fault points into the text. In "(01)09501101530004" the bracketed identifier
    // takes indices 0 to 3 and the 14 digits 4 to 17, so 17 is the wrong check digit at the end. A
    // second GS1 fault row with another text would need its own position.
    EXPECT_EQ(facts.ReasonPosition, c.reason == rfGS1Fault ? 17 : -1);
    // The level asked for is reported for every reason, even where the family or the version was
    // what failed.
    EXPECT_EQ(facts.RequestLevelBits, tavrik_test::LevelNamed(c.level).Bits());
    // The text is passed along with the facts, and the whole sentence is compared, so any change
    // of wording in DescribeRefusal has to be made in the table too.
    EXPECT_EQ(velmar::DescribeRefusal(facts, c.text), c.line);
  }
}

// A symbol made carries no reason, also from a sequence.
TEST(Refusal, NoReasonWhereASymbolIsMade) {
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(u"hello", velmar::qrShiftJIS, velmar::TErrorCorrectionLevel::L(),
                      TSymbolRequest(), record);
  ASSERT_NE(record.Matrix(), nullptr);
  EXPECT_EQ(record.Facts().Reason, velmar::rfNone);
  EXPECT_EQ(velmar::DescribeRefusal(record.Facts(), u"hello"), "");
}

}  // namespace

namespace {

// After a sequence the facts are those of its fullest symbol, as its record
// has them: its version, mask and place, and no reason.
TEST(Refusal, SequenceFactsDescribeTheSequence) {
  std::u16string text;
  // 100 letters do not divide evenly by 3, so the three symbols cannot all carry the same number
  // of bytes and one of them is the fullest.
  for (int i = 0; i < 100; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  velmar::TEncoder encoder;
  std::vector<std::unique_ptr<velmar::TQRCode>> symbols;
  TSymbolFacts facts;
  encoder.BuildSequence(text, velmar::qrISO88591, velmar::TErrorCorrectionLevel::L(),
                        TSymbolRequest(), 3, symbols, &facts);
  // Must stop the test on failure, since front() below needs a symbol to exist.
  ASSERT_EQ(symbols.size(), 3u);
  const TSymbolFacts* fullest = &symbols.front()->Facts();
  // The strict comparison keeps the earliest of equally full symbols, and the position checked
  // below depends on that choice.
  for (const auto& s : symbols)
    if (s->Facts().DataBits > fullest->DataBits) fullest = &s->Facts();
  EXPECT_EQ(facts.Reason, velmar::rfNone);
  // Compared with the first symbol, not the fullest: the symbols of a sequence are expected to
  // share one version.
  EXPECT_EQ(facts.Version, symbols.front()->Version());
  EXPECT_EQ(facts.CapacityVersion, symbols.front()->Version());
  EXPECT_EQ(facts.MaskPattern, fullest->MaskPattern);
  EXPECT_EQ(facts.DataBits, fullest->DataBits);
  EXPECT_EQ(facts.SequencePosition, fullest->SequencePosition);
  // The number of symbols itself, not that number less one as the structured append header stores
  // it.
  EXPECT_EQ(facts.SequenceTotal, 3);
  EXPECT_EQ(facts.ECLevelBits, 1);
}

}  // namespace
