// tavrik-encode's symbol options: a fixed version and mask, boost, ECI, GS1,
// structured append, and the Micro QR and rMQR families. Every QR Code
// picture is read back by zbar and by a reader of our own (version, level,
// mask, segments, sequence header, FNC1); zbar reads neither Micro QR nor
// rMQR, so those pictures are held module for module to the library's
// matrix for the same request and read by the family reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "FamilyReader.h"
#include "SymbolReader.h"
#include "VelmarQRCode.h"
#include "ZbarDecode.h"

namespace {

using tavrik_cli_test::DecodedText;
using tavrik_cli_test::Picture;
using tavrik_cli_test::ReadPng;
using tavrik_cli_test::RunResult;
using tavrik_cli_test::Shown;
using tavrik_cli_test::WriteFile;
namespace fs = tavrik_cli_test::fs;

class Symbols : public tavrik_cli_test::CliFixture {
 protected:
  // The QR Code symbol in a PNG written at --scale 2 with the default quiet
  // zone of 4, as our reader reads it.
  tavrik_test::ReadSymbol ReadQr(const std::string& Name) {
    tavrik_test::ReadSymbol unread;
    const auto png = ReadPng(dir / Name);
    const auto m = png ? tavrik_cli_test::SampleModules(*png, 2, 4) : tavrik_cli_test::Modules{};
    if (m.width > 0 && m.width == m.height) return tavrik_test::ReadQrSymbol(m.width, m.dark);
    unread.error = "no square symbol in a quiet zone of 4";
    return unread;
  }
};

std::string Repeated(const std::string& Unit, int Count) {
  std::string text;
  for (int i = 0; i < Count; ++i) text += Unit;
  return text;
}

std::vector<uint8_t> Bytes(const std::string& Text) { return {Text.begin(), Text.end()}; }

// Format bits of the levels: L 1, M 0, Q 3, H 2.
constexpr int kL = 1, kM = 0, kH = 2;

TEST_F(Symbols, VersionMaskBoostEciAndGs1ReadBack) {
  struct Case {
    std::vector<std::string> options;
    std::string text;
    int version;
    int levelBits;
    int mask;  // -1: the encoder's choice
    int eci;   // the designator the symbol opens with, 0 for none
    bool gs1;
    std::string data;  // as our reader reads the data (ECI and FNC1 aside)
    std::string zbar;  // as zbar reads it: ECI text in UTF-8, GS1's separator as 1D
  };
  const std::string gs1 = "(01)09501101530003(17)250101(10)ABC";
  const Case cases[] = {
      {{"--symversion", "10"}, "hello", 10, kL, -1, 0, false, "hello", "hello"},
      {{"--symversion", "40", "--level", "M"}, "hello", 40, kM, -1, 0, false, "hello", "hello"},
      // Version 1 at level H holds 7 bytes exactly.
      {{"--symversion", "1", "--level", "h"}, "1234567", 1, kH, -1, 0, false, "1234567", "1234567"},
      {{"--mask", "0"}, "hello", 1, kL, 0, 0, false, "hello", "hello"},
      {{"--mask", "7", "--symversion", "3"}, "hello", 3, kL, 7, 0, false, "hello", "hello"},
      // Five bytes fill version 1 at L to a third; H still holds them.
      {{"--boost"}, "hello", 1, kH, -1, 0, false, "hello", "hello"},
      {{"--boost", "--level", "M", "--symversion", "5"},
       "hello",
       5,
       kH,
       -1,
       0,
       false,
       "hello",
       "hello"},
      // 17 bytes fill version 1 at L: nothing to raise.
      {{"--boost"}, Repeated("a", 17), 1, kL, -1, 0, false, Repeated("a", 17), Repeated("a", 17)},
      {{"--eci", "--encoding", "utf-8"}, "Grüße €", 1, kL, -1, 26, false, "Grüße €", "Grüße €"},
      {{"--eci"}, "日本語", 1, kL, -1, 20, false, "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
      {{"--eci", "--encoding", "optimal"},
       "日本語",
       1,
       kL,
       -1,
       20,
       false,
       "\x93\xFA\x96\x7B\x8C\xEA",
       "日本語"},
      // auto: the designator of the character set it chooses, none for digits.
      {{"--eci", "--encoding", "auto"},
       "Grüße",
       1,
       kL,
       -1,
       3,
       false,
       "Gr\xFC\xDF"
       "e",
       "Grüße"},
      {{"--eci", "--encoding", "auto"}, "12345", 1, kL, -1, 0, false, "12345", "12345"},
      {{"--gs1"},
       gs1,
       1,
       kL,
       -1,
       0,
       true,
       "01095011015300031725010110ABC",
       "01095011015300031725010110ABC"},
      // A variable-length field before another ends with the separator.
      {{"--gs1", "--symversion", "4"},
       "(10)ABC(01)09501101530003",
       4,
       kL,
       -1,
       0,
       true,
       "10ABC\x1D"
       "0109501101530003",
       "10ABC\x1D"
       "0109501101530003"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "s.png", "--scale", "2", "--", c.text});
    SCOPED_TRACE(Shown(args));
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const tavrik_test::ReadSymbol read = ReadQr("s.png");
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.version, c.version);
    EXPECT_EQ(read.levelBits, c.levelBits);
    if (c.mask >= 0) {
      EXPECT_EQ(read.mask, c.mask);
    }
    ASSERT_FALSE(read.segments.empty());
    EXPECT_EQ(read.segments.front().mode == 7 ? read.segments.front().count : 0, c.eci);
    EXPECT_EQ(read.fnc1First, c.gs1);
    EXPECT_EQ(read.bytes, Bytes(c.data));
    EXPECT_EQ(DecodedText(dir / "s.png"), c.zbar);
  }
}

