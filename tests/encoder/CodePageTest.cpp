/*
 * Checks the conversions from UTF-16 to Shift-JIS and UTF-8, and from UTF-8 back, against bytes
 * written out by hand, so no system converter is needed. Most tests run a table of cases, each
 * pairing a text with the hex dump of its expected bytes. Both outward conversions turn an
 * unpaired surrogate into one replacement and carry on with the next character: '?' in Shift-JIS,
 * U+FFFD in UTF-8. The Shift-JIS conversion also reports how many characters it replaced.
 */
#include <gtest/gtest.h>

#include <string>

#include "CodewordTestUtil.h"
#include "VelmarQRCode.h"

using namespace velmar;
using codeword_test::Hex;

namespace {

const char16_t kHigh = 0xD83D;  // first half of U+1F600
const char16_t kLow = 0xDE00;   // second half of U+1F600

struct Case {
  const char* name;
  std::u16string text;
  // Upper-case bytes with one space between them, as Hex prints them; the count of replacements
  // below relies on this spacing.
  const char* hex;
};

}  // namespace

// The window's initial text, as a Shift-JIS reader must receive it.
TEST(CodePage, InitialWindowTextInShiftJIS) {
  // Two ASCII bytes and ten characters of two bytes each, 22 in all. The byte 52 occurs both as
  // 'R' and as the second byte of a katakana.
  EXPECT_EQ(Hex(ToShiftJIS(u"QRコードにしたい文字列")),
            "51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1");
}

