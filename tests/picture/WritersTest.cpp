// The one rule from modules to pixels and the pictures drawn through it
// (the window's bitmap, PNG, SVG, terminal, RGBA) over a grid that is not
// square, as an rMQR symbol is: every module lands at its own row and
// column, and the pictures are as wide and as high as the grid says.
#include <gtest/gtest.h>
#include <png.h>

#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ModuleGrid.h"
#include "ModulePixels.h"
#include "PngWriter.h"
#include "QRImage.h"
#include "SvgText.h"
#include "TerminalText.h"
#include "VelmarQRCode.h"

using namespace tavrik;

namespace {

// Seven modules across, three down; no two rows or columns alike, so a
// transposed or mirrored picture cannot pass.
constexpr int kWidth = 7, kHeight = 3, kQuiet = 2, kScale = 3;
const char* const kCells[kHeight] = {"1101000", "0100111", "1011001"};

TModuleGrid Grid() {
  velmar::TByteMatrix matrix(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) matrix.SetBoolean(x, y, kCells[y][x] == '1');
  return TModuleGrid(matrix, 1, kQuiet);
}

// Dark at (Row, Column) of the whole area, from the cells above.
bool Dark(int Row, int Column) {
  const int y = Row - kQuiet, x = Column - kQuiet;
  return y >= 0 && x >= 0 && y < kHeight && x < kWidth && kCells[y][x] == '1';
}

TEST(ModuleGrid, KeepsWidthAndHeightApart) {
  const TModuleGrid grid = Grid();
  EXPECT_EQ(grid.Width(), kWidth);
  EXPECT_EQ(grid.Height(), kHeight);
  EXPECT_EQ(grid.Columns(), kWidth + 2 * kQuiet);
  EXPECT_EQ(grid.Rows(), kHeight + 2 * kQuiet);
  for (int r = -1; r <= grid.Rows(); ++r)
    for (int c = -1; c <= grid.Columns(); ++c)
      EXPECT_EQ(grid.IsBlack(r, c), Dark(r, c)) << r << "," << c;
}

// Foreground and background with four different bytes each, so that a
// swapped channel or colour shows.
constexpr TAlphaColor kInk = 0xC0123456u, kPaper = 0xFFFEDCBAu;

TPictureStyle Inked() {
  TPictureStyle style;
  style.Scale = kScale;
  style.Foreground = kInk;
  style.Background = kPaper;
  return style;
}

TEST(ModulePixels, EachModuleIsAScaleSquareOfItsColour) {
  const TModuleGrid grid = Grid();
  const TModulePixels pixels(grid, Inked());
  const int width = (kWidth + 2 * kQuiet) * kScale, height = (kHeight + 2 * kQuiet) * kScale;
  ASSERT_EQ(pixels.Width(), width);
  ASSERT_EQ(pixels.Height(), height);
  std::vector<uint8_t> rgba;
  RgbaPixels(pixels, rgba);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(width * height * 4));
  std::vector<TAlphaColor> colours(static_cast<size_t>(width));
  std::vector<uint8_t> darkBits(static_cast<size_t>((width + 7) / 8), 0xAA), lightBits = darkBits;
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    pixels.ColourRow(y / kScale, colours.data());
    pixels.BitRow(y / kScale, true, darkBits.data());
    pixels.BitRow(y / kScale, false, lightBits.data());
    for (int x = 0; x < width; ++x) {
      const bool dark = Dark(y / kScale, x / kScale);
      const TAlphaColor want = dark ? Blend(kInk, kPaper) : kPaper;
      const uint8_t* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
      const bool darkBit = (darkBits[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
      const bool lightBit = (lightBits[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
      wrong += pixels.IsDark(x, y) != dark || colours[static_cast<size_t>(x)] != want ||
               darkBit != dark || lightBit == dark ||
               (p[0] << 16 | p[1] << 8 | p[2] | static_cast<TAlphaColor>(p[3]) << 24) != want;
    }
    // The bits past the last pixel stay clear.
    for (int x = width; x < static_cast<int>(darkBits.size()) * 8; ++x)
      wrong += ((darkBits[static_cast<size_t>(x / 8)] | lightBits[static_cast<size_t>(x / 8)]) >>
                (7 - x % 8)) &
               1;
  }
  EXPECT_EQ(wrong, 0);
}

// The PNG's rows at every scale and over widths that end anywhere in a
// byte: each bit is its module's, the bits past the last pixel are clear,
// and nothing past the row's bytes is written.
TEST(ModulePixels, BitRowsHoldEveryPixelAtEveryScale) {
  std::mt19937 random(7);
  for (const int width : {1, 11, 21, 177}) {
    velmar::TByteMatrix matrix(width, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) matrix.SetBoolean(x, y, random() % 2 == 1);
    for (const int quiet : {0, 1, 4}) {
      const TModuleGrid grid(matrix, 1, quiet);
      for (int scale = 1; scale <= 64; ++scale) {
        SCOPED_TRACE("width " + std::to_string(width) + ", quiet zone " + std::to_string(quiet) +
                     ", scale " + std::to_string(scale));
        TPictureStyle style;
        style.Scale = scale;
        const TModulePixels pixels(grid, style);
        const size_t bytes = static_cast<size_t>((pixels.Width() + 7) / 8);
        for (int row = 0; row < grid.Rows(); ++row)
          for (const bool setDark : {true, false}) {
            std::vector<uint8_t> bits(bytes + 2, 0xAA);
            pixels.BitRow(row, setDark, bits.data());
            int wrong = 0;
            for (size_t x = 0; x < bytes * 8; ++x) {
              const bool bit = (bits[x / 8] >> (7 - x % 8)) & 1;
              const bool want = static_cast<int>(x) < pixels.Width() &&
                                grid.IsBlack(row, static_cast<int>(x) / scale) == setDark;
              wrong += bit != want;
            }
            EXPECT_EQ(wrong, 0) << "row " << row;
            EXPECT_EQ(bits[bytes], 0xAA);
            EXPECT_EQ(bits[bytes + 1], 0xAA);
          }
      }
    }
  }
}

// The window's painting is the same rule: any grid, any scale and colours,
// the foreground over the background, every pixel written.
TEST(PaintModules, PaintsTheRulesPixelsOfAnyGrid) {
  struct Case {
    TAlphaColor ink, paper;
  };
  const Case cases[] = {{claBlack, claWhite}, {kInk, kPaper}, {0x80FF0000u, claNull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.ink << " on " << c.paper);
    TPictureStyle style = Inked();
    style.Foreground = c.ink;
    style.Background = c.paper;
    TBitmap bmp(5, 5);
    bmp.Clear(claWhite);
    PaintModules(bmp, Grid(), style);
    ASSERT_EQ(bmp.Width(), (kWidth + 2 * kQuiet) * kScale);
    ASSERT_EQ(bmp.Height(), (kHeight + 2 * kQuiet) * kScale);
    int wrong = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        wrong +=
            bmp.Pixel(x, y) != (Dark(y / kScale, x / kScale) ? Blend(c.ink, c.paper) : c.paper);
    EXPECT_EQ(wrong, 0);
  }
}

// A PNG in memory as 8-bit grey, 0 where the foreground is.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

std::optional<Grey> ReadPng(const std::vector<uint8_t>& Png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, Png.data(), Png.size())) return std::nullopt;
  image.format = PNG_FORMAT_GRAY;
  Grey g;
  g.width = static_cast<int>(image.width);
  g.height = static_cast<int>(image.height);
  g.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  if (!png_image_finish_read(&image, nullptr, g.pixels.data(), 0, nullptr)) return std::nullopt;
  return g;
}

TEST(PngWriter, WritesEveryModuleAtItsRowAndColumn) {
  // Black on white is a grey PNG, other colours a palette: both paths.
  const TAlphaColor inks[] = {claBlack, 0xFF1A237Eu};
  for (TAlphaColor ink : inks) {
    SCOPED_TRACE(ink);
    TPictureStyle style;
    style.Scale = kScale;
    style.Foreground = ink;
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePng(Grid(), style, png, error)) << error;
    const auto grey = ReadPng(png);
    ASSERT_TRUE(grey);
    ASSERT_EQ(grey->width, (kWidth + 2 * kQuiet) * kScale);
    ASSERT_EQ(grey->height, (kHeight + 2 * kQuiet) * kScale);
    int wrong = 0;
    for (int y = 0; y < grey->height; ++y)
      for (int x = 0; x < grey->width; ++x)
        wrong += (grey->pixels[static_cast<size_t>(y * grey->width + x)] < 128) !=
                 Dark(y / kScale, x / kScale);
    EXPECT_EQ(wrong, 0);
  }
}