// Every piece in its own file, named by its place; each carries the header
// and a slice of the data, all of one version and level, and zbar, shown
// the files side by side, joins them into the whole text.
TEST_F(Symbols, PartsWriteOneFileEachThatZbarJoins) {
  std::string kanji;
  for (int i = 0; i < 2000; ++i) kanji += i % 2 == 0 ? "漢" : "字";
  struct Case {
    std::vector<std::string> options;
    std::string text;
    std::string whole;  // the data zbar joins: Shift-JIS unless the option says otherwise
    std::vector<std::string> files;
    int version;
    int levelBits;
  };
  const std::string digits = Repeated("0123456789", 30);
  const Case cases[] = {
      {{"--parts", "3", "-o", "p{n}.png"},
       Repeated("abc", 34),
       Repeated("abc", 34),
       {"p1.png", "p2.png", "p3.png"},
       3,
       kL},
      // 150 digits and the header take 534 bits: 76 bytes of version 6 at Q.
      {{"--parts", "2", "-o", "out-{n:2}.png", "--level", "Q", "--encoding", "numeric"},
       digits,
       digits,
       {"out-01.png", "out-02.png"},
       6,
       3},
      // 2000 kanji outgrow one symbol even in Kanji mode (1817 at most).
      {{"--parts", "auto", "-o", "k{n}.png", "--encoding", "optimal"},
       kanji,
       std::string(
           reinterpret_cast<const char*>(velmar::ToShiftJIS(velmar::FromUTF8(kanji)).data()), 4000),
       {"k1.png", "k2.png"},
       0,
       kL},
      {{"--parts", "2", "-o", "v{n}.png", "--symversion", "9", "--boost"},
       "hello, world",
       "hello, world",
       {"v1.png", "v2.png"},
       9,
       kH},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--scale", "2", c.text});
    SCOPED_TRACE(Shown(c.options));
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Files(), c.files);
    std::vector<Picture> pictures;
    std::string joined;
    int parity = -1, version = -1;
    for (size_t k = 0; k < c.files.size(); ++k) {
      SCOPED_TRACE(c.files[k]);
      const tavrik_test::ReadSymbol read = ReadQr(c.files[k]);
      ASSERT_EQ(read.error, "");
      EXPECT_EQ(read.sequencePosition, static_cast<int>(k));
      EXPECT_EQ(read.sequenceTotal, static_cast<int>(c.files.size()));
      if (k == 0) {
        parity = read.sequenceParity;
        version = read.version;
      }
      EXPECT_EQ(read.sequenceParity, parity);
      EXPECT_EQ(read.version, version);
      EXPECT_EQ(read.levelBits, c.levelBits);
      joined.append(read.bytes.begin(), read.bytes.end());
      pictures.push_back(*ReadPng(dir / c.files[k]));
    }
    if (c.version > 0) {
      EXPECT_EQ(version, c.version);
    }
    EXPECT_EQ(joined, c.whole);
    int wholeParity = 0;
    for (unsigned char b : c.whole) wholeParity ^= b;
    EXPECT_EQ(parity, wholeParity);
    const auto zbar = tavrik_test::DecodeAll(tavrik_cli_test::InARow(pictures));
    ASSERT_EQ(zbar.size(), 1u) << "zbar did not join the sequence";
    EXPECT_EQ(zbar.front(), Bytes(c.whole));
    for (const std::string& name : c.files) fs::remove(dir / name);
  }
}

