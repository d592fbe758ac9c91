// tavrik-encode run as a user runs it: its pictures read back with libpng,
// rsvg-convert and zbar, its terminal drawing parsed back into modules, and
// its exit status, messages and files on every error path.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "CliSupport.h"
#include "QRImage.h"
#include "VelmarQRCode.h"
#include "ZbarDecode.h"

namespace fs = std::filesystem;

namespace {

using tavrik_cli_test::Picture;
using tavrik_cli_test::ReadFile;
using tavrik_cli_test::ReadPng;
using tavrik_cli_test::RunResult;
using tavrik_cli_test::Shown;
using tavrik_cli_test::ToGray;
using tavrik_cli_test::WriteFile;
using Cli = tavrik_cli_test::CliFixture;

// Compares whole 32-bit pixels, so a grey from smoothing fails as surely as a wrong colour.
// Sample() counts whatever is not claBlack as light, and this check keeps such a grey from passing
// there unnoticed.
bool BlackAndWhiteOnly(const Picture& p) {
  for (uint32_t px : p.pixels)
    if (px != tavrik::claBlack && px != tavrik::claWhite) return false;
  return true;
}

std::string Hex(const std::string& bytes) { return tavrik_test::Hex({bytes.begin(), bytes.end()}); }

// Failures come back as text in parentheses, which no hex dump can equal, so a comparison with the
// expected bytes fails and its message says why.
std::string Decoded(const tavrik_test::GrayImage& g) {
  const auto bytes = tavrik_test::DecodeSingle(g);
  return bytes ? tavrik_test::Hex(*bytes) : "(no symbol)";
}

// The bytes zbar reads from a PNG file.
std::string DecodedFile(const fs::path& path) {
  const auto png = ReadPng(path);
  return png ? Decoded(ToGray(*png)) : "(unreadable)";
}

// Modules of a picture, sampled at their centres; true is dark.
using Modules = std::vector<std::vector<bool>>;  // [row][column]

// Expects a square picture whose width is a multiple of scale; the quiet zone is kept as light
// modules around the symbol. At scale 3, module 0 is read at pixel 1 and module 1 at pixel 4, the
// middle of each.
Modules Sample(const Picture& p, int scale) {
  const int n = p.width / scale;
  Modules m(static_cast<size_t>(n), std::vector<bool>(static_cast<size_t>(n)));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      m[static_cast<size_t>(r)][static_cast<size_t>(c)] =
          p.At(c * scale + scale / 2, r * scale + scale / 2) == tavrik::claBlack;
  return m;
}

tavrik_test::GrayImage RenderModules(const Modules& m, int scale) {
  const int n = static_cast<int>(m.size());
  // The callback gets x before y, while Modules is indexed by row first, hence the swap.
  return tavrik_test::Render(n, 0, scale, [&m](int x, int y) {
    return m[static_cast<size_t>(y)][static_cast<size_t>(x)];
  });
}

// Reads the half-block drawing back into modules. Default drawings show the
// light modules as ink, inverted ones the dark modules; the half row below an
// odd last row must be blank.
std::optional<Modules> ParseTerminal(const std::string& text, bool invert) {
  // Drawing characters take three bytes each in UTF-8 but one char16_t each in UTF-16, so after
  // this conversion a line's size() is its width in modules.
  const std::u16string all = velmar::FromUTF8(text);
  std::vector<std::u16string> lines;
  std::u16string line;
  for (char16_t ch : all) {
    if (ch == u'\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  // Text left over after the loop means the last line had no newline. The check for no lines at
  // all must come before lines.front() below, which needs at least one.
  if (!line.empty() || lines.empty()) return std::nullopt;  // every line ends in a newline
  // The symbol is square, so the first line's width gives the number of rows too. Two rows share a
  // line, rounded up: 33 modules need 17 lines, the last with only its upper half in use.
  const size_t n = lines.front().size();
  if (lines.size() != (n + 1) / 2) return std::nullopt;
  Modules m(n, std::vector<bool>(n));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() != n) return std::nullopt;
    for (size_t c = 0; c < n; ++c) {
      bool top = false, bottom = false;
      switch (lines[i][c]) {
        case u' ':
          break;
        case u'\u2580':
          top = true;
          break;
        case u'\u2584':
          bottom = true;
          break;
        case u'\u2588':
          top = bottom = true;
          break;
        default:
          return std::nullopt;
      }
      // Ink means light when invert is false and dark when it is true, so a module is dark exactly
      // when its ink flag equals invert. A blank cell in a default drawing gives false == false,
      // which is dark.
      m[2 * i][c] = top == invert;
      if (2 * i + 1 < n)
        m[2 * i + 1][c] = bottom == invert;
      else if (bottom)
        return std::nullopt;
    }
  }
  return m;
}

// The 15 format bits (bit 14 first) around the top-left finder pattern and
// the second copy beside the other two (ISO/IEC 18004, 7.9.1), with the
// quiet zone q in front of the symbol.
std::pair<int, int> FormatBits(const Modules& m, int q) {
  const int side = static_cast<int>(m.size()) - 2 * q;
  auto dark = [&](int x, int y) {
    return m[static_cast<size_t>(y + q)][static_cast<size_t>(x + q)] ? 1 : 0;
  };
  int first = 0, second = 0;
  // Bits 0 to 5 run down column 8 from the top. Row 6 is skipped because the timing pattern
  // crosses there, so bit 6 sits in row 7; bit 8 turns into row 8, and bits 9 to 14 run left from
  // column 5 to column 0, skipping column 6 for the same reason.
  for (int i = 0; i <= 5; ++i) first |= dark(8, i) << i;
  first |= dark(8, 7) << 6 | dark(8, 8) << 7 | dark(7, 8) << 8;
  for (int i = 9; i < 15; ++i) first |= dark(14 - i, 8) << i;
  // The second copy reads row 8 leftwards from the right edge for bits 0 to 7, then column 8 down
  // to the bottom edge for bits 8 to 14. With side 21 those last rows are 14 to 20; row 13 of that
  // column is the fixed dark module and belongs to neither part.
  for (int i = 0; i < 8; ++i) second |= dark(side - 1 - i, 8) << i;
  for (int i = 8; i < 15; ++i) second |= dark(8, side - 15 + i) << i;
  return {first, second};
}

// Two ASCII letters and ten double-byte characters give 22 bytes in Shift-JIS. At level L that is
// more than the 17 bytes of version 1 and within the 32 of version 2.
const std::string kWindowText = "QRコードにしたい文字列";
const std::string kWindowTextSjis =
    "51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1";

// ---------------------------------------------------------------- pictures

TEST_F(Cli, DefaultPngIsTheWindowPicture) {
  // Covers double-byte text, an empty argument, the smallest symbol, plain ASCII with punctuation,
  // and a long mixed text that needs a larger version.
  const std::string texts[] = {kWindowText, "", "A", "https://example.com/?q=Tavrik&lang=ja#top",
                               std::string(300, 'x') + "日本語"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const RunResult r = Run({"-o", "out.png", "--", text});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const auto png = ReadPng(dir / "out.png");
    ASSERT_TRUE(png);
    tavrik::TBitmap window;
    tavrik::GetQRImage(velmar::FromUTF8(text), window);
    // The sizes must match before the loop, since it uses the PNG's coordinates to read the
    // window's bitmap as well.
    ASSERT_EQ(png->width, window.Width());
    ASSERT_EQ(png->height, window.Height());
    // Differences are summed and checked once, so a wrong picture gives one failure with a count
    // instead of thousands of messages.
    size_t differing = 0;
    for (int y = 0; y < png->height; ++y)
      for (int x = 0; x < png->width; ++x) differing += png->At(x, y) != window.Pixel(x, y);
    EXPECT_EQ(differing, 0u);
  }
  // The window's own start: version 2, 132 pixels, its Shift-JIS bytes.
  ASSERT_TRUE(Run({"-o", "out.png", kWindowText}).status == 0);
  const auto start = ReadPng(dir / "out.png");
  ASSERT_TRUE(start);
  // Version 2 is 25 modules wide; with 4 quiet modules on each side that is 33, and at 4 pixels a
  // module 132.
  EXPECT_EQ(start->width, 132);
  EXPECT_EQ(Decoded(ToGray(*start)), kWindowTextSjis);
}

TEST_F(Cli, EveryFormatDecodesToTheEncodedBytes) {
  struct Case {
    std::vector<std::string> options;
    std::string text;
    std::string bytes;  // as zbar reads them, raw
  };
  // Names are written in mixed case on purpose here: AUTO, level h and the file pic.PNG below must
  // be accepted like their usual spellings.
  const Case cases[] = {
      {{}, kWindowText, kWindowTextSjis},
      {{"--encoding", "utf-8"}, "Grüße €", Hex("Grüße €")},
      {{"--encoding", "utf-8-bom"}, "é", "EF BB BF C3 A9"},
      {{"--encoding", "latin-1"}, "Grüße", "47 72 FC DF 65"},
      {{"--encoding", "numeric", "--level", "M"}, "0123456789", Hex("0123456789")},
      {{"--encoding", "alphanumeric", "--level", "h"}, "HELLO WORLD", Hex("HELLO WORLD")},
      {{"--encoding", "AUTO", "--quiet-zone", "1"}, "Hello", Hex("Hello")},
      // Alphanumeric, numeric and Kanji segments; read back as Shift-JIS.
      {{"--encoding", "optimal", "--level", "Q"},
       "ORDER-20240611山田太郎",
       "4F 52 44 45 52 2D 32 30 32 34 30 36 31 31 8E 52 93 63 91 BE 98 59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Puts the case's options after the ones given and the text last. The vector is taken by value
    // because it is extended and returned; each output form below thus runs with the same
    // encoding, level and quiet zone.
    auto with = [&c](std::vector<std::string> more) {
      more.insert(more.end(), c.options.begin(), c.options.end());
      more.push_back(c.text);
      return more;
    };
    // PNG, at a scale other than the default.
    ASSERT_EQ(Run(with({"-o", "pic.PNG", "--scale", "3"})).status, 0);
    const auto png = ReadPng(dir / "pic.PNG");
    ASSERT_TRUE(png);
    EXPECT_TRUE(BlackAndWhiteOnly(*png));
    EXPECT_EQ(Decoded(ToGray(*png)), c.bytes);

    // SVG rendered by librsvg: crisp, the very pixels of the PNG.
    ASSERT_EQ(Run(with({"-o", "pic.svg", "--scale", "3"})).status, 0);
    const std::string svg = ReadFile(dir / "pic.svg");
    EXPECT_EQ(svg.find("<path", svg.find("<path") + 1), std::string::npos) << "one path only";
    // The command goes through the shell, hence the quotes around the paths. A missing
    // rsvg-convert gives a nonzero status and fails the assertion below instead of skipping the
    // check.
    const std::string render =
        "rsvg-convert -o '" + (dir / "svg.png").string() + "' '" + (dir / "pic.svg").string() + "'";
    ASSERT_EQ(std::system(render.c_str()), 0);
    const auto rendered = ReadPng(dir / "svg.png");
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->width, png->width);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both pixel arrays.
    EXPECT_TRUE(rendered->pixels == png->pixels) << "the SVG renders to other pixels than the PNG";
    // Zoomed by a fraction it stays readable.
    const std::string zoomed = "rsvg-convert -z 2.7 -o '" + (dir / "zoom.png").string() + "' '" +
                               (dir / "pic.svg").string() + "'";
    // At scale 3 a zoom of 2.7 makes a module 8.1 pixels wide, so module edges no longer fall on
    // pixel edges and the symbol has to survive uneven module widths.
    ASSERT_EQ(std::system(zoomed.c_str()), 0);
    EXPECT_EQ(DecodedFile(dir / "zoom.png"), c.bytes);

    // The terminal, either way round: the same modules as the PNG.
    for (const bool invert : {false, true}) {
      SCOPED_TRACE(invert ? "--invert" : "terminal");
      const RunResult r =
          Run(with(invert ? std::vector<std::string>{"--invert"} : std::vector<std::string>{}));
      ASSERT_EQ(r.status, 0);
      const auto modules = ParseTerminal(r.out, invert);
      ASSERT_TRUE(modules) << r.out;
      // The 3 repeats the --scale given to the PNG run; a different value would sample the wrong
      // pixels. The drawing run gets no --scale, as a character cell holds two modules whatever
      // the scale.
      EXPECT_TRUE(*modules == Sample(*png, 3));
      EXPECT_EQ(Decoded(RenderModules(*modules, 4)), c.bytes);
    }
  }
}

// Reads the level out of the drawn symbol itself, since a decoder returns the same text at every
// level and could not tell that --level was ignored.
TEST_F(Cli, LevelsCarryTheirFormatInformation) {
  // The level's two bits (ISO/IEC 18004, table 12) and version 40's byte
  // capacity at that level.
  struct Case {
    std::string level;
    int bits;
  };
  // Must stay ordered from least to most correction, as each symbol is compared in size with the
  // one before. The values are the standard's own and do not rise with the level.
  const Case cases[] = {{"L", 1}, {"M", 0}, {"Q", 3}, {"H", 2}};
  // The length matters: 51 bytes need versions 3, 4, 5 and 6 at L, M, Q and H, so the side grows
  // at each step. A much shorter text could fit the same version at two levels and break the size
  // check.
  const std::string text = "Tavrik turns a line of text into a QR Code picture.";
  int previousSide = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_EQ(
        Run({"-o", "l.png", "--level", c.level, "--scale", "2", "--quiet-zone", "3", text}).status,
        0);
    const auto png = ReadPng(dir / "l.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(Decoded(ToGray(*png)), Hex(text));
    // The 2 here and the 3 below repeat --scale and --quiet-zone from the command above and must
    // change with them.
    const Modules m = Sample(*png, 2);
    const auto [first, second] = FormatBits(m, 3);
    EXPECT_EQ(first, second);
    // The standard XORs the format word with 0x5412 before drawing it, and this undoes that. Drawn
    // bits 0x77C4 give 0x23D6, whose top two bits are 01, the value for L; the next three bits
    // name the mask pattern and the low ten are the check bits.
    const int word = first ^ 0x5412;
    int remainder = word;  // BCH(15,5): a valid word leaves no remainder
    // Long division by the generator 0x537, whose highest bit is bit 10. For each set bit from 14
    // down to 10 the shifted generator clears it, so what is left fits in ten bits and is zero for
    // a valid word.
    for (int bit = 14; bit >= 10; --bit)
      if (remainder & (1 << bit)) remainder ^= 0x537 << (bit - 10);
    EXPECT_EQ(remainder, 0);
    EXPECT_EQ(word >> 13, c.bits);
    // More correction needs more room for the same text.
    EXPECT_GT(static_cast<int>(m.size()), previousSide);
    previousSide = static_cast<int>(m.size());
  }
}

TEST_F(Cli, QuietZoneAndScaleSetTheGeometry) {
  struct Case {
    std::string quiet, scale;
    int side;  // pixels, for the version 1 symbol of "A"
  };
  // The side is (21 + 2 * quiet) * scale: (21 + 8) * 4 = 116. The values include both ends of each
  // range, quiet zones 0 and 100 and scales 1 and 64; the usage error test refuses those just
  // outside.
  const Case cases[] = {{"0", "1", 21}, {"4", "4", 116}, {"100", "1", 221}, {"2", "64", 25 * 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quiet + " " + c.scale);
    // Uses the joined spellings, --name=value and -oFILE, while the SVG run below uses separate
    // arguments, so both ways of passing a value are exercised.
    ASSERT_EQ(Run({"--quiet-zone=" + c.quiet, "--scale=" + c.scale, "-opic.png", "A"}).status, 0);
    const auto png = ReadPng(dir / "pic.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, c.side);
    EXPECT_EQ(png->height, c.side);
    // The finder pattern's outer corner sits just inside the quiet zone.
    const int q = std::stoi(c.quiet) * std::stoi(c.scale);
    EXPECT_EQ(png->At(q, q), tavrik::claBlack);
    if (q > 0) {
      EXPECT_EQ(png->At(q - 1, q - 1), tavrik::claWhite);
    }
    ASSERT_EQ(Run({"--quiet-zone", c.quiet, "--scale", c.scale, "-o", "pic.svg", "A"}).status, 0);
    const std::string svg = ReadFile(dir / "pic.svg");
    // The viewBox counts modules while width counts pixels, so the scale shows up only in the
    // latter: 29 against 116 for the second case.
    const std::string modules = std::to_string(21 + 2 * std::stoi(c.quiet));
    EXPECT_NE(svg.find("width=\"" + std::to_string(c.side) + "\""), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 " + modules + " " + modules + "\""), std::string::npos);
    EXPECT_NE(svg.find("shape-rendering=\"crispEdges\""), std::string::npos);
  }
}

TEST_F(Cli, StandardInputLosesOneTrailingNewline) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string bytes;
  };
  // Without a text argument, or with a lone dash, even after --, the text comes from standard
  // input. CRLF counts as one newline, a second newline is content, and a text without a final
  // newline is kept whole. Input that starts with a dash is not taken for an option.
  const Case cases[] = {
      {{}, "abc\n", Hex("abc")},        {{"-"}, "abc\r\n", Hex("abc")},
      {{}, "abc\n\n", Hex("abc\n")},    {{}, "line 1\nline 2", Hex("line 1\nline 2")},
      {{"--", "-"}, "-x\n", Hex("-x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> args{"-o", "in.png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(Run(args, c.input).status, 0);
    EXPECT_EQ(DecodedFile(dir / "in.png"), c.bytes);
  }
}

// Losing characters is a warning and not an error: the status stays 0, the picture is written, and
// it holds what was left.
TEST_F(Cli, DroppedOrReplacedCharactersAreReported) {
  struct Case {
    std::vector<std::string> args;
    std::string warning;
    std::string bytes;
  };
  // Lower-case letters are dropped and not raised to capitals. The emoji is two UTF-16 units but
  // must be counted as one character and become one question mark; the question mark the user
  // typed must not be counted.
  const Case cases[] = {
      {{"--encoding", "numeric", "12a3-4"},
       "2 characters that --encoding numeric cannot carry were left out",
       Hex("1234")},
      {{"--encoding", "alphanumeric", "ab12"}, "2 characters", Hex("12")},
      {{"--encoding", "latin-1", "a€b"}, "1 character", Hex("ab")},
      {{"Smile 😀 ?"}, "1 character has no Shift-JIS form", Hex("Smile ? ?")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args{"-o", "w.png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("tavrik-encode: warning: " + c.warning), std::string::npos) << r.err;
    EXPECT_EQ(DecodedFile(dir / "w.png"), c.bytes);
  }
  // Without this run, a warning printed for every text would still pass the cases above.
  const RunResult clean = Run({"-o", "w.png", kWindowText});
  EXPECT_EQ(clean.err, "");
}

// ---------------------------------------------------------------- errors

TEST_F(Cli, UsageErrorsExitTwoWithOneLineAndNoFile) {
  // A directory under a picture's name and a plain file used as a directory make two of the output
  // paths below impossible to write. Both names go along to ExpectUsageError because they exist
  // before each run.
  fs::create_directory(dir / "taken.png");
  WriteFile(dir / "plain", "x");
  const std::vector<std::string> cases[] = {
      {"--bogus", "x"},
      {"-x", "x"},
      {"-hx"},
      {"--help=yes"},
      {"-o"},
      {"x", "--level"},
      {"--level", "X", "x"},
      {"--level", "LL", "x"},
      {"--encoding", "ebcdic", "x"},
      {"--quiet-zone", "101", "x"},
      {"--quiet-zone", "-1", "x"},
      {"--scale", "0", "x"},
      {"--scale", "65", "x"},
      {"--scale", "4px", "x"},
      {"--scale", "", "x"},
      {"-o", "out.jpg", "x"},
      {"-o", "out", "x"},
      {"-o", "png", "x"},
      {"-o", "missing/dir/out.png", "x"},
      {"-o", "plain/out.svg", "x"},
      {"-o", "taken.png", "x"},
      {"two", "texts"},
  };
  for (const auto& args : cases) ExpectUsageError(args, {"plain", "taken.png"});
  // Invalid UTF-8 is refused rather than encoded with replacement marks.
  const RunResult bad = Run({"-o", "bad.png"}, "caf\xE9\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("not valid UTF-8"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "bad.png"));
}

TEST_F(Cli, TooLongForVersion40ExitsOneAndWritesNothing) {
  // Version 40's capacities (ISO/IEC 18004, table 7): the largest text fits,
  // one more does not.
  struct Case {
    std::string level;
    std::string encoding;
    char fill;
    int capacity;
    std::string unit;
  };
  const Case cases[] = {
      {"L", "shift-jis", 'a', 2953, "bytes in Shift-JIS"},
      {"M", "utf-8", 'a', 2331, "bytes in UTF-8"},
      {"Q", "latin-1", 'a', 1663, "bytes in Latin-1"},
      {"H", "shift-jis", 'a', 1273, "bytes in Shift-JIS"},
      {"L", "numeric", '7', 7089, "digits"},
      {"H", "alphanumeric", 'Z', 1852, "alphanumeric characters"},
  };
  // An existing file used as a target below, to show that a failed run leaves the old contents
  // alone instead of truncating them first.
  WriteFile(dir / "keep.svg", "old picture");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level + " " + c.encoding);
    // Each fill character takes one unit of its encoding, so the length equals the capacity. The
    // text goes in through standard input without a final newline, so nothing is stripped and the
    // count stays exact.
    const std::string fits(static_cast<size_t>(c.capacity), c.fill);
    const RunResult ok =
        Run({"--level", c.level, "--encoding", c.encoding, "-o", "fits.svg"}, fits);
    EXPECT_EQ(ok.status, 0) << ok.err;
    // Version 40 is 17 + 4 * 40 = 177 modules wide, and the default quiet zone adds 4 on each
    // side, making 185.
    EXPECT_NE(ReadFile(dir / "fits.svg").find("viewBox=\"0 0 185 185\""), std::string::npos)
        << "version 40";
    // Removed so that the list of files below holds keep.svg alone, unless a failed run left
    // something behind.
    fs::remove(dir / "fits.svg");

    for (const char* target : {"new.png", "keep.svg"}) {
      const RunResult r =
          Run({"--level", c.level, "--encoding", c.encoding, "-o", target}, fits + c.fill);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "tavrik-encode: the text is too long for a QR Code symbol: " +
                           std::to_string(c.capacity + 1) + " " + c.unit +
                           ", and the largest symbol (version 40) at level " + c.level + " holds " +
                           std::to_string(c.capacity) + "\n");
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.svg"});
    EXPECT_EQ(ReadFile(dir / "keep.svg"), "old picture");
  }
  // One byte over the 2953 of the default level L. The drawing goes to standard output, which must
  // stay empty when the text does not fit.
  const RunResult terminal = Run({}, std::string(2954, 'a'));
  EXPECT_EQ(terminal.status, 1);
  EXPECT_EQ(terminal.out, "");
}

// Kanji mode carries a kanji in 13 bits where Shift-JIS bytes take 16:
// 1817 kanji fill version 40 at level L (4 + 12 + 13 * 1817 = 23637 of
// 23648 bits), far past the 1476 a byte segment holds.
TEST_F(Cli, OptimalFitsKanjiThatShiftJisCannot) {
  std::string kanji;
  // 1817 kanji are 2 * 1817 = 3634 bytes in Shift-JIS, the number the first message must give.
  for (int i = 0; i < 1817; ++i) kanji += (i % 2 == 0) ? "漢" : "字";
  const RunResult bytes = Run({"-o", "sjis.png"}, kanji);
  EXPECT_EQ(bytes.status, 1);
  EXPECT_EQ(bytes.err,
            "tavrik-encode: the text is too long for a QR Code symbol: 3634 bytes in Shift-JIS, "
            "and the largest symbol (version 40) at level L holds 2953\n");

  const RunResult fits = Run({"--encoding", "optimal", "-o", "kanji.png", "--scale", "2"}, kanji);
  ASSERT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(fits.err, "");
  // The expected bytes come from the converter, as kanji mode packs Shift-JIS codes and the reader
  // turns them back into the same byte pairs.
  const std::vector<uint8_t> sjis = velmar::ToShiftJIS(velmar::FromUTF8(kanji));
  EXPECT_EQ(DecodedFile(dir / "kanji.png"), tavrik_test::Hex(sjis));

  // One kanji more makes 4 + 12 + 13 * 1818 = 23650 bits, two over the limit, so the message must
  // count bits and not bytes.
  const RunResult over = Run({"--encoding", "optimal", "-o", "over.png"}, kanji + "漢");
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "tavrik-encode: the text is too long for a QR Code symbol: its shortest encoding takes "
            "23650 bits, and the largest symbol (version 40) at level L holds 23648 bits\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"kanji.png"});
}

TEST_F(Cli, HelpAndVersion) {
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* word : {"Usage: tavrik-encode [OPTION]... [TEXT]", "--output FILE",
                           "--clipboard", "--encoding NAME", "utf-8-bom", "--level L|M|Q|H",
                           "--quiet-zone N", "--scale N", "--invert", "--version", "Exit status"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  EXPECT_EQ(Run({"-h"}).out, help.out);
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tavrik-encode ") + TAVRIK_VERSION + "\n");
}

TEST_F(Cli, ClipboardWithoutDisplayIsAnError) {
  // The offscreen platform lets a Qt program start without any display, so the last set checks
  // that --clipboard does not report success there.
  const std::vector<std::string> environments[] = {
      {"DISPLAY", "WAYLAND_DISPLAY"},
      {"DISPLAY=:9873", "WAYLAND_DISPLAY"},  // no server there
      {"DISPLAY=:9873", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen"},
  };
  for (const auto& env : environments) {
    SCOPED_TRACE(env.front());
    const RunResult r = Run({"--clipboard", "x"}, "", env);
    EXPECT_EQ(r.status, 2);
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // test for the prefix. Together with the newline count it requires a single line of message.
    EXPECT_EQ(r.err.rfind("tavrik-encode: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // The picture would be (21 + 200) * 64 = 14144 pixels wide. The display named here has no
  // server, so the message about size must come ahead of a complaint about the display.
  const RunResult huge =
      Run({"--clipboard", "--scale", "64", "--quiet-zone", "100", "x"}, "", {"DISPLAY=:9873"});
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.err.find("at most 8192"), std::string::npos) << huge.err;
}

// ---------------------------------------------------------------- qrencode habits

// The pHYs chunk of a PNG: pixels per unit on x and y, and the unit.
struct Phys {
  png_uint_32 x = 0, y = 0;
  // Starts outside the two units PNG defines, 0 for unknown and 1 for the metre.
  int unit = -1;
};

// Gives nullopt both for a file that cannot be read and for a PNG without the chunk, so a test for
// absence should first know that the file was written.
std::optional<Phys> ReadPhys(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::optional<Phys> found;
  // When libpng meets an error it jumps back here with a nonzero value. The block is then skipped,
  // found stays empty, and the clean-up below still runs.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Stops before the image data, which is enough because pHYs has to come ahead of it.
    png_read_info(png, info);
    Phys p;
    if (png_get_pHYs(png, info, &p.x, &p.y, &p.unit) != 0) found = p;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return found;
}

// The picture as a phone would see it on white paper.
tavrik_test::GrayImage OverWhite(const Picture& p) {
  tavrik_test::GrayImage g;
  g.width = p.width;
  g.height = p.height;
  for (uint32_t px : p.pixels) {
    const uint32_t a = px >> 24;
    const uint32_t grey = (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF)) / 3;
    // Mixes the grey with white by alpha. 0xC0004D40 has grey (0 + 77 + 64) / 3 = 47 and alpha
    // 192, which gives (47 * 192 + 255 * 63) / 255 = 98. At alpha 0 the result is 255 whatever the
    // stored colour.
    g.pixels.push_back(static_cast<uint8_t>((grey * a + 255 * (255 - a)) / 255));
  }
  return g;
}

// Every route to a format must give the same bytes as the plain one, so the output must not depend
// on the file's name or the time of the run.
TEST_F(Cli, StandardOutputAndFormatOption) {
  const std::string text = "https://example.com/tavrik";
  ASSERT_EQ(Run({"-o", "ref.png", text}).status, 0);
  ASSERT_EQ(Run({"-o", "ref.svg", text}).status, 0);
  const std::string refPng = ReadFile(dir / "ref.png");
  const std::string refSvg = ReadFile(dir / "ref.svg");
  const std::string refTxt = Run({text}).out;
  EXPECT_EQ(DecodedFile(dir / "ref.png"), Hex(text));
  struct Case {
    std::vector<std::string> args;
    std::string file;  // empty: standard output
    const std::string* expected;
  };
  // Without a format, -o - means PNG. A format without -o goes to standard output, and an explicit
  // format wins over the file's extension without a warning.
  const Case cases[] = {
      {{"-o", "-"}, "", &refPng},
      {{"-o", "-", "--format", "svg"}, "", &refSvg},
      {{"-o", "-", "--format=TXT"}, "", &refTxt},
      {{"--format", "png"}, "", &refPng},
      {{"--format", "svg"}, "", &refSvg},
      {{"--format", "txt"}, "", &refTxt},
      {{"-o", "picture", "--format", "png"}, "picture", &refPng},
      {{"-o", "picture.dat", "--format", "svg"}, "picture.dat", &refSvg},
      {{"-o", "picture.svg", "--format", "png"}, "picture.svg", &refPng},
      {{"-o", "drawing.TXT"}, "drawing.TXT", &refTxt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    std::vector<std::string> args = c.args;
    args.push_back(text);
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (c.file.empty()) {
      // Checked as a boolean to keep raw PNG bytes out of the failure message.
      EXPECT_TRUE(r.out == *c.expected);
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(ReadFile(dir / c.file) == *c.expected);
      fs::remove(dir / c.file);
    }
  }
}

TEST_F(Cli, ColoursAndTransparency) {
  struct Case {
    std::string foreground, background;
    uint32_t ink, paper;  // ARGB as read back
  };
  // The option puts alpha last, the stored pixel puts it first. For #004d40c0 on white, alpha is
  // 192 of 255: red 255 * 63 / 255 = 63 (3F), green (77 * 192 + 255 * 63) / 255 = 121 (79), blue
  // 111 (6F), each rounded.
  const Case cases[] = {
      {"#1a237e", "#FFF8E1", 0xFF1A237Eu, 0xFFFFF8E1u},
      {"000000", "#ffffff00", 0xFF000000u, 0x00FFFFFFu},  // transparent background
      // Translucent ink over white paper: the two composed, as in the SVG.
      {"#004d40c0", "#ffffff", 0xFF3F796Fu, 0xFFFFFFFFu},
      // Over a transparent background it stays translucent.
      {"#004d40c0", "#00000000", 0xC0004D40u, 0x00000000u},
  };
  const std::string text = "Tavrik colours";
  ASSERT_EQ(Run({"-o", "plain.png", text}).status, 0);
  const auto plain = ReadPng(dir / "plain.png");
  ASSERT_TRUE(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.foreground + " on " + c.background);
    const std::vector<std::string> colours{"--foreground", c.foreground, "--background",
                                           c.background};
    // The output name has to stay at index 1, as the SVG run below replaces it there. The colour
    // options come after the text, so options must be accepted in that place too.
    std::vector<std::string> args{"-o", "c.png", text};
    args.insert(args.end(), colours.begin(), colours.end());
    ASSERT_EQ(Run(args).status, 0);
    const auto png = ReadPng(dir / "c.png");
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, plain->width);
    // The window's picture, pixel for pixel, in the two colours.
    size_t wrong = 0;
    // Uses the default picture as the map of which pixels are ink, so a shifted or altered symbol
    // fails as well as a wrong colour.
    for (size_t i = 0; i < png->pixels.size(); ++i)
      wrong += png->pixels[i] != (plain->pixels[i] == tavrik::claBlack ? c.ink : c.paper);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Decoded(OverWhite(*png)), Hex(text));

    // The SVG carries the same colours; rendered, it reads the same.
    args[1] = "c.svg";
    ASSERT_EQ(Run(args).status, 0);
    const std::string render =
        "rsvg-convert -o '" + (dir / "svg.png").string() + "' '" + (dir / "c.svg").string() + "'";
    ASSERT_EQ(std::system(render.c_str()), 0);
    const auto rendered = ReadPng(dir / "svg.png");
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->width, png->width);
    EXPECT_EQ(rendered->At(0, 0) >> 24, c.paper >> 24) << "the quiet zone's alpha";
    if ((c.paper >> 24) == 0xFF) {
      EXPECT_EQ(rendered->At(0, 0), c.paper);
    }
    // Pixel for pixel where opaque; see-through pixels by their alpha, as
    // a renderer stores no colour under alpha 0.
    size_t differ = 0;
    for (size_t i = 0; i < png->pixels.size(); ++i) {
      const uint32_t a = png->pixels[i], b = rendered->pixels[i];
      // Translucent ink over a transparent background falls in the second branch too: there only
      // the alpha C0 is compared, not the colour under it.
      differ += (a >> 24) == 0xFF ? a != b : (a >> 24) != (b >> 24);
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(Decoded(OverWhite(*rendered)), Hex(text));
  }
  // Bad colours are usage errors.
  fs::remove(dir / "c.png");
  fs::remove(dir / "c.svg");
  fs::remove(dir / "svg.png");
  // Taken after the clean-up, so it lists just what should remain, and a bad.png left by a refused
  // colour would stand out.
  const std::vector<std::string> kept = Files();
  for (const char* bad : {"red", "#12345", "#1234567", "#gg0000", "#", ""})
    ExpectUsageError({"--foreground", bad, "-o", "bad.png", "x"}, kept);
}

TEST_F(Cli, DpiIsStoredInThePng) {
  struct Case {
    std::string dpi;
    png_uint_32 perMetre;  // dpi / 0.0254, rounded
  };
  // For example 72 / 0.0254 = 2834.6, stored as 2835, and 1 / 0.0254 = 39.4, stored as 39. The
  // values 1 and 100000 are the ends of the range; 0 and 100001 are refused below.
  const Case cases[] = {{"72", 2835}, {"96", 3780}, {"300", 11811}, {"1", 39}, {"100000", 3937008}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    ASSERT_EQ(Run({"--dpi", c.dpi, "-o", "d.png", "dpi"}).status, 0);
    const auto phys = ReadPhys(dir / "d.png");
    ASSERT_TRUE(phys);
    EXPECT_EQ(phys->x, c.perMetre);
    EXPECT_EQ(phys->y, c.perMetre);
    EXPECT_EQ(phys->unit, PNG_RESOLUTION_METER);
    EXPECT_EQ(DecodedFile(dir / "d.png"), Hex("dpi"));
  }
  ASSERT_EQ(Run({"-o", "d.png", "dpi"}).status, 0);
  EXPECT_FALSE(ReadPhys(dir / "d.png")) << "no pHYs unless asked";
  // The calls below name no file that may exist, so the picture from the successful run has to go
  // first.
  fs::remove(dir / "d.png");
  for (const char* bad : {"0", "100001", "72dpi", "-5"})
    ExpectUsageError({"--dpi", bad, "-o", "d.png", "x"});
}

// ---------------------------------------------------------------- batch

TEST_F(Cli, BatchWritesOneNumberedFilePerLine) {
  // CRLF and LF ends, an empty line, a last line without an end.
  const std::string input = "first\r\nsecond\n\n" + kWindowText + "\r\nlast";
  // The empty string stands for the empty line, which still gets number 3 and a picture. It is
  // also the signal below to compare pixels instead of decoding.
  const std::vector<std::string> expected = {Hex("first"), Hex("second"), "", kWindowTextSjis,
                                             Hex("last")};
  WriteFile(dir / "lines.txt", input);
  fs::create_directory(dir / "out");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
  };
  // The width after the colon pads with zeros, and a name may hold more than one field. Input is
  // passed to all three runs, but the second alone reads its lines from there.
  const Case cases[] = {
      {{"--batch", "lines.txt", "-o", "out/{n}.png"},
       {"1.png", "2.png", "3.png", "4.png", "5.png"}},
      {{"--batch", "-", "-o", "out/card-{n:3}.png"},
       {"card-001.png", "card-002.png", "card-003.png", "card-004.png", "card-005.png"}},
      {{"--batch=lines.txt", "-oout/{n}-{n:2}.dat", "--format", "png"},
       {"1-01.dat", "2-02.dat", "3-03.dat", "4-04.dat", "5-05.dat"}},
  };
  tavrik::TBitmap empty;
  tavrik::GetQRImage(u"", empty);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    const RunResult r = Run(c.args, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress bar unless stderr is a terminal";
    EXPECT_EQ(r.out, "");
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir / "out"))
      written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.names);
    for (size_t i = 0; i < c.names.size(); ++i) {
      SCOPED_TRACE(c.names[i]);
      const auto png = ReadPng(dir / "out" / c.names[i]);
      ASSERT_TRUE(png);
      if (expected[i].empty()) {  // the empty text: the window's own picture of it
        ASSERT_EQ(png->width, empty.Width());
        for (int y = 0; y < png->height; ++y)
          for (int x = 0; x < png->width; ++x) ASSERT_EQ(png->At(x, y), empty.Pixel(x, y));
      } else {
        EXPECT_EQ(Decoded(ToGray(*png)), expected[i]);
      }
    }
    // Emptied between cases, since the check above lists the whole directory and would find the
    // earlier names.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
  }
  // The other options apply to every line; the format follows the name.
  ASSERT_EQ(Run({"--batch", "lines.txt", "-o", "out/{n}.svg", "--scale", "2"}).status, 0);
  // "second" fits version 1: (21 + 8) * 2 = 58 pixels.
  EXPECT_NE(ReadFile(dir / "out" / "2.svg").find("width=\"58\""), std::string::npos);
  // Nothing to do is no failure.
  EXPECT_EQ(Run({"--batch", "-", "-o", "out/{n}.png"}, "").status, 0);
}