// A large symbol at scale 8 (a module a byte, every row eight times): every
// pixel right, and the repeated rows cost less than the modules. Noise of
// 177 x 177 modules holds 3.9 kB; written at 7.2 kB, where zlib level 4
// wrote 36 kB.
TEST(PngWriter, LargePicturesStaySmall) {
  std::mt19937 random(40);
  velmar::TByteMatrix matrix(177, 177);
  for (int y = 0; y < 177; ++y)
    for (int x = 0; x < 177; ++x) matrix.SetBoolean(x, y, random() % 2 == 1);
  const TModuleGrid grid(matrix, 40, 4);
  for (const TAlphaColor ink : {claBlack, 0xFF1A237Eu}) {
    SCOPED_TRACE(ink);
    TPictureStyle style;
    style.Scale = 8;
    style.Foreground = ink;
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePng(grid, style, png, error)) << error;
    EXPECT_LT(png.size(), 10000u);
    const auto grey = ReadPng(png);
    ASSERT_TRUE(grey);
    ASSERT_EQ(grey->width, 185 * 8);
    ASSERT_EQ(grey->height, 185 * 8);
    int wrong = 0;
    for (int y = 0; y < grey->height; ++y)
      for (int x = 0; x < grey->width; ++x)
        wrong += (grey->pixels[static_cast<size_t>(y * grey->width + x)] < 128) !=
                 grid.IsBlack(y / 8, x / 8);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SvgText, SizesAndRunsFollowTheGrid) {
  TPictureStyle style;
  style.Scale = kScale;
  const std::string svg = SvgText(Grid(), style);
  const int columns = kWidth + 2 * kQuiet, rows = kHeight + 2 * kQuiet;
  EXPECT_NE(svg.find("width=\"" + std::to_string(columns * kScale) + "\" height=\"" +
                     std::to_string(rows * kScale) + "\""),
            std::string::npos)
      << svg;
  EXPECT_NE(
      svg.find("viewBox=\"0 0 " + std::to_string(columns) + " " + std::to_string(rows) + "\""),
      std::string::npos);
  EXPECT_NE(svg.find("<rect width=\"" + std::to_string(columns) + "\" height=\"" +
                     std::to_string(rows) + "\""),
            std::string::npos);
  // Each subpath is one run of dark modules: "M column row h length v1h-length z".
  std::vector<std::vector<bool>> painted(rows, std::vector<bool>(columns));
  const std::regex run(R"(M(\d+) (\d+)h(\d+)v1h-(\d+)z)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), run); it != std::sregex_iterator();
       ++it) {
    const int c = std::stoi((*it)[1]), r = std::stoi((*it)[2]), n = std::stoi((*it)[3]);
    ASSERT_EQ(n, std::stoi((*it)[4]));
    ASSERT_LT(r, rows);
    ASSERT_LE(c + n, columns);
    for (int i = 0; i < n; ++i) painted[r][c + i] = true;
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) EXPECT_EQ(painted[r][c], Dark(r, c)) << r << "," << c;
}

