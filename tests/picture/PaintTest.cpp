// The picture layer: the canvas over the pixel buffer and the window's
// painting of a symbol, checked pixel by pixel and read back with zbar.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Bitmap.h"
#include "QRImage.h"
#include "VelmarQRCode.h"
#include "ZbarDecode.h"

using namespace tavrik;

namespace {

constexpr TAlphaColor kRed = 0xFFFF0000u;

// Pixels of colour c inside the box [x0, x1) x [y0, y1), and anywhere else.
struct Coverage {
  int inside = 0;
  int outside = 0;
};

Coverage Count(const TBitmap& bmp, TAlphaColor c, int x0, int y0, int x1, int y1) {
  Coverage cov;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.Pixel(x, y) == c)
        (x >= x0 && x < x1 && y >= y0 && y < y1 ? cov.inside : cov.outside)++;
  return cov;
}

tavrik_test::GrayImage ToGray(const TBitmap& bmp) {
  tavrik_test::GrayImage g;
  g.width = bmp.Width();
  g.height = bmp.Height();
  g.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  for (size_t i = 0; i < g.pixels.size(); ++i) g.pixels[i] = bmp.Bits()[i] == claBlack ? 0 : 255;
  return g;
}

}  // namespace

TEST(Canvas, FillRectCoversPixelsWhoseCentresLieInside) {
  struct Case {
    float l, t, r, b;
    int x0, y0, x1, y1;  // expected filled box
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0, 0, 4, 4, 0, 0, 4, 4},  // whole pixels: [left, right)
      {2, 3, 5, 4, 2, 3, 5, 4},
      {0.5f, 0.4f, 2.5f, 2.6f, 0, 0, 2, 3},  // centres 0.5 and 2.5: in at left, out at right
      {-5, -5, 2, 2, 0, 0, 2, 2},            // clipped at the top left
      {6, 6, 100, 1e9f, 6, 6, 8, 8},         // clipped at the bottom right
      {-inf, -inf, inf, inf, 0, 0, 8, 8},
      {3, 3, 3, 5, 0, 0, 0, 0},  // empty
      {5, 5, 2, 2, 0, 0, 0, 0},  // inverted
      {nan, 0, 4, 4, 0, 0, 0, 0},
      {20, 20, 30, 30, 0, 0, 0, 0},  // wholly outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    TBitmap bmp(8, 8);
    bmp.Canvas().BeginScene();
    bmp.Canvas().Fill().Color = kRed;
    bmp.Canvas().Fill().Kind = TBrushKind::Solid;
    bmp.Canvas().FillRect(c.l, c.t, c.r, c.b);
    bmp.Canvas().EndScene();
    const Coverage cov = Count(bmp, kRed, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(cov.inside, (c.x1 - c.x0) * (c.y1 - c.y0));
    EXPECT_EQ(cov.outside, 0);
  }
}

TEST(Canvas, DrawsOnlyInsideASceneWithASolidBrush) {
  TBitmap bmp(4, 4);
  int changes = 0;
  bmp.SetOnChange([&] { ++changes; });
  TCanvas& canvas = bmp.Canvas();
  canvas.Fill().Color = kRed;
  canvas.FillRect(0, 0, 4, 4);  // no scene yet
  EXPECT_EQ(Count(bmp, kRed, 0, 0, 4, 4).inside, 0);

  canvas.BeginScene();
  canvas.Fill().Kind = TBrushKind::None;
  canvas.FillRect(0, 0, 4, 4);
  EXPECT_EQ(Count(bmp, kRed, 0, 0, 4, 4).inside, 0);
  canvas.Fill().Kind = TBrushKind::Solid;
  canvas.FillRect(0, 0, 2, 2);
  canvas.FillRect(2, 2, 4, 4);
  EXPECT_EQ(changes, 0) << "a change is reported once, when the scene ends";
  canvas.EndScene();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Count(bmp, kRed, 0, 0, 4, 4).inside, 8);
  canvas.EndScene();  // unbalanced: ignored
  EXPECT_EQ(changes, 1);
}

