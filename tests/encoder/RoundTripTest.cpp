// Every symbol the component makes is read back by zbar, an independent
// decoder, and must give exactly the bytes its text stands for. Each test
// prints its cases as a table: version and mask are read from the symbol
// itself (its size and its format information).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "EncoderStages.h"
#include "VelmarQRCode.h"
#include "VersionTable.h"
#include "ZbarDecode.h"

using velmar::TQRCodeEncoding;
using velmar::TVelmarQRCode;

namespace {

using Bytes = std::vector<uint8_t>;

// Input of one round trip and the bytes zbar must give back. The expected bytes are kept apart
// from the text because filtering, replacement or a byte order mark can make the two differ.
struct Case {
  std::string name;
  std::u16string text;
  TQRCodeEncoding encoding;
  Bytes expected;
  int version = 0;  // 0: not checked
};

// Each value is cut to its low eight bits, so the lists passed in must stay within 0 to 255.
Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Copies up to the terminating zero, so a literal with a zero character inside would be cut short
// there.
Bytes Utf8(const char8_t* s) {
  Bytes out;
  for (; *s; ++s) out.push_back(static_cast<uint8_t>(*s));
  return out;
}

// Bytes of a text whose code units are all below 0x100.
Bytes Latin1(const std::u16string& s) {
  Bytes out;
  // The cast keeps the low eight bits only: U+20AC would silently become AC, hence the limit on
  // the input.
  for (char16_t c : s) out.push_back(static_cast<uint8_t>(c));
  return out;
}

// Repeatable pseudo-random text: the same n and seed give the same string, so a failing case can
// be run again. Every character is ASCII, so n characters stand for n bytes.
std::u16string Printable(size_t n, uint32_t seed) {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods. A
    // top byte of 200 gives 200 % 94 = 12, hence 0x2D, '-'.
    s.push_back(static_cast<char16_t>(0x21 + (seed >> 24) % 94));  // '!' .. '~'
  }
  return s;
}

// The same generator, drawing from a given character set. The table must not be empty, since its
// length is the divisor.
std::u16string FromTable(const char* table, size_t n, uint32_t seed) {
  const std::string t(table);
  std::u16string s;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s.push_back(static_cast<char16_t>(t[(seed >> 16) % t.size()]));
  }
  return s;
}

struct Row {
  std::string name;
  int version;
  int mask;
  std::string decoded;
};

// Keeps table rows short: 14 bytes print as "14 B: ", the first 12 in hex and " ...". A symbol
// read as empty gives "0 B", which stays distinct from "nothing" for no symbol at all.
std::string Shortened(const std::optional<Bytes>& bytes) {
  if (!bytes) return "nothing";
  const size_t shown = std::min<size_t>(bytes->size(), 12);
  std::string out = std::to_string(bytes->size()) + " B";
  if (shown > 0) out += ": " + tavrik_test::Hex(Bytes(bytes->begin(), bytes->begin() + shown));
  if (shown < bytes->size()) out += " ...";
  return out;
}

void PrintTable(const char* title, const std::vector<Row>& rows) {
  std::printf("\n%s\n| case | version | mask | zbar read |\n|---|---|---|---|\n", title);
  for (const Row& r : rows) {
    // Version 0 and mask -1 mark a row without a readable value and print as a dash.
    const std::string v = r.version > 0 ? std::to_string(r.version) : "-";
    const std::string m = r.mask >= 0 ? std::to_string(r.mask) : "-";
    std::printf("| %s | %s | %s | %s |\n", r.name.c_str(), v.c_str(), m.c_str(), r.decoded.c_str());
  }
  std::fflush(stdout);
}