// Each colour as fill="#rrggbb", with its alpha as an opacity of four
// significant digits, as printf's %.4g writes alpha / 255 (the files
// written before the SVG writer did it by whole numbers).
TEST(SvgText, ColoursAndTheirOpacity) {
  const struct {
    TAlphaColor Colour;
    const char* Fill;
  } cases[] = {
      {0xFF000000u, R"(fill="#000000")"},
      {0xFF12ABEFu, R"(fill="#12abef")"},
      {0x80FFFFFFu, R"(fill="#ffffff" fill-opacity="0.502")"},
      {0x01000000u, R"(fill="#000000" fill-opacity="0.003922")"},
      {0x03000000u, R"(fill="#000000" fill-opacity="0.01176")"},
      {0x19000000u, R"(fill="#000000" fill-opacity="0.09804")"},
      {0x33000000u, R"(fill="#000000" fill-opacity="0.2")"},
      {0xFE0A0B0Cu, R"(fill="#0a0b0c" fill-opacity="0.9961")"},
  };
  for (const auto& c : cases) {
    TPictureStyle style;
    style.Foreground = c.Colour;
    const std::string svg = SvgText(Grid(), style);
    EXPECT_NE(svg.find(std::string("<path ") + c.Fill + " d=\""), std::string::npos)
        << c.Fill << "\n"
        << svg;
  }
}

TEST(TerminalText, TwoRowsPerLineAcrossTheWholeWidth) {
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    const std::u16string text = velmar::FromUTF8(TerminalText(Grid(), invert));
    const int columns = kWidth + 2 * kQuiet, rows = kHeight + 2 * kQuiet;
    std::vector<std::u16string> lines;
    for (size_t at = 0, end; (end = text.find(u'\n', at)) != std::u16string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(static_cast<int>(lines.size()), (rows + 1) / 2);
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      ASSERT_EQ(static_cast<int>(lines[i].size()), columns);
      for (int c = 0; c < columns; ++c) {
        const char16_t ch = lines[i][c];
        const bool top = ch == u'\u2580' || ch == u'\u2588';
        const bool bottom = ch == u'\u2584' || ch == u'\u2588';
        EXPECT_EQ(top, Dark(2 * i, c) == invert) << i << "," << c;
        // The half row below the odd last row stays blank.
        EXPECT_EQ(bottom, 2 * i + 1 < rows && Dark(2 * i + 1, c) == invert) << i << "," << c;
      }
    }
  }
}

}  // namespace