// A text one unit past what the options allow: exit 1 with the capacity,
// nothing written; one unit less fits.
TEST_F(Symbols, TooLongForTheRequestSaysWhatFits) {
  struct Case {
    std::vector<std::string> options;
    std::string unit;
    int capacity;  // in units
    std::string message;
  };
  const Case cases[] = {
      {{"--symversion", "1"},
       "a",
       17,
       "the text is too long for a QR Code symbol of version 1: 18 bytes in Shift-JIS, and "
       "version 1 at level L holds 17"},
      {{"--symversion", "40", "--level", "H"},
       "a",
       1273,
       "the text is too long for a QR Code symbol of version 40: 1274 bytes in Shift-JIS, and "
       "version 40 at level H holds 1273"},
      // A 14-bit header and 137 bits for 41 digits fill 151 of 152 bits; 42
      // digits take 140.
      {{"--symversion", "1", "--encoding", "optimal"},
       "1",
       41,
       "the text is too long for a QR Code symbol of version 1: its shortest encoding takes 154 "
       "bits, and version 1 at level L holds 152 bits"},
      // The designator takes a byte's worth of the largest symbol.
      {{"--eci", "--encoding", "utf-8"},
       "a",
       2952,
       "the text is too long for a QR Code symbol: 2953 bytes in UTF-8, and the largest symbol "
       "(version 40) at level L holds 2952"},
      // Two pieces of 2951 bytes beside their 20-bit headers: both numbers
      // count the data alone.
      {{"--parts", "2", "-o", "p{n}.png"},
       "a",
       2 * 2951,
       "the text is too long for 2 QR Code symbols: 5903 bytes in Shift-JIS, and 2 symbols of "
       "version 40 at level L hold 5902 beside their structured append headers"},
      {{"--parts", "auto", "-o", "p{n}.png", "--symversion", "2"},
       "a",
       16 * 30,
       "the text is too long for 16 QR Code symbols, the most a sequence has: 481 bytes in "
       "Shift-JIS, and 16 symbols of version 2 at level L hold 480 beside their structured "
       "append headers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.options));
    std::vector<std::string> args = c.options;
    if (std::find(args.begin(), args.end(), "-o") == args.end())
      args.insert(args.end(), {"-o", "fits.png"});
    const RunResult fits = Run(args, Repeated(c.unit, c.capacity));
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_FALSE(Files().empty());
    for (const std::string& name : Files()) fs::remove(dir / name);
    const RunResult over = Run(args, Repeated(c.unit, c.capacity + 1));
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, "tavrik-encode: " + c.message + "\n");
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

TEST_F(Symbols, BadRequestsAreUsageErrors) {
  WriteFile(dir / "lines", "a\n");
  const std::string gs1 = "(01)09501101530003";
  const std::vector<std::string> cases[] = {
      {"--symversion", "0", "x"},
      {"--symversion", "41", "x"},
      {"--symversion", "07", "x"},
      {"--symversion", "v5", "x"},
      {"--symversion", "", "x"},
      {"--mask", "8", "x"},
      {"--mask", "-1", "x"},
      {"--parts", "1", "-o", "p{n}.png", "x"},
      {"--parts", "17", "-o", "p{n}.png", "x"},
      {"--parts", "two", "-o", "p{n}.png", "x"},
      {"--parts", "2", "x"},  // the terminal
      {"--parts", "2", "-o", "-", "x"},
      {"--parts", "2", "--format", "png", "x"},
      {"--parts", "2", "-o", "p{n}.png", "--clipboard", "x"},
      {"--parts", "2", "-o", "p{n}.png", "--batch", "lines"},
      {"--parts", "2", "-o", "p.png", "x"},
      {"--parts", "2", "-o", "p{n:0}.png", "x"},
      {"--parts", "2", "-o", "p{n}.png", "--gs1", gs1},
      {"--parts", "3", "-o", "p{n}.png", "ab"},  // fewer characters than parts
      {"--parts", "2", "-o", "p{n}.png", ""},
      {"--eci", "--encoding", "numeric", "123"},
      {"--eci", "--encoding", "alphanumeric", "ABC"},
      {"--eci", "--gs1", gs1},
      {"--gs1", "--encoding", "optimal", gs1},
      {"--gs1", "-o", "g.png", "(01)09501101530004"},
      {"--gs1", "-o", "g.png", "01095011015300031"},
      {"--gs1", "-o", "g.png", ""},
  };
  for (const auto& args : cases) ExpectUsageError(args, {"lines"});

  // The GS1 refusal names the place and the reason.
  const RunResult r = Run({"--gs1", "-o", "g.png", "(01)09501101530003(17)250101(10)A\tB"});
  EXPECT_EQ(r.err,
            "tavrik-encode: the text is not a valid GS1 element string: offset 33, AI (10): "
            "character outside GS1's 82-character set\n");
  // In a batch it is the line's failure, and the other lines are written.
  WriteFile(dir / "gs1", gs1 + "\n(01)09501101530004\n");
  const RunResult batch = Run({"--gs1", "--batch", "gs1", "-o", "g{n}.png"});
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.err,
            "tavrik-encode: line 2: the text is not a valid GS1 element string: offset 17, AI "
            "(01): check digit should be 3, not 4\n");
  EXPECT_EQ(DecodedText(dir / "g1.png"), "0109501101530003");
  EXPECT_FALSE(fs::exists(dir / "g2.png"));
}

// GS1 as its Syntax Dictionary judges it, the associations left out on
// request, and Digital Link URIs made from an element string or given.
TEST_F(Symbols, Gs1DictionaryChecksAndDigitalLink) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"--gs1", "(421)9991234"},
       "offset 5, AI (421): 999 is not an ISO 3166 country code (iso3166)"},
      {{"--gs1", "(415)5412345678908(8020)ABC(3911)00012"},
       "offset 33, AI (3911): 000 is not an ISO 4217 currency code (iso4217)"},
      {{"--gs1", "(01)09501101530003(8001)12345678901234"},
       "offset 36, AI (8001): 3 is not a winding direction (0, 1 or 9) (winding)"},
      {{"--gs1", "(02)09501101530003"}, "offset 1, AI (02): requires (37)"},
      {{"--gs1", "(02)09501101530003(37)5(00)106141412345678908(01)09501101530003"},
       "offset 1, AI (02): does not go with (01)"},
      {{"--gs1", "--gs1-no-associations", "(421)9991234"},
       "offset 5, AI (421): 999 is not an ISO 3166 country code (iso3166)"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"-o", "g.png"});
    SCOPED_TRACE(Shown(args));
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavrik-encode: the text is not a valid GS1 element string: " + c.err + "\n");
  }
  const std::vector<std::string> usage[] = {
      {"--gs1-digital-link", "(01)09501101530003"},
      {"--gs1-no-associations", "(01)09501101530003"},
      {"--gs1", "--gs1-digital-link", "-o", "g.png", "(400)PO1"},
      {"--gs1", "--gs1-digital-link=ftp://x", "-o", "g.png", "(01)09501101530003"},
      {"--gs1", "-o", "g.png", "https://id.gs1.org/01/09501101530003/21/S/10/ABC"},
  };
  for (const auto& args : usage) ExpectUsageError(args, {});

  const struct {
    std::vector<std::string> args;
    std::string zbar;
    bool fnc1;
  } made[] = {
      {{"--gs1", "(00)106141412345678908(4324)2501000000"},
       "0010614141234567890843242501000000",
       true},
      {{"--gs1", "--gs1-no-associations", "(10)ABC"}, "10ABC", true},
      {{"--gs1", "--gs1-digital-link", "(01)09501101530003(17)250101(10)ABC"},
       "https://id.gs1.org/01/09501101530003/10/ABC?17=250101",
       false},
      {{"--gs1", "--gs1-digital-link=https://example.com/", "(01)09501101530003(10)A/B"},
       "https://example.com/01/09501101530003/10/A%2FB",
       false},
      {{"--gs1", "https://id.gs1.org/01/09501101530003/10/ABC?17=250101"},
       "https://id.gs1.org/01/09501101530003/10/ABC?17=250101",
       false},
  };
  for (const auto& c : made) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"-o", "s.png", "--scale", "2"});
    SCOPED_TRACE(Shown(args));
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const tavrik_test::ReadSymbol read = ReadQr("s.png");
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.fnc1First, c.fnc1);
    EXPECT_EQ(read.segments.front().mode == 7, false);  // no ECI
    EXPECT_EQ(DecodedText(dir / "s.png"), c.zbar);
  }
}