// The mask number the symbol's own format information carries (first
// copy, around the top-left finder), after checking it names level L.
int MaskFromSymbol(const TVelmarQRCode& code) {
  // Pairs of column and row, listed from the lowest bit of the format word to the highest. Row 6
  // and column 6 are skipped because the timing patterns run there.
  constexpr int cells[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
  // Complete 15-bit words, error correction bits included, indexed by mask number. The exact
  // comparison below therefore fails on a single wrong module.
  constexpr int levelL[8] = {0x77C4, 0x72F3, 0x7DAA, 0x789D, 0x662F, 0x6318, 0x6C41, 0x6976};
  const int q = code.QuietZone();
  int word = 0;
  // Starts at index 14 so that the module at column 0, row 8 ends up as the highest bit.
  for (int i = 14; i >= 0; --i)
    word = (word << 1) | (code.IsBlack(q + cells[i][1], q + cells[i][0]) ? 1 : 0);
  for (int mask = 0; mask < 8; ++mask)
    if (word == levelL[mask]) return mask;
  // Records a failure without leaving the test, so the symbol is still handed to zbar and its row
  // still appears in the table.
  ADD_FAILURE() << "format word " << std::hex << word << " is not a level-L word";
  return -1;
}

// Sets the component as the window does (text, option, quiet zone 4),
// renders it at `scale` pixels per module, reads it back, and checks the
// bytes and the version.
Row RunCase(const Case& c, int scale) {
  SCOPED_TRACE(c.name);
  TVelmarQRCode code;
  code.SetData(c.text);
  code.SetEncoding(c.encoding);
  code.SetQuietZone(4);
  Row row{c.name, 0, -1, ""};
  // Two quiet zones of 4 make 8 rows on their own; the smallest real symbol, 21 modules wide,
  // gives 29.
  if (code.Rows() <= 8) {
    row.decoded = "no symbol, " + std::to_string(code.Rows()) + " x " +
                  std::to_string(code.Columns()) + " light";
    ADD_FAILURE() << "no symbol";
    return row;
  }
  // A symbol is 17 + 4 * version modules wide: 29 rows less 8 for the quiet zone and 17 leave 4,
  // which is version 1.
  row.version = (code.Rows() - 8 - 17) / 4;
  row.mask = MaskFromSymbol(code);
  if (c.version > 0) {
    EXPECT_EQ(row.version, c.version);
  }
  // The margin passed is 0 because the component's rows already include the quiet zone. The lambda
  // swaps its arguments, as IsBlack takes the row first.
  const auto image =
      tavrik_test::Render(code.Rows(), 0, scale, [&](int x, int y) { return code.IsBlack(y, x); });
  const std::optional<Bytes> read = tavrik_test::DecodeSingle(image);
  row.decoded = Shortened(read);
  EXPECT_TRUE(read.has_value()) << "zbar found no symbol";
  if (read) {
    EXPECT_EQ(tavrik_test::Hex(*read), tavrik_test::Hex(c.expected));
  }
  return row;
}

// Codewords left for data once error correction is taken off. Version 1 has 26 in all and 7 for
// correction, so 19.
int DataCodewordsAtL(int version) {
  const auto v = velmar::TVersion::GetVersionForNumber(version);
  return v->GetTotalCodewords() -
         v->GetECBlocksForLevel(velmar::TErrorCorrectionLevel::L()).GetTotalECCodewords();
}

// The most characters of a mode that fit the version at level L.
int MaxCharacters(velmar::TMode mode, int version) {
  // Worked for byte mode at version 1: 152 bits of capacity, 4 + 8 of header, and 17 characters
  // make 148. An 18th would make 156.
  const int capacity = 8 * DataCodewordsAtL(version);
  const int header = 4 + velmar::CharCountBitWidth(mode, version);
  // Data bits without the header. Eight digits make two groups of three and a rest of two: 20 + 7
  // = 27.
  auto bits = [&](int n) {
    switch (mode) {
      case velmar::qmNumeric:
        return 10 * (n / 3) + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7);
      case velmar::qmAlphanumeric:
        return 11 * (n / 2) + 6 * (n % 2);
      default:
        return 8 * n;
    }
  };
  int n = 0;
  while (header + bits(n + 1) <= capacity) ++n;
  return n;
}

}  // namespace