TEST(Canvas, TranslucentColourBlendsOverThePixels) {
  TBitmap bmp(2, 1);
  bmp.Clear(claWhite);
  bmp.Canvas().BeginScene();
  bmp.Canvas().Fill().Color = 0x80000000u;  // half-transparent black
  bmp.Canvas().FillRect(0, 0, 1, 1);
  bmp.Canvas().Fill().Color = 0x000000FFu;  // fully transparent: no effect
  bmp.Canvas().FillRect(1, 0, 2, 1);
  bmp.Canvas().EndScene();
  EXPECT_EQ(bmp.Pixel(0, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(bmp.Pixel(1, 0), claWhite);
}

TEST(Bitmap, SetSizeClearsAndReportsAChange) {
  TBitmap bmp(3, 3);
  bmp.Clear(claWhite);
  int changes = 0;
  bmp.SetOnChange([&] { ++changes; });
  bmp.SetSize(5, 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bmp.Width(), 5);
  EXPECT_EQ(bmp.Height(), 2);
  EXPECT_EQ(Count(bmp, claNull, 0, 0, 5, 2).inside, 10);
  bmp.SetSize(-1, 7);
  EXPECT_TRUE(bmp.IsEmpty());
}

TEST(BitmapSurface, IsAnIndependentCopy) {
  TBitmap bmp(2, 2);
  bmp.Clear(claWhite);
  TBitmapSurface surface;
  surface.Assign(bmp);
  bmp.Canvas().BeginScene();
  bmp.Canvas().Fill().Color = claBlack;
  bmp.Canvas().FillRect(0, 0, 1, 1);
  bmp.Canvas().EndScene();
  bmp.SetSize(9, 9);
  ASSERT_EQ(surface.Width(), 2);
  ASSERT_EQ(surface.Height(), 2);
  for (TAlphaColor c : surface.Pixels()) EXPECT_EQ(c, claWhite);
}

// One bitmap painted again and again, as the window does: each picture must
// stand on its own whatever the one before was.
TEST(GetQRImage, PaintsEachSymbolAtFourPixelsPerModule) {
  const std::string initialSjis =
      "51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1";
  struct Case {
    const char* name;
    std::u16string text;
    int side;             // pixels; 32 means no symbol
    std::string sjisHex;  // what zbar must read, when not empty
  };
  const Case cases[] = {
      {"initial window text, version 2", u"QRコードにしたい文字列", 132, initialSjis},
      {"longest ASCII, version 40", std::u16string(2953, u'a'), 740, ""},
      {"one letter, version 1", u"A", 116, "41"},
      {"one byte too many", std::u16string(2954, u'a'), 32, ""},
      {"empty text, version 1", u"", 116, ""},
      {"1476 kana = 2952 bytes", std::u16string(1476, u'あ'), 740, ""},
      {"1477 kana = 2954 bytes", std::u16string(1477, u'あ'), 32, ""},
      {"initial text again", u"QRコードにしたい文字列", 132, initialSjis},
  };
  TBitmap bmp(2, 2);
  bmp.Clear(claWhite);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetQRImage(c.text, bmp);
    ASSERT_EQ(bmp.Width(), c.side);
    ASSERT_EQ(bmp.Height(), c.side);

    // Every pixel is written (the resize left them transparent), and the
    // outer 16-pixel band is the white quiet zone.
    int band = 0;
    for (int y = 0; y < c.side; ++y)
      for (int x = 0; x < c.side; ++x) {
        const TAlphaColor p = bmp.Pixel(x, y);
        ASSERT_TRUE(p == claBlack || p == claWhite) << std::hex << p << " at " << x << "," << y;
        const bool inBand = x < 16 || y < 16 || x >= c.side - 16 || y >= c.side - 16;
        if (inBand && p != claWhite) ++band;
      }
    EXPECT_EQ(band, 0);
    if (c.side == 32) continue;

    // The finder pattern's outer corner.
    EXPECT_EQ(Count(bmp, claBlack, 16, 16, 20, 20).inside, 16);

    // Module (row r, column c) is the 4 x 4 block at x = 4c, y = 4r.
    velmar::TVelmarQRCode qr;
    qr.SetData(c.text);
    qr.SetEncoding(velmar::qrShiftJIS);
    ASSERT_EQ(qr.Rows() * 4, c.side);
    int mismatches = 0;
    for (int y = 0; y < c.side; ++y)
      for (int x = 0; x < c.side; ++x)
        mismatches += (bmp.Pixel(x, y) == claBlack) != qr.IsBlack(y / 4, x / 4);
    EXPECT_EQ(mismatches, 0);

    if (c.text.empty()) continue;  // zbar reports no data for an empty symbol
    const auto bytes = tavrik_test::DecodeSingle(ToGray(bmp));
    ASSERT_TRUE(bytes.has_value()) << "zbar found no symbol";
    if (!c.sjisHex.empty()) {
      EXPECT_EQ(tavrik_test::Hex(*bytes), c.sjisHex);
    } else {
      EXPECT_EQ(bytes->size(), c.text[0] == u'a' ? 2953u : 2952u);
    }
  }
}