TEST_F(Cli, BatchReportsBadLinesByNumberAndWritesTheOthers) {
  // A line past the bound ends the batch: what follows it cannot be trusted
  // to start a line, so line 8 is not written.
  const std::string input = "ok 1\ncaf\xE9\n" + std::string(2954, 'a') +
                            "\nok 4\nSmile \xF0\x9F\x98\x80\nok 6\n" + std::string(70000, 'b') +
                            "\r\nok 8";
  const RunResult r = Run({"--batch", "-", "-o", "{n}.png"}, input);
  // A bad line makes the whole batch exit 1, even for invalid UTF-8, which exits 2 when it is the
  // single text of a run.
  EXPECT_EQ(r.status, 1);
  const std::string expected =
      "tavrik-encode: line 2: the text is not valid UTF-8\n"
      "tavrik-encode: line 3: the text is too long for a QR Code symbol: 2954 bytes in "
      "Shift-JIS, and the largest symbol (version 40) at level L holds 2953\n"
      "tavrik-encode: line 5: warning: 1 character has no Shift-JIS form and became '?' "
      "(--encoding utf-8 keeps them)\n"
      "tavrik-encode: line 7: longer than 32768 bytes, more than any QR Code symbol holds; the "
      "batch stops here, as what follows cannot be trusted to start a line\n";
  // The exact comparison also fixes the order: messages follow the line numbers, however the work
  // is shared out.
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(Files(), (std::vector<std::string>{"1.png", "4.png", "5.png", "6.png"}));
  EXPECT_EQ(DecodedFile(dir / "1.png"), Hex("ok 1"));
  EXPECT_EQ(DecodedFile(dir / "4.png"), Hex("ok 4"));
  EXPECT_EQ(DecodedFile(dir / "5.png"), Hex("Smile ?"));
  EXPECT_EQ(DecodedFile(dir / "6.png"), Hex("ok 6"));
  // Warnings alone do not fail a batch.
  EXPECT_EQ(Run({"--batch", "-", "-o", "w{n}.png"}, "\xE2\x82\xAC\n").status, 0);
}

