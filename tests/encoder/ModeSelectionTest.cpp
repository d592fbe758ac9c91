/*
 * Checks how text is matched to an encoding mode, and what survives that match. SelectMode takes
 * the text and an option that it may rewrite; the resulting mode and option then go to
 * RestrictTextToMode, which returns the characters that pair can carry. The auto cases run both
 * calls in that order, while the other tests pin each call separately with hand-picked arguments.
 * The last test compares AlphanumericValue with a table position for each 16-bit code unit.
 */
#include <gtest/gtest.h>

#include <string>

#include "EncoderStages.h"
#include "VelmarQREncoder.h"

using namespace velmar;

namespace {

// Here option is the value SelectMode must leave behind when it was given qrAuto, not an input to
// the call.
struct AutoCase {
  const char* name;
  std::u16string text;
  TMode mode;
  TQRCodeEncoding option;
};

}  // namespace

TEST(ModeSelection, AutoPicksTheNarrowestModeAndCharacterSet) {
  const AutoCase cases[] = {
      {"empty", u"", qmByte, qrShiftJIS},
      {"digits", u"0123", qmNumeric, qrAuto},
      {"one digit", u"7", qmNumeric, qrAuto},
      {"upper case and space", u"HELLO WORLD", qmAlphanumeric, qrAuto},
      {"alphanumeric symbols", u"AC-42", qmAlphanumeric, qrAuto},
      {"every alphanumeric symbol", u" $%*+-./:", qmAlphanumeric, qrAuto},
      {"lower case", u"Hello", qmByte, qrISO88591},
      {"digits then lower case", u"12a", qmByte, qrISO88591},
      {"u with diaeresis", u"gr\u00FCn", qmByte, qrISO88591},
      {"last Latin-1 code unit", u"\u00FF", qmByte, qrISO88591},
      {"first code unit beyond Latin-1", u"A\u0100", qmByte, qrShiftJIS},
      {"Japanese", u"QRコード", qmByte, qrShiftJIS},
      {"euro sign", u"5\u20AC", qmByte, qrShiftJIS},
      {"surrogate pair", u"A\U0001F600", qmByte, qrShiftJIS},
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so the error state checked at the end comes from this case's
    // calls alone.
    TEncoderStages encoder;
    TQRCodeEncoding option = qrAuto;
    EXPECT_EQ(encoder.SelectMode(c.text, option), c.mode);
    EXPECT_EQ(option, c.option);
    // Whatever auto chose, its filter keeps the whole text.
    EXPECT_EQ(encoder.RestrictTextToMode(c.text, c.mode, option), c.text);
    EXPECT_FALSE(encoder.EncoderError());
  }
}

// A named option fixes the mode without looking at the text.
TEST(ModeSelection, NamedOptionsFixTheModeAndStayUnchanged) {
  const std::pair<TQRCodeEncoding, TMode> cases[] = {
      {qrNumeric, qmNumeric}, {qrAlphanumeric, qmAlphanumeric},
      {qrISO88591, qmByte},   {qrUTF8NoBOM, qmByte},
      {qrUTF8BOM, qmByte},    {qrShiftJIS, qmByte},
  };
  for (const auto& [named, mode] : cases) {
    // Includes texts the option cannot carry, such as "abc" under qrNumeric, and the empty text,
    // which must not fall back to byte mode here.
    for (const std::u16string& text : {std::u16string(u"abc"), std::u16string(u"123"),
                                       std::u16string(u"日本"), std::u16string()}) {
      SCOPED_TRACE(static_cast<int>(named));
      TEncoderStages encoder;
      TQRCodeEncoding option = named;
      EXPECT_EQ(encoder.SelectMode(text, option), mode);
      EXPECT_EQ(option, named);
    }
  }
}

TEST(ModeSelection, FilterKeepsOnlyWhatTheModeAndOptionCarry) {
  const std::u16string unpaired(1, static_cast<char16_t>(0xD800));
  struct Case {
    const char* name;
    std::u16string text;
    TMode mode;
    TQRCodeEncoding option;
    std::u16string kept;
  };
  // Filtering goes by code unit: U+1F600 is the pair D83D DE00, both above U+00FF, so Latin-1
  // turns "x\U0001F600y" into "xy".
  const Case cases[] = {
      {"numeric drops non-digits", u"12a3-4", qmNumeric, qrNumeric, u"1234"},
      {"numeric with no digit", u"abc", qmNumeric, qrNumeric, u""},
      {"numeric drops full-width digits", u"1\uFF12", qmNumeric, qrNumeric, u"1"},
      {"alphanumeric drops lower case", u"ab12", qmAlphanumeric, qrAlphanumeric, u"12"},
      {"alphanumeric keeps zero", u"A0B", qmAlphanumeric, qrAlphanumeric, u"A0B"},
      {"alphanumeric drops punctuation outside the set", u"A_B!C?", qmAlphanumeric, qrAlphanumeric,
       u"ABC"},
      {"Latin-1 drops beyond U+00FF", u"a\u20ACb\u00FF", qmByte, qrISO88591, u"ab\u00FF"},
      {"Latin-1 drops both halves of a pair", u"x\U0001F600y", qmByte, qrISO88591, u"xy"},
      {"Shift-JIS keeps everything", u"a\U0001F600\uAC00" + unpaired, qmByte, qrShiftJIS,
       u"a\U0001F600\uAC00" + unpaired},
      {"UTF-8 keeps everything", u"\U0001F600" + unpaired, qmByte, qrUTF8NoBOM,
       u"\U0001F600" + unpaired},
      {"UTF-8 with BOM keeps everything", u"\u00E9\u20AC", qmByte, qrUTF8BOM, u"\u00E9\u20AC"},
      {"byte mode without a character set", u"abc", qmByte, qrAuto, u""},
      {"byte mode with a non-byte option", u"123", qmByte, qrNumeric, u""},
      {"kanji mode carries nothing", u"日本", qmKanji, qrShiftJIS, u""},
      {"terminator mode carries nothing", u"123", qmTerminator, qrAuto, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEncoderStages encoder;
    EXPECT_EQ(encoder.RestrictTextToMode(c.text, c.mode, c.option), c.kept);
    // Dropping characters is not an error, even when nothing is left.
    EXPECT_FALSE(encoder.EncoderError());
  }
}

// The ISO/IEC 18004 alphanumeric table, checked over every code unit.
TEST(ModeSelection, AlphanumericValuesFollowTheStandardTable) {
  const std::u16string charset = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const auto c = static_cast<char16_t>(unit);
    const size_t pos = charset.find(c);
    // The position in charset is the expected value: '0' gives 0, 'A' 10, the space 36 and ':' 44;
    // a unit not in the string gives -1.
    const int32_t expected = pos == std::u16string::npos ? -1 : static_cast<int32_t>(pos);
    ASSERT_EQ(TEncoderStages::AlphanumericValue(c), expected) << "code unit " << unit;
  }
}