// Every reason the library gives is met on the command line: a request
// value or feature the options refuse first, the text's faults in the
// library's words; status 1 where the text is too large for the size.
TEST_F(Symbols, EveryRefusalReasonHasItsLine) {
  struct Case {
    const char* reason;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string p = "p{n}.png";
  const Case cases[] = {
      {"too long",
       {"--parts", "2", "-o", p, std::string(2 * 2951 + 1, 'a')},
       1,
       "the text is too long for 2 QR Code symbols: 5903 bytes in Shift-JIS, and 2 symbols of "
       "version 40 at level L hold 5902 beside their structured append headers"},
      {"out of range",
       {"--symbol", "micro", "--mask", "4", "x"},
       2,
       "--mask takes 0 to 3 for Micro QR, not '4' (see --help)"},
      {"out of range",
       {"--parts", "17", "-o", p, "x"},
       2,
       "--parts takes a whole number from 2 to 16 or auto, not '17' (see --help)"},
      {"not carried",
       {"--symbol", "micro", "--eci", "x"},
       2,
       "--eci does not apply to Micro QR: it carries no ECI designator (see --help)"},
      {"not carried",
       {"--symversion", "M2", "--encoding", "optimal", "-o", "f.png", "a"},
       1,
       "M2 cannot hold the text in any mode it has"},
      {"GS1 fault",
       {"--gs1", "-o", "g.png", "(01)09501101530004"},
       2,
       "the text is not a valid GS1 element string: offset 17, AI (01): check digit should be 3, "
       "not 4"},
      {"too few characters",
       {"--parts", "3", "-o", p, "ab"},
       2,
       "the text is too short for 3 symbols: each takes one character at least"},
      {"GS1 in a sequence",
       {"--parts", "2", "-o", p, "--gs1", "(01)09501101530003"},
       2,
       "--parts and --gs1 do not go together: a GS1 string opens with FNC1 once (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reason) + ": " + Shown(c.args));
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "tavrik-encode: " + c.message + "\n");
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

// ------------------------------------------------------------ families

// Each family's defaults (Micro QR: level L, or the lowest a size has;
// rMQR: M; a quiet zone of 2) and its options: the picture is the
// library's matrix for that request, module for module, inside the quiet
// zone, and the family reader reads it with its error correction intact
// and the standard's padding.
TEST_F(Symbols, MicroQrAndRmqrAreTheLibrarysSymbolsWithTheFamilysDefaults) {
  struct Case {
    std::vector<std::string> options;
    std::string text;
    // What the picture must be: the library's symbol for this request.
    velmar::TQRCodeEncoding encoding;
    velmar::TSymbolRequest request;
    char level;
    int quiet;
    // What the reader must find.
    std::string size;
    std::string data;
    int firstMode;  // of the first segment: 7 ECI, 5 FNC1, or the data's mode
  };
  // The requests the cases ask of the library.
  const auto request = [](const char* Family, const char* Size = "") {
    velmar::TSymbolRequest r;
    EXPECT_TRUE(velmar::SymbolFamilyFromName(Family, r.Family));
    velmar::TSymbolFamily named{};
    if (*Size != 0) {
      EXPECT_TRUE(velmar::SymbolSizeFromName(Size, named, r.Version)) << Size;
    }
    return r;
  };
  const velmar::TSymbolRequest micro = request("micro"), rmqr = request("rmqr");
  const velmar::TSymbolRequest m4 = request("micro", "M4"), r13x77 = request("rmqr", "R13x77");
  velmar::TSymbolRequest m2mask2 = request("micro", "M2"), rmqrHeight7 = rmqr;
  velmar::TSymbolRequest rmqrBoost = rmqr, rmqrECI = rmqr, rmqrGS1 = rmqr;
  m2mask2.MaskPattern = 2;
  rmqrHeight7.Height = 7;
  rmqrBoost.Boost = true;
  rmqrECI.ECI = true;
  rmqrGS1.GS1 = true;
  // clang-format off
  const Case cases[] = {
      // Shift-JIS bytes need M3 at least.
      {{"--symbol", "micro"}, "12345",
       velmar::qrShiftJIS, micro, 'L', 2, "M3", "12345", 4},
      // Digits alone fit M1, which detects errors and corrects none.
      {{"--symbol", "micro", "--encoding", "auto"}, "12345",
       velmar::qrAuto, micro, 'L', 2, "M1", "12345", 1},
      {{"--symversion", "M2", "--mask", "2", "--encoding", "numeric"}, "0123456789",
       velmar::qrNumeric, m2mask2, 'L', 2, "M2", "0123456789", 1},
      {{"--symversion", "m4", "--level", "Q", "--encoding", "alphanumeric", "--quiet-zone", "5"},
       "HELLO WORLD", velmar::qrAlphanumeric, m4, 'Q', 5, "M4", "HELLO WORLD", 2},
      {{"--symbol", "micro", "--encoding", "optimal", "--level", "M"}, "日本",
       velmar::qrOptimal, micro, 'M', 2, "M3", "\x93\xFA\x96\x7B", 8},
      {{"--symbol", "rmqr"}, "hello",
       velmar::qrShiftJIS, rmqr, 'M', 2, "R11x27", "hello", 4},
      {{"--symversion", "R13x77", "--level", "H"}, "hello",
       velmar::qrShiftJIS, r13x77, 'H', 2, "R13x77", "hello", 4},
      {{"--symversion", "R7", "--encoding", "numeric"}, "0123456789",
       velmar::qrNumeric, rmqrHeight7, 'M', 2, "R7x43", "0123456789", 1},
      {{"--symbol", "rmqr", "--boost"}, "hi",
       velmar::qrShiftJIS, rmqrBoost, 'H', 2, "R11x27", "hi", 4},
      {{"--symbol", "rmqr", "--eci", "--encoding", "utf-8"}, "Grüße",
       velmar::qrUTF8NoBOM, rmqrECI, 'M', 2, "R13x27", "Grüße", 7},
      {{"--symbol", "rmqr", "--gs1"}, "(01)09501101530003",
       velmar::qrShiftJIS, rmqrGS1, 'M', 2, "R13x27", "0109501101530003", 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "f.png", "--scale", "3", "--", c.text});
    SCOPED_TRACE(Shown(args));
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    velmar::TEncoder encoder;
    velmar::TQRCode record;
    encoder.BuildSymbol(velmar::FromUTF8(c.text), c.encoding, tavrik_test::LevelNamed(c.level),
                        c.request, record);
    ASSERT_NE(record.Matrix(), nullptr);
    const velmar::TByteMatrix& matrix = *record.Matrix();
    const auto png = ReadPng(dir / "f.png");
    ASSERT_TRUE(png);
    const auto m = tavrik_cli_test::SampleModules(*png, 3, c.quiet);
    ASSERT_EQ(m.width, matrix.Width()) << "not the symbol in a quiet zone of " << c.quiet;
    ASSERT_EQ(m.height, matrix.Height());
    int differing = 0;
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x)
        differing += m.dark[static_cast<size_t>(y * m.width + x)] != matrix.Get(x, y);
    EXPECT_EQ(differing, 0);

    const tavrik_test::FamilySymbol read =
        c.request.Family == velmar::sfMicroQR
            ? tavrik_test::ReadMicroQrSymbol(m.width, m.dark)
            : tavrik_test::ReadRmqrSymbol(m.width, m.height, m.dark);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(velmar::SymbolSizeName(c.request.Family, read.version), c.size);
    EXPECT_EQ(read.level, c.level);
    if (c.request.MaskPattern >= 0) {
      EXPECT_EQ(read.mask, c.request.MaskPattern);
    }
    EXPECT_TRUE(read.errorCorrectionOk);
    EXPECT_EQ(read.padding, "");
    ASSERT_FALSE(read.segments.empty());
    EXPECT_EQ(read.segments.front().mode, c.firstMode);
    EXPECT_EQ(read.bytes, Bytes(c.data));
  }
  // The other pictures are as wide and as high as the symbol.
  const RunResult svg = Run({"--symversion", "R13x77", "--format", "svg", "--scale", "2", "x"});
  EXPECT_NE(svg.out.find("width=\"162\" height=\"34\" viewBox=\"0 0 81 17\""), std::string::npos)
      << svg.out;
  const RunResult terminal = Run({"--symversion", "R13x77", "x"});
  EXPECT_EQ(tavrik_cli_test::Lines(terminal.out), 9);  // 17 rows, two a line
  EXPECT_EQ(terminal.out.find('\n'), 81 * std::string("█").size());
}

TEST_F(Symbols, TooLongForTheFamilySaysWhatFits) {
  struct Case {
    std::vector<std::string> options;
    std::string unit;
    int capacity;
    std::string message;
  };
  const Case cases[] = {
      {{"--symbol", "micro", "--encoding", "numeric"},
       "7",
       35,
       "the text is too long for a Micro QR Code symbol: 36 digits, and the largest symbol (M4) "
       "at level L holds 35"},
      {{"--symbol", "micro", "--level", "Q"},
       "a",
       9,
       "the text is too long for a Micro QR Code symbol: 10 bytes in Shift-JIS, and the largest "
       "symbol (M4) at level Q holds 9"},
      {{"--symversion", "M2", "--encoding", "alphanumeric"},
       "A",
       6,
       "the text is too long for a Micro QR Code symbol of size M2: 7 alphanumeric characters, "
       "and M2 at level L holds 6"},
      {{"--symbol", "rmqr"},
       "a",
       150,
       "the text is too long for an rMQR symbol: 151 bytes in Shift-JIS, and the largest symbol "
       "(R17x139) at level M holds 150"},
      // 76 data codewords: 596 bits after a 3-bit indicator and a 9-bit count.
      {{"--symbol", "rmqr", "--level", "H", "--encoding", "numeric"},
       "7",
       178,
       "the text is too long for an rMQR symbol: 179 digits, and the largest symbol (R17x139) at "
       "level H holds 178"},
      {{"--symversion", "R13"},
       "a",
       104,
       "the text is too long for an rMQR symbol: 105 bytes in Shift-JIS, and the widest symbol "
       "of height 13 (R13x139) at level M holds 104"},
      // Under the optimal split, bits: M4's 3-bit indicator, a 4-bit count
      // and 13 bits a kanji.
      {{"--symbol", "micro", "--encoding", "optimal"},
       "漢",
       9,
       "the text is too long for a Micro QR Code symbol: its shortest encoding takes 137 bits, "
       "and the largest symbol (M4) at level L holds 128 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.options));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "f.png"});
    const RunResult fits = Run(args, Repeated(c.unit, c.capacity));
    EXPECT_EQ(fits.status, 0) << fits.err;
    fs::remove(dir / "f.png");
    const RunResult over = Run(args, Repeated(c.unit, c.capacity + 1));
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, "tavrik-encode: " + c.message + "\n");
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

TEST_F(Symbols, WhatAFamilyLacksIsAUsageError) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--symbol", "micro", "--level", "H", "1"}, "Micro QR has no level H: use L, M or Q"},
      {{"--symversion", "M2", "--level", "Q", "1"}, "M2 has no level Q: use L or M"},
      {{"--symversion", "M1", "--level", "L", "1"},
       "M1 has error detection only and takes no --level"},
      {{"--symbol", "rmqr", "--level", "L", "x"}, "rMQR has no level L: use M or H"},
      {{"--symbol", "rmqr", "--mask", "0", "x"},
       "--mask does not apply to rMQR: it has one data mask"},
      {{"--symbol", "micro", "--mask", "4", "x"}, "--mask takes 0 to 3 for Micro QR, not '4'"},
      {{"--symbol", "micro", "--eci", "x"},
       "--eci does not apply to Micro QR: it carries no ECI designator"},
      {{"--symbol", "micro", "--gs1", "(01)09501101530003"},
       "--gs1 does not apply to Micro QR: it carries no FNC1"},
      {{"--symbol", "rmqr", "--parts", "2", "-o", "p{n}.png", "x"},
       "--parts does not apply to rMQR: structured append is QR Code's alone"},
      {{"--symversion", "M3", "--parts", "2", "-o", "p{n}.png", "x"},
       "--parts does not apply to Micro QR: structured append is QR Code's alone"},
      {{"--symbol", "qr", "--symversion", "M2", "x"},
       "--symversion 'M2' is a Micro QR size, and --symbol asks for QR Code"},
      {{"--symbol", "rmqr", "--symversion", "12", "x"},
       "--symversion '12' is a QR Code version, and --symbol asks for rMQR"},
      {{"--symbol", "square", "x"}, "unknown symbol 'square': use qr, micro or rmqr"},
      // M1 carries digits, M2 digits and capitals.
      {{"--symversion", "M1", "x"},
       "M1 cannot hold bytes in Shift-JIS (--encoding shift-jis): choose a larger size or another "
       "encoding"},
      {{"--symversion", "M2", "--encoding", "utf-8", "x"},
       "M2 cannot hold bytes in UTF-8 (--encoding utf-8): choose a larger size or another "
       "encoding"},
  };
  const std::string sizes =
      "--symversion takes a version 1 to 40, a Micro QR size M1 to M4, an rMQR size R7x43 to "
      "R17x139 or an rMQR height R7 to R17, not ";
  for (const char* size : {"M0", "M5", "R13x78", "R7x27", "R8", "R19", "Rx", "M"})
    ExpectUsageError({"--symversion", size, "x"});
  EXPECT_EQ(Run({"--symversion", "R13x78", "x"}).err,
            "tavrik-encode: " + sizes + "'R13x78' (see --help)\n");
  for (const Case& c : cases) {
    ExpectUsageError(c.args);
    EXPECT_EQ(Run(c.args).err, "tavrik-encode: " + c.message + " (see --help)\n");
  }
  // Where auto or optimal meet a text the size cannot carry, the text is at
  // fault: status 1.
  const RunResult letters = Run({"--symversion", "M1", "--encoding", "auto", "-o", "f.png", "A"});
  EXPECT_EQ(letters.status, 1);
  EXPECT_EQ(letters.err,
            "tavrik-encode: M1 cannot hold alphanumeric characters, which encoding auto chose for "
            "the text\n");
  const RunResult lower = Run({"--symversion", "M2", "--encoding", "optimal", "-o", "f.png", "a"});
  EXPECT_EQ(lower.status, 1);
  EXPECT_EQ(lower.err, "tavrik-encode: M2 cannot hold the text in any mode it has\n");
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

}  // namespace