// Code page 932 with its vendor extensions and look-alikes; one '?' per
// character it lacks, and the rest of the text goes on.
TEST(CodePage, ShiftJISExtensionsLookAlikesAndReplacements) {
  // Different characters may share a code: the wave dash and the full-width tilde both become 81
  // 60. A surrogate pair counts as one character and gives one 3F, a reversed pair gives two.
  const Case cases[] = {
      {"hiragana", u"\u3042", "82 A0"},
      {"half-width katakana", u"\uFF71", "B1"},
      {"NEC circled digit", u"\u2460", "87 40"},
      {"IBM small roman numeral", u"\u2170", "FA 40"},
      {"IBM kanji", u"\u9AD9", "FB FC"},
      {"yen sign", u"\u00A5", "5C"},
      {"wave dash", u"\u301C", "81 60"},
      {"full-width tilde", u"\uFF5E", "81 60"},
      {"minus sign", u"\u2212", "81 7C"},
      {"emoji between kanji", u"日\U0001F600本", "93 FA 3F 96 7B"},
      {"emoji at the start", u"\U0001F600日", "3F 93 FA"},
      {"two emoji", u"\U0001F600\U0001F600", "3F 3F"},
      {"hangul", u"a\uAC00b", "61 3F 62"},
      {"unpaired high surrogate", std::u16string{u'日', kHigh, u'b'}, "93 FA 3F 62"},
      {"unpaired high surrogate at the end", std::u16string{u'日', kHigh}, "93 FA 3F"},
      {"unpaired low surrogate", std::u16string{u'日', kLow, u'b'}, "93 FA 3F 62"},
      {"reversed pair", std::u16string{u'日', kLow, kHigh}, "93 FA 3F 3F"},
      {"mixed", u"日\U0001F600本\uAC00語", "93 FA 3F 96 7B 3F 8C EA"},
      // The platform's converter would drop these without a trace.
      {"language tag characters", u"a\U000E0001\U000E007Fb", "61 3F 3F 62"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at an impossible count, so the converter must also write 0 when it replaces nothing.
    int32_t replaced = -1;
    EXPECT_EQ(Hex(ToShiftJIS(c.text, &replaced)), c.hex);
    // No Shift-JIS byte of a character is 3F, so each 3F is one replacement.
    const std::string hex = c.hex;
    int32_t marks = 0;
    // Each byte takes three characters of the dump, so bytes start at multiples of 3: in "93 FA 3F
    // 96 7B" the mark is at 6. A case with a real '?' in its text would spoil this count.
    for (size_t at = hex.find("3F"); at != std::string::npos; at = hex.find("3F", at + 2))
      marks += (at % 3 == 0) ? 1 : 0;
    EXPECT_EQ(replaced, marks);
  }
}

TEST(CodePage, ShiftJISKeepsAsciiAsIs) {
  std::u16string ascii;
  std::vector<uint8_t> expected;
  // Starts at 0, so a NUL inside the text must be converted like any other character and not end
  // it.
  for (char16_t c = 0; c < 0x80; ++c) {
    ascii += c;
    expected.push_back(static_cast<uint8_t>(c));
  }
  EXPECT_EQ(ToShiftJIS(ascii), expected);
  // The same bytes when the text also needs the table.
  std::vector<uint8_t> withKana = expected;
  withKana.push_back(0x82);
  withKana.push_back(0xA0);
  EXPECT_EQ(ToShiftJIS(ascii + u"\u3042"), withKana);
  EXPECT_TRUE(ToShiftJIS(u"").empty());
}

// A long text with replacements scattered through it loses nothing.
TEST(CodePage, ShiftJISConvertsLongTextCompletely) {
  // Four kinds of character take turns, 375 times each: two bytes, a replaced pair, one byte from
  // the table, and ASCII. The output is 375 * (2 + 1 + 1 + 1) = 1875 bytes.
  std::u16string text;
  std::vector<uint8_t> expected;
  for (int i = 0; i < 1500; ++i) {
    switch (i % 4) {
      case 0:
        text += u"\u3042";
        expected.insert(expected.end(), {0x82, 0xA0});
        break;
      case 1:
        text += u"\U0001F600";
        expected.push_back('?');
        break;
      case 2:
        text += u"\uFF71";
        expected.push_back(0xB1);
        break;
      default:
        // The letter changes with i, so a lost or repeated stretch would not go unnoticed.
        text += static_cast<char16_t>(u'A' + i % 26);
        expected.push_back(static_cast<uint8_t>('A' + i % 26));
        break;
    }
  }
  EXPECT_EQ(ToShiftJIS(text), expected);
}

TEST(CodePage, UTF8OfEveryLengthAndOfSurrogates) {
  // The cases sit on both sides of each change of length: 7F and 80, 7FF and 800, FFFF and 10000.
  // In two highs then a low, the first high stands alone and is replaced, and the second still
  // pairs with the low.
  const Case cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"A", "41"},
      {"last one-byte", u"\u007F", "7F"},
      {"first two-byte", u"\u0080", "C2 80"},
      {"e acute", u"\u00E9", "C3 A9"},
      {"last two-byte", u"\u07FF", "DF BF"},
      {"first three-byte", u"\u0800", "E0 A0 80"},
      {"euro sign", u"\u20AC", "E2 82 AC"},
      {"katakana", u"コ", "E3 82 B3"},
      {"last BMP", u"\uFFFF", "EF BF BF"},
      {"surrogate pair", u"\U0001F600", "F0 9F 98 80"},
      {"first supplementary", u"\U00010000", "F0 90 80 80"},
      {"last code point", u"\U0010FFFF", "F4 8F BF BF"},
      {"unpaired high", std::u16string{u'a', kHigh, u'b'}, "61 EF BF BD 62"},
      {"unpaired high at the end", std::u16string{kHigh}, "EF BF BD"},
      {"unpaired low", std::u16string{kLow, u'b'}, "EF BF BD 62"},
      {"two highs then a low", std::u16string{kHigh, kHigh, kLow}, "EF BF BD F0 9F 98 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(ToUTF8(c.text)), c.hex);
  }
}

TEST(CodePage, FromUTF8ReversesToUTF8AndReplacesInvalidInput) {
  // Holds characters of one, two, three and four bytes, the last two of which come back as
  // surrogate pairs.
  const std::u16string text = u"A\u00E9\u20ACコ\U0001F600\U0010FFFF";
  const std::vector<uint8_t> bytes = ToUTF8(text);
  EXPECT_EQ(FromUTF8(std::string(bytes.begin(), bytes.end())), text);

  // The literal is split because a hex escape takes every hex digit after it, and 'b' is one.
  EXPECT_EQ(FromUTF8("a\xFF"
                     "b"),
            u"a\uFFFDb");
  // The three bytes of an encoded surrogate give one replacement together, while the overlong form
  // gives one for each of its two bytes.
  EXPECT_EQ(FromUTF8("\xED\xA0\x80"), u"\uFFFD");    // encoded surrogate
  EXPECT_EQ(FromUTF8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
}