TEST_F(Cli, BatchUsageErrorsExitTwoWithOneLine) {
  // The list itself is good, so in the cases that read it the refusal has to come from the other
  // arguments.
  WriteFile(dir / "lines.txt", "a\nb\n");
  const std::vector<std::string> cases[] = {
      {"--batch", "lines.txt", "-o", "same.png"},  // every line the same file
      {"--batch", "lines.txt"},
      {"--batch", "lines.txt", "-o", "-"},
      {"--batch", "lines.txt", "--format", "png"},
      {"--batch", "lines.txt", "-o", "{n}.png", "text"},
      {"--batch", "lines.txt", "-o", "{n}.png", "--clipboard"},
      {"--batch", "lines.txt", "-o", "{n}.jpg"},
      {"--batch", "lines.txt", "-o", "{n:0}.png"},
      {"--batch", "lines.txt", "-o", "{n:10}.png"},
      {"--batch", "lines.txt", "-o", "missing/{n}.png"},
      {"--batch", "lines.txt", "-o", "lines.txt/{n}.png"},
      {"--batch", "missing.txt", "-o", "{n}.png"},
      {"--batch", "", "-o", "{n}.png"},
  };
  for (const auto& args : cases) ExpectUsageError(args, {"lines.txt"});
}

TEST_F(Cli, BatchOfManyLinesWritesEveryOne) {
  // Enough lines for every core and more than one chunk's worth of files.
  constexpr int kLines = 2500;
  std::string input;
  // Each line gets its own number, so a file written with another line's text is caught when it is
  // decoded.
  for (int i = 1; i <= kLines; ++i) input += "id-" + std::to_string(i * 7919) + "\n";
  fs::create_directory(dir / "ids");
  const RunResult r = Run({"--batch", "-", "-o", "ids/{n:4}.png"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Every file whole, with the mode a new file gets, whichever thread wrote it.
  const mode_t mask = umask(0);
  // The mask can be read only by setting a new one, so it is put back at once; left at 0, it would
  // open up the files this process makes later.
  umask(mask);
  // With a mask of 022 this is 0644. A file first made under a private temporary mode and then
  // renamed would show up here if its mode were not corrected.
  const auto wanted = static_cast<fs::perms>(0666 & ~mask);
  size_t files = 0, otherMode = 0;
  for (const auto& e : fs::directory_iterator(dir / "ids")) {
    files += e.is_regular_file();
    otherMode += (e.status().permissions() & fs::perms::all) != wanted;
  }
  EXPECT_EQ(files, static_cast<size_t>(kLines));
  EXPECT_EQ(otherMode, 0u);
  // Every file holds its own line: a sample across the chunks, read by zbar.
  for (int i : {1, 2, 999, 2048, 2049, 2500}) {
    char name[16];
    // The format has to match the {n:4} in the output name above.
    std::snprintf(name, sizeof name, "%04d.png", i);
    EXPECT_EQ(DecodedFile(dir / "ids" / name), Hex("id-" + std::to_string(i * 7919))) << name;
  }
}

// ---------------------------------------------------------------- no toolkit

TEST_F(Cli, MapsNoQtLibrary) {
  // ldd follows dependencies of dependencies, so a Qt library pulled in by another library is
  // listed too. Its error text is joined to the output to appear in the failure messages.
  const std::string command = std::string("ldd '") + TAVRIK_ENCODE + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  // Reads to the end before pclose, so that ldd can finish writing and its exit status is its own.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << out;
  // Shows that ldd really listed libraries; without it, an empty or unexpected output would pass
  // the search for Qt.
  EXPECT_NE(out.find("libc.so"), std::string::npos) << out;
  EXPECT_EQ(out.find("Qt"), std::string::npos) << out;
  EXPECT_EQ(out.find("not found"), std::string::npos) << out;
}

// A display that takes the connection and never says a word.
class MuteDisplay {
 public:
  MuteDisplay() {
    mkdir("/tmp/.X11-unix", 01777);
    // Starting from the process id makes it less likely that two test runs try the same number. If
    // none up to 5999 can be bound, the display name stays empty, and the caller has to check for
    // that.
    for (int n = 4000 + getpid() % 1000; n < 6000; ++n) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(path)) continue;
      // Close-on-exec keeps the program under test from inheriting the listening socket.
      fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      // Listening is enough for a client's connect to succeed, as the kernel queues it. Nobody
      // reads or answers, so the client is left waiting for the reply to its first message.
      if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd_, 8) == 0) {
        // Set only once the socket is bound and listening, so the destructor removes no socket
        // file that belongs to another display.
        path_ = path;
        display_ = ":" + std::to_string(n);
        return;
      }
      close(fd_);
      fd_ = -1;
    }
  }
  ~MuteDisplay() {
    if (fd_ >= 0) close(fd_);
    // Closing a Unix socket leaves its file behind, so it has to be removed by name.
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Display() const { return display_; }
  // Whether anybody connected (and was left waiting).
  bool WasCalled() const {
    const int caller = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (caller < 0) return false;
    close(caller);
    return true;
  }

 private:
  int fd_ = -1;
  std::string path_;
  std::string display_;
};

TEST_F(Cli, ClipboardGivesUpOnADisplayThatNeverAnswers) {
  MuteDisplay mute;
  // An empty name would leave DISPLAY blank, and the run would then test a missing display instead
  // of a silent one.
  ASSERT_FALSE(mute.Display().empty());
  const RunResult r =
      Run({"--clipboard", "x"}, "", {"DISPLAY=" + mute.Display(), "WAYLAND_DISPLAY"}, 60);
  // These two checks hold for either build; the message itself depends on whether clipboard
  // support was compiled in, and just the build that has it is expected to connect.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
#if TAVRIK_HAVE_KEEPER
  EXPECT_EQ(r.err, "tavrik-encode: the display '" + mute.Display() +
                       "' did not answer within 5 seconds; nothing was put on the clipboard\n");
  EXPECT_TRUE(mute.WasCalled()) << "the keeper never reached the display";
#else
  EXPECT_NE(r.err.find("built without clipboard support"), std::string::npos) << r.err;
#endif
}

}  // namespace
