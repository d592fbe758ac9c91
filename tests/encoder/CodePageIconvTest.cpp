// The library's code page 932 table against glibc's iconv ("CP932"), the
// converter it was generated from: every BMP code point and every character
// beyond it, unpaired surrogates in every position, and the way back (each
// code the converter reads gives back a code that reads as the same
// character, the one the duplicate rule picks).
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "CodewordTestUtil.h"
#include "VelmarQRCode.h"

using namespace velmar;
using codeword_test::Hex;

namespace {

class Iconv {
 public:
  Iconv(const char* To, const char* From) : FCd(iconv_open(To, From)) {}
  ~Iconv() {
    if (Ok()) iconv_close(FCd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool Ok() const { return FCd != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted, or nothing when the converter stops at an
  // invalid or incomplete sequence.
  std::optional<std::string> Convert(const std::string& In) const {
    iconv(FCd, nullptr, nullptr, nullptr, nullptr);
    std::string out(In.size() * 4 + 8, '\0');
    std::string in = In;
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(FCd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
      return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t FCd;
};

std::string Utf16LE(const std::u16string& Text) {
  std::string out;
  for (char16_t c : Text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// What converting one character (one code unit or one pair) with iconv
// gives: its form, or '?' when the converter has none. glibc drops the tag
// characters (U+E0000 to U+E007F) without an error; they have no form either.
std::vector<uint8_t> IconvShiftJIS(const Iconv& Conv, const std::u16string& Character) {
  const auto out = Conv.Convert(Utf16LE(Character));
  if (!out || out->empty()) return {'?'};
  return Bytes(*out);
}

class CodePageIconv : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToCP932.Ok() || !FromCP932.Ok()) GTEST_SKIP() << "this system's iconv has no CP932";
  }
  Iconv ToCP932{"CP932", "UTF-16LE"};
  Iconv FromCP932{"UTF-16LE", "CP932"};
};

}  // namespace

// Each of the 65536 code units alone, surrogates included (alone they are
// unpaired), converts as iconv converts it.
TEST_F(CodePageIconv, EveryBmpCodePointAsIconvGivesIt) {
  int32_t differences = 0;
  int32_t withForm = 0;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const std::u16string text(1, static_cast<char16_t>(u));
    int32_t replaced = -1;
    const std::vector<uint8_t> ours = ToShiftJIS(text, &replaced);
    const std::vector<uint8_t> theirs = IconvShiftJIS(ToCP932, text);
    const bool none = theirs == std::vector<uint8_t>{'?'} && u != '?';
    withForm += none ? 0 : 1;
    if (ours != theirs || replaced != (none ? 1 : 0)) {
      if (++differences <= 10)
        ADD_FAILURE() << "U+" << std::hex << u << ": table " << Hex(ours) << ", iconv "
                      << Hex(theirs) << ", replaced " << replaced;
    }
  }
  EXPECT_EQ(differences, 0);
  // ASCII, the half-width katakana, JIS X 0208, the NEC and IBM extensions
  // and the user-defined area: the table is neither empty nor everything.
  EXPECT_EQ(withForm, 9406);
}

// Every character beyond the BMP, as a surrogate pair: iconv has no form for
// any, and each is one '?'.
TEST_F(CodePageIconv, EveryCharacterBeyondTheBmpIsOneReplacement) {
  int32_t differences = 0;
  for (uint32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) {
    const std::u16string pair{static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                              static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    int32_t replaced = -1;
    const std::vector<uint8_t> ours = ToShiftJIS(pair, &replaced);
    const std::vector<uint8_t> theirs = IconvShiftJIS(ToCP932, pair);
    if (ours != theirs || replaced != 1) {
      if (++differences <= 10)
        ADD_FAILURE() << "U+" << std::hex << cp << ": table " << Hex(ours) << ", iconv "
                      << Hex(theirs);
    }
  }
  EXPECT_EQ(differences, 0);
}

// Whole texts: the characters one after another, with unpaired surrogates at
// the start, in the middle and at the end, give what iconv gives character
// by character; nothing carries from one character to the next.
TEST_F(CodePageIconv, SurrogatesInEveryPositionAsIconvGivesThem) {
  const char16_t high = 0xD83D, low = 0xDE00;
  const std::u16string cases[] = {
      {high},
      {low},
      {high, high},
      {low, high},
      {low, low},
      {high, u'a'},
      {u'a', high},
      {u'日', low, u'本'},
      {high, high, low},
      {high, low, low},
      {low, high, low, high},
      {0xDBFF, 0xDFFF, 0xD800},
      {0xDB40, 0xDC01, u'x', 0xDB40},
  };
  for (const std::u16string& text : cases) {
    std::vector<uint8_t> theirs;
    for (size_t i = 0; i < text.size();) {
      const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
                        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      const std::vector<uint8_t> one = IconvShiftJIS(ToCP932, text.substr(i, pair ? 2 : 1));
      theirs.insert(theirs.end(), one.begin(), one.end());
      i += pair ? 2 : 1;
    }
    EXPECT_EQ(Hex(ToShiftJIS(text)), Hex(theirs)) << Hex(Bytes(Utf16LE(text)));
  }

  // Every BMP character that has a form, in one text, as iconv converts the
  // whole text at once.
  std::u16string all;
  for (uint32_t u = 1; u < 0x10000; ++u) {
    const std::u16string c(1, static_cast<char16_t>(u));
    if (ToShiftJIS(c) != std::vector<uint8_t>{'?'}) all += c;
  }
  const auto whole = ToCP932.Convert(Utf16LE(all));
  ASSERT_TRUE(whole.has_value());
  const std::vector<uint8_t> ours = ToShiftJIS(all);
  const std::vector<uint8_t> theirs = Bytes(*whole);
  const auto [at, _] = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  EXPECT_TRUE(ours == theirs) << "first difference at byte " << (at - ours.begin()) << " of "
                              << ours.size() << " (iconv " << theirs.size() << ")";
}

// The way back: every code iconv reads as one BMP character (all single
// bytes, every lead byte with every trail byte) gives back, through the
// table, a code that reads as the same character. Where several codes read
// as one character (NEC row 13, the NEC-selected IBM extensions in lead
// bytes ED and EE, the IBM extensions in FA to FC) the table holds the lowest
// code outside ED and EE.
TEST_F(CodePageIconv, EveryCodeReadsBackAsTheSameCharacterUnderTheDuplicateRule) {
  std::map<char16_t, std::vector<std::string>> codesOf;  // in ascending order
  auto read = [&](const std::string& code) {
    const auto out = FromCP932.Convert(code);
    if (out && out->size() == 2)
      codesOf[static_cast<char16_t>(static_cast<uint8_t>((*out)[0]) |
                                    (static_cast<uint8_t>((*out)[1]) << 8))]
          .push_back(code);
  };
  for (int b = 0; b < 0x100; ++b) read(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      read(std::string{static_cast<char>(lead), static_cast<char>(trail)});
  ASSERT_GT(codesOf.size(), 9000u);

  int32_t differences = 0;
  int32_t duplicates = 0;
  for (const auto& [character, codes] : codesOf) {
    std::string expected = codes.front();
    for (const std::string& code : codes) {
      const auto lead = static_cast<uint8_t>(code[0]);
      if (code.size() == 1 || (lead != 0xED && lead != 0xEE)) {
        expected = code;
        break;
      }
    }
    duplicates += codes.size() > 1 ? 1 : 0;
    const std::vector<uint8_t> ours = ToShiftJIS(std::u16string(1, character));
    if (ours != Bytes(expected)) {
      if (++differences <= 10)
        ADD_FAILURE() << "U+" << std::hex << static_cast<int>(character) << ": table " << Hex(ours)
                      << ", expected " << Hex(Bytes(expected));
    }
  }
  EXPECT_EQ(differences, 0);
  // The duplicates are really there to choose among.
  EXPECT_GT(duplicates, 300);
}

// A character survives Shift-JIS exactly when iconv takes it to code page
// 932 and back to itself; surrogates never do.
TEST_F(CodePageIconv, ShiftJISKeepsWhatReadsBackAsItself) {
  int32_t lookAlikes = 0;
  for (uint32_t u = 0x80; u < 0x10000; ++u) {
    const std::u16string character(1, static_cast<char16_t>(u));
    const auto form = ToCP932.Convert(Utf16LE(character));
    const bool back =
        form && !form->empty() && FromCP932.Convert(*form) == std::optional(Utf16LE(character));
    lookAlikes += form && !form->empty() && !back ? 1 : 0;
    ASSERT_EQ(ShiftJISKeeps(character), back) << "U+" << std::hex << u;
    ASSERT_EQ(ShiftJISKeeps(u"abc" + character + u"漢字"), back) << "U+" << std::hex << u;
  }
  EXPECT_GT(lookAlikes, 0);
  EXPECT_FALSE(ShiftJISKeeps(u"\xD83D\xDE00"));  // a pair
  EXPECT_TRUE(ShiftJISKeeps(u""));
}