// Covers each encoding option with texts that fit it and texts that have to be filtered or
// replaced, then lengths on both sides of a version step, then a text too long for any symbol.
TEST(RoundTrip, DecoderTable) {
  const std::u16string initial = u"QRコードにしたい文字列";
  const Bytes initialSjis = B({0x51, 0x52, 0x83, 0x52, 0x81, 0x5B, 0x83, 0x68, 0x82, 0xC9, 0x82,
                               0xB5, 0x82, 0xBD, 0x82, 0xA2, 0x95, 0xB6, 0x8E, 0x9A, 0x97, 0xF1});
  const std::u16string halfWidth = u"ｱｲｳｴｵﾞﾟ";
  const Bytes halfWidthSjis = B({0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xDE, 0xDF});
  const std::u16string latin1 = u"Grüße aus Köln: café ½ ÿ";
  const std::u16string mixed = u"Grüße 日本 😀";
  Bytes bom = B({0xEF, 0xBB, 0xBF});
  const Bytes mixedUtf8 = Utf8(u8"Grüße 日本 😀");
  bom.insert(bom.end(), mixedUtf8.begin(), mixedUtf8.end());

  std::vector<Case> cases = {
      {"empty text", u"", velmar::qrShiftJIS, {}, 1},
      {"'ABC', Shift-JIS", u"ABC", velmar::qrShiftJIS, Utf8(u8"ABC"), 1},
      {"'ABC', automatic (alphanumeric)", u"ABC", velmar::qrAuto, Utf8(u8"ABC"), 1},
      {"window's initial text", initial, velmar::qrShiftJIS, initialSjis, 2},
      {"initial text, automatic", initial, velmar::qrAuto, initialSjis, 2},
      {"half-width katakana", halfWidth, velmar::qrShiftJIS, halfWidthSjis, 1},
      {"half-width katakana, automatic", halfWidth, velmar::qrAuto, halfWidthSjis, 1},
      {"numeric, automatic", u"0123456789", velmar::qrAuto, Utf8(u8"0123456789"), 1},
      {"alphanumeric, automatic", u"HELLO WORLD $%*+-./:42", velmar::qrAuto,
       Utf8(u8"HELLO WORLD $%*+-./:42"), 1},
      {"Latin-1, automatic", latin1, velmar::qrAuto, Latin1(latin1), 2},
      {"Latin-1 option drops U+20AC", u"a€b", velmar::qrISO88591, Utf8(u8"ab"), 1},
      {"not in code page 932 (Hangul, emoji)", u"a한b😀c", velmar::qrShiftJIS, Utf8(u8"a?b?c"), 1},
      {"not in code page 932, automatic", u"a한b😀c", velmar::qrAuto, Utf8(u8"a?b?c"), 1},
      {"UTF-8 without BOM", mixed, velmar::qrUTF8NoBOM, mixedUtf8, 2},
      {"UTF-8 with BOM", mixed, velmar::qrUTF8BOM, bom, 2},
      {"numeric option filters '12a3-4'", u"12a3-4", velmar::qrNumeric, Utf8(u8"1234"), 1},
      {"alphanumeric option filters 'Hello World 42'", u"Hello World 42", velmar::qrAlphanumeric,
       Utf8(u8"H W 42"), 1},
      {"lossless, Shift-JIS reads back", initial, velmar::qrLossless, initialSjis},
      {"lossless, UTF-8 for emoji", mixed, velmar::qrLossless, mixedUtf8},
      {"lossless, UTF-8 for a look-alike", u"〜 ¥100", velmar::qrLossless, Utf8(u8"〜 ¥100")},
  };
  // Pairs of byte count and expected version, at the last length that fits and the first that does
  // not. Version 10 holds 2192 data bits: 271 bytes need 4 + 16 + 2168 = 2188, while 272 need 2196
  // and move to version 11.
  const std::pair<int, int> lengths[] = {{17, 1},   {18, 2},   {230, 9},
                                         {231, 10}, {271, 10}, {272, 11}};
  for (auto [bytes, version] : lengths) {
    const std::u16string text = Printable(static_cast<size_t>(bytes), static_cast<uint32_t>(bytes));
    cases.push_back(
        {std::to_string(bytes) + " bytes", text, velmar::qrShiftJIS, Latin1(text), version});
  }

  std::vector<Row> rows;
  for (const Case& c : cases) rows.push_back(RunCase(c, 3));

  // 2954 bytes fit no version: the quiet zone alone, nothing to read.
  TVelmarQRCode tooLong;
  tooLong.SetData(Printable(2954, 1));
  tooLong.SetEncoding(velmar::qrShiftJIS);
  tooLong.SetQuietZone(4);
  EXPECT_EQ(tooLong.Rows(), 8);
  EXPECT_EQ(tooLong.Columns(), 8);
  const auto blank = tavrik_test::Render(tooLong.Rows(), 0, 3,
                                         [&](int x, int y) { return tooLong.IsBlack(y, x); });
  // An assertion that stops at the first dark pixel, since a wrongly drawn symbol would otherwise
  // report thousands of them.
  for (uint8_t p : blank.pixels) ASSERT_EQ(p, 255);
  EXPECT_TRUE(tavrik_test::DecodeAll(blank).empty());
  rows.push_back({"2954 bytes", 0, -1,
                  "no symbol: " + std::to_string(tooLong.Rows()) + " x " +
                      std::to_string(tooLong.Columns()) + " light, zbar reads nothing"});

  PrintTable("Decoder table", rows);
}

// One text for every version, filling it to the last character: byte mode
// (Shift-JIS), numeric and alphanumeric by turns.
TEST(RoundTrip, EveryVersionFilledToCapacity) {
  std::vector<Row> rows;
  for (int version = 1; version <= 40; ++version) {
    Case c;
    const auto seed = static_cast<uint32_t>(version);
    // Rotating the mode gives every group of three successive versions all three modes, and
    // version 40 falls to byte mode.
    switch (version % 3) {
      case 1: {
        const int n = MaxCharacters(velmar::qmByte, version);
        c.text = Printable(static_cast<size_t>(n), seed);
        c.encoding = velmar::qrShiftJIS;
        c.name = std::to_string(n) + " bytes";
        break;
      }
      case 2: {
        const int n = MaxCharacters(velmar::qmAlphanumeric, version);
        c.text = FromTable("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", static_cast<size_t>(n),
                           seed);
        c.encoding = velmar::qrAuto;
        // The automatic option has to pick the compact mode here: in byte mode the same text would
        // need a larger version, and the version check in RunCase would fail.
        c.name = std::to_string(n) + " alphanumerics";
        break;
      }
      default: {
        const int n = MaxCharacters(velmar::qmNumeric, version);
        c.text = FromTable("0123456789", static_cast<size_t>(n), seed);
        c.encoding = velmar::qrAuto;
        c.name = std::to_string(n) + " digits";
        break;
      }
    }
    c.expected = Latin1(c.text);
    c.version = version;
    // Two pixels per module keep zbar quick on the large versions.
    rows.push_back(RunCase(c, 2));
  }
  // A fixed figure for the helper itself, because the loop above takes its text lengths from it.
  EXPECT_EQ(MaxCharacters(velmar::qmByte, 40), 2953);
  PrintTable("Every version", rows);
}
