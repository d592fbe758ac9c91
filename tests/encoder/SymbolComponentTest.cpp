/*
 * Drives the component through its setters and checks three things together: the side length it
 * reports, the modules it reads back, and how often it encoded. Each setter keeps its own value
 * and encodes again only when that value changes, so the order of calls decides the count. Rows
 * and columns include the quiet zone on both sides, which is why an expected side is 4 x version +
 * 17 plus twice the quiet zone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "EncoderStages.h"
#include "VelmarQRCode.h"

using velmar::TVelmarQRCode;

namespace {

// Counts over the square from..to-1 on both axes. The range may reach outside the symbol, since
// such positions read light.
int CountDark(const TVelmarQRCode& code, int from, int to) {
  int dark = 0;
  for (int r = from; r < to; ++r)
    for (int c = from; c < to; ++c) dark += code.IsBlack(r, c) ? 1 : 0;
  return dark;
}

// What the main window does: text, then Shift-JIS, then quiet zone 4.
void AsTheWindowDoes(TVelmarQRCode& code, const std::u16string& text) {
  // The text goes in while the encoding is still automatic, so a text that isn't empty is encoded
  // here and again on the next line. The quiet zone is already 4, so the last call changes
  // nothing.
  code.SetData(text);
  code.SetEncoding(velmar::qrShiftJIS);
  code.SetQuietZone(4);
}

}  // namespace

TEST(SymbolComponent, NewComponentHasNoSymbol) {
  TVelmarQRCode code;
  EXPECT_EQ(code.Rows(), 0);
  EXPECT_EQ(code.Columns(), 0);
  EXPECT_EQ(code.QuietZone(), 4);
  EXPECT_EQ(code.Encoding(), velmar::qrAuto);
  EXPECT_TRUE(code.Data().empty());
  EXPECT_FALSE(code.IsBlack(0, 0));
  EXPECT_EQ(code.RegenerationCount(), 0);
}

TEST(SymbolComponent, OnlyChangedValuesEncodeAgain) {
  TVelmarQRCode code;
  code.SetData(u"");
  code.SetEncoding(velmar::qrAuto);
  code.SetQuietZone(4);
  // Writing the starting values again is no change, so there is still no symbol.
  EXPECT_EQ(code.RegenerationCount(), 0);
  EXPECT_EQ(code.Rows(), 0);

  code.SetData(u"ABC");
  EXPECT_EQ(code.RegenerationCount(), 1);
  EXPECT_EQ(code.Rows(), 29);
  code.SetData(u"ABC");
  code.SetEncoding(velmar::qrAuto);
  code.SetQuietZone(4);
  EXPECT_EQ(code.RegenerationCount(), 1);
  code.SetData(u"ABD");  // same length, another code unit
  EXPECT_EQ(code.RegenerationCount(), 2);
  code.SetEncoding(velmar::qrUTF8BOM);
  EXPECT_EQ(code.RegenerationCount(), 3);
  // The quiet zone counts as a change like the others: 21 + 2 x 10 = 41 rows.
  code.SetQuietZone(10);
  EXPECT_EQ(code.RegenerationCount(), 4);
  EXPECT_EQ(code.Rows(), 41);
}

TEST(SymbolComponent, QuietZoneFromZeroToOneHundred) {
  TVelmarQRCode code;
  code.SetData(u"ABC");
  struct Case {
    int write;
    int quietZone;
    int rows;
    bool encodes;
  };
  // The rows run in order on one component. Refused writes leave the quiet zone at 4, so the side
  // stays 21 + 8 = 29; the last row repeats 100 and must not encode.
  const Case cases[] = {
      {101, 4, 29, false}, {-1, 4, 29, false},    {INT_MIN, 4, 29, false},
      {0, 0, 21, true},    {100, 100, 221, true}, {100, 100, 221, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    const int before = code.RegenerationCount();
    code.SetQuietZone(c.write);
    EXPECT_EQ(code.QuietZone(), c.quietZone);
    EXPECT_EQ(code.Rows(), c.rows);
    EXPECT_EQ(code.Columns(), c.rows);
    EXPECT_EQ(code.RegenerationCount() - before, c.encodes ? 1 : 0);
  }
}

TEST(SymbolComponent, WindowSequenceEncodesTwiceForTextOnceForEmpty) {
  TVelmarQRCode text;
  AsTheWindowDoes(text, u"QRコードにしたい文字列");
  EXPECT_EQ(text.RegenerationCount(), 2);
  EXPECT_EQ(text.Rows(), 33);  // version 2 plus 2 x 4
  EXPECT_EQ(text.Encoding(), velmar::qrShiftJIS);

  TVelmarQRCode empty;
  AsTheWindowDoes(empty, u"");
  // Empty text equals the starting value, so only the change of encoding encodes. That still
  // yields a version 1 symbol, 21 + 8 rows.
  EXPECT_EQ(empty.RegenerationCount(), 1);
  EXPECT_EQ(empty.Rows(), 29);
}

TEST(SymbolComponent, OrientationOfTheAbcSymbol) {
  TVelmarQRCode code;
  AsTheWindowDoes(code, u"ABC");
  ASSERT_EQ(code.Rows(), 29);
  ASSERT_EQ(code.Columns(), 29);
  for (int i = 0; i < 29; ++i)
    for (int q : {0, 1, 2, 3, 25, 26, 27, 28}) {
      EXPECT_FALSE(code.IsBlack(q, i)) << "row " << q;
      EXPECT_FALSE(code.IsBlack(i, q)) << "column " << q;
    }
  // Finder corners, and the dark module at column 8, row 13 of the symbol.
  EXPECT_TRUE(code.IsBlack(4, 4));
  EXPECT_TRUE(code.IsBlack(4, 24));
  EXPECT_TRUE(code.IsBlack(24, 4));
  EXPECT_FALSE(code.IsBlack(24, 24));  // no finder at the bottom right
  // Row 13 and column 8 of the symbol, each moved by the quiet zone of 4.
  EXPECT_TRUE(code.IsBlack(17, 12));
  // The separator beside it (column 7, row 13) is light.
  EXPECT_FALSE(code.IsBlack(17, 11));

  // Every module as the encoder laid it out: row r, column c of the
  // component is cell (c - 4, r - 4) of the record's matrix.
  velmar::TEncoderStages encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(u"ABC", velmar::qrShiftJIS, velmar::TErrorCorrectionLevel::L(), record);
  ASSERT_NE(record.Matrix(), nullptr);
  // The matrix takes x before y, so column and row trade places between the two calls.
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c)
      ASSERT_EQ(code.IsBlack(r + 4, c + 4), record.Matrix()->Get(c, r) == 1) << r << "," << c;

  code.SetQuietZone(0);
  EXPECT_EQ(code.Rows(), 21);
  EXPECT_TRUE(code.IsBlack(0, 0));
  EXPECT_TRUE(code.IsBlack(13, 8));
}

TEST(SymbolComponent, PositionsOutsideReadLight) {
  TVelmarQRCode code;
  code.SetData(u"ABC");
  code.SetQuietZone(0);
  ASSERT_TRUE(code.IsBlack(0, 0));
  for (auto [r, c] : {std::pair{-1, 0},
                      {0, -1},
                      {21, 0},
                      {0, 21},
                      {INT_MAX, 0},
                      {0, INT_MAX},
                      {INT_MIN, INT_MIN}}) {
    EXPECT_FALSE(code.IsBlack(r, c)) << r << "," << c;
  }
}

TEST(SymbolComponent, TooLongTextGivesTheQuietZoneAlone) {
  TVelmarQRCode code;
  AsTheWindowDoes(code, u"ABC");
  ASSERT_EQ(code.Rows(), 29);
  // One byte more than version 40 holds at level L. No modules remain, and the side is 2 x 4 = 8.
  code.SetData(std::u16string(2954, u'x'));
  EXPECT_EQ(code.Rows(), 8);
  EXPECT_EQ(code.Columns(), 8);
  EXPECT_EQ(CountDark(code, -2, 12), 0);
  code.SetQuietZone(0);
  EXPECT_EQ(code.Rows(), 0);

  // The longest text that fits, 4 x 40 + 17 = 177, also shows that the component recovers after a
  // refused text.
  code.SetData(std::u16string(2953, u'x'));
  EXPECT_EQ(code.Rows(), 177);
  EXPECT_TRUE(code.IsBlack(0, 0));
}
