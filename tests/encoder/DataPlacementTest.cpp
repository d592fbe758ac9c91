/*
 * Checks where data bits land in a symbol and what the mask does to them. The placement tests
 * start from PreparedMatrix, where -1 marks a cell still free, let PlaceDataBits fill those cells,
 * and compare the result with PlacementOrder or with an unmasked run. GetDataMaskBit is itself
 * checked against a separate table of formulas, so the other tests can use it as their
 * expectation. Mask -1 places the bits unmasked. The last two tests go through BuildMatrix, which
 * draws the whole symbol.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "BitArray.h"
#include "MatrixUtil.h"
#include "SymbolLayoutUtil.h"
#include "VelmarQREncoder.h"

using layout_test::Cell;
using velmar::TBitArray;
using velmar::TByteMatrix;
using velmar::TErrorCorrectionLevel;
using velmar::TMaskUtil;
using velmar::TMatrixUtil;

namespace {

TBitArray Bits(int count, bool value) {
  TBitArray bits;
  for (int i = 0; i < count; ++i) bits.AppendBit(value);
  return bits;
}

// Before placement this is the number of data cells; after it, 0 means that no cell was left free.
int CountEmpty(const TByteMatrix& m) {
  int n = 0;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) n += m.Get(x, y) == -1 ? 1 : 0;
  return n;
}

// Mask conditions as ISO/IEC 18004 Table 10 writes them, i the row and j
// the column.
bool IsoMask(int mask, int i, int j) {
  switch (mask) {
    case 0:
      return (i + j) % 2 == 0;
    case 1:
      return i % 2 == 0;
    case 2:
      return j % 3 == 0;
    case 3:
      return (i + j) % 3 == 0;
    case 4:
      return (i / 2 + j / 3) % 2 == 0;
    case 5:
      // Two remainders add up to 0 only when both are 0, so i * j must be divisible by 6. Case 6
      // asks merely for an even sum: i * j = 1 gives 1 + 1 and passes there, but not here.
      return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
      return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7:
      return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default:
      return false;
  }
}

}  // namespace

// Side 177 is version 40, 4 * 40 + 17, so the loops reach each coordinate of the largest symbol.
// The argument orders differ: GetDataMaskBit takes the column first, IsoMask the row.
TEST(DataPlacement, MaskConditionsWithRowYAndColumnX) {
  for (int mask = 0; mask < 8; ++mask)
    for (int y = 0; y < 177; ++y)
      for (int x = 0; x < 177; ++x)
        ASSERT_EQ(TMaskUtil::GetDataMaskBit(mask, x, y), IsoMask(mask, y, x))
            << "mask " << mask << " at (" << x << ", " << y << ")";

  // Cases that tell the row from the column.
  EXPECT_TRUE(TMaskUtil::GetDataMaskBit(4, 3, 2));
  // Row 3, column 2 gives 3 / 2 + 2 / 3 = 1 + 0, odd; swapped, as in the line before, it is 1 + 1,
  // even.
  EXPECT_FALSE(TMaskUtil::GetDataMaskBit(4, 2, 3));
  EXPECT_TRUE(TMaskUtil::GetDataMaskBit(5, 2, 3));
  EXPECT_FALSE(TMaskUtil::GetDataMaskBit(7, 1, 1));
  EXPECT_TRUE(TMaskUtil::GetDataMaskBit(1, 1, 0));
  EXPECT_FALSE(TMaskUtil::GetDataMaskBit(1, 0, 1));
  EXPECT_TRUE(TMaskUtil::GetDataMaskBit(2, 0, 1));
  EXPECT_FALSE(TMaskUtil::GetDataMaskBit(2, 1, 0));

  // Any other mask number inverts everything.
  for (int mask : {8, 9, -2, 1000})
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {5, 7}, {176, 176}})
      EXPECT_TRUE(TMaskUtil::GetDataMaskBit(mask, x, y)) << mask;
}

TEST(DataPlacement, OrderOfVersion1) {
  const std::vector<Cell> order = layout_test::PlacementOrder(1);
  ASSERT_EQ(order.size(), 208u);
  // The first codeword fills the bottom-right 2 x 4 block, right cell first.
  const std::vector<Cell> first = {{20, 20}, {19, 20}, {20, 19}, {19, 19},
                                   {20, 18}, {19, 18}, {20, 17}, {19, 17}};
  EXPECT_EQ(std::vector<Cell>(order.begin(), order.begin() + 8), first);
  // The first column pair runs up to row 9 (three codewords), then the next
  // pair comes down from there.
  EXPECT_EQ(order[23], (Cell{19, 9}));
  // Columns 20 and 19 have 12 free rows, 20 up to 9, and take bits 0 to 23. Bit 24 starts the way
  // down, still right cell before left.
  EXPECT_EQ(order[24], (Cell{18, 9}));
  EXPECT_EQ(order[25], (Cell{17, 9}));
  EXPECT_EQ(order[26], (Cell{18, 10}));
  // Column 6 is skipped: pair (8, 7) is followed by pair (5, 4).
  EXPECT_EQ(order[206], (Cell{1, 12}));
  EXPECT_EQ(order[207], (Cell{0, 12}));
  std::set<std::pair<int, int>> distinct;
  for (const Cell& c : order) {
    EXPECT_NE(c.x, 6);
    distinct.insert({c.x, c.y});
  }
  EXPECT_EQ(distinct.size(), 208u);  // every data cell exactly once
}

TEST(DataPlacement, RemainderCellsOfVersion2) {
  const std::vector<Cell> order = layout_test::PlacementOrder(2);
  // 44 codewords take 352 bits, which leaves 7 of the 359 free cells without one.
  ASSERT_EQ(order.size(), 359u);
  const std::vector<Cell> remainder = {{0, 13}, {1, 14}, {0, 14}, {1, 15},
                                       {0, 15}, {1, 16}, {0, 16}};
  EXPECT_EQ(std::vector<Cell>(order.begin() + 352, order.end()), remainder);

  // With the 352 bits of version 2 all 1, the remainder cells hold 0 before
  // masking and the mask's value after.
  const TBitArray ones = Bits(352, true);
  for (int mask : {-1, 0, 3, 6}) {
    SCOPED_TRACE(mask);
    TByteMatrix m = layout_test::PreparedMatrix(2);
    TMatrixUtil util;
    util.PlaceDataBits(ones, mask, m);
    EXPECT_FALSE(util.MatrixUtilError());
    EXPECT_EQ(CountEmpty(m), 0);
    for (const Cell& c : remainder)
      EXPECT_EQ(m.Get(c.x, c.y), mask >= 0 && TMaskUtil::GetDataMaskBit(mask, c.x, c.y) ? 1 : 0);
    for (int k = 0; k < 352; ++k) {
      const Cell c = order[static_cast<size_t>(k)];
      ASSERT_EQ(m.Get(c.x, c.y), mask >= 0 && TMaskUtil::GetDataMaskBit(mask, c.x, c.y) ? 0 : 1);
    }
  }
}

TEST(DataPlacement, BitCountsOfVersions1And7) {
  struct Case {
    int version;
    int capacity;
  };
  for (const Case c : {Case{1, 208}, Case{7, 1568}}) {
    SCOPED_TRACE(c.version);
    const TByteMatrix prepared = layout_test::PreparedMatrix(c.version);
    EXPECT_EQ(CountEmpty(prepared), c.capacity);
    for (int count : {0, c.capacity - 1, c.capacity, c.capacity + 1}) {
      SCOPED_TRACE(count);
      // Each count works on a copy, as placement uses up the -1 cells that the next count needs
      // again.
      TByteMatrix m(prepared.Width(), prepared.Height());
      m.Assign(prepared);
      TMatrixUtil util;
      util.PlaceDataBits(Bits(count, true), -1, m);
      EXPECT_EQ(CountEmpty(m), 0);
      // Only bits left over are a fault; a short array is padded with 0.
      EXPECT_EQ(util.MatrixUtilError(), count > c.capacity);
    }
  }
  // Version 7: the walk passes over both version blocks, which keep the
  // version word even when every data bit is 1.
  TByteMatrix m = layout_test::PreparedMatrix(7);
  TMatrixUtil util;
  util.PlaceDataBits(Bits(1568, true), -1, m);
  // Bit k sits at column k / 3, row 34 + k % 3 of the lower-left block, so the loop reads from (5,
  // 36) for bit 17 down to (0, 34) for bit 0. The top six bits of 0x07C94 are 000111, the version
  // number 7.
  int word = 0;
  for (int k = 17; k >= 0; --k) word = (word << 1) | m.Get(k / 3, 34 + k % 3);
  EXPECT_EQ(word, 0x07C94);
}

TEST(DataPlacement, MaskTouchesOnlyTheDataCells) {
  TBitArray bits;
  for (int i = 0; i < 352; ++i) bits.AppendBit((i * 7 + i / 5) % 3 == 0);
  TByteMatrix plain = layout_test::PreparedMatrix(2);
  TMatrixUtil().PlaceDataBits(bits, -1, plain);
  for (int mask = 0; mask < 8; ++mask) {
    SCOPED_TRACE(mask);
    const TByteMatrix prepared = layout_test::PreparedMatrix(2);
    TByteMatrix masked(25, 25);
    masked.Assign(prepared);
    TMatrixUtil().PlaceDataBits(bits, mask, masked);
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 25; ++x) {
        // Once filled, a data cell can't be told from a function pattern, so the prepared matrix
        // is kept to decide. Pattern cells must be equal in both runs whatever the mask says
        // there.
        const bool dataCell = prepared.Get(x, y) == -1;
        const bool flipped = masked.Get(x, y) != plain.Get(x, y);
        ASSERT_EQ(flipped, dataCell && TMaskUtil::GetDataMaskBit(mask, x, y))
            << "(" << x << ", " << y << ")";
      }
  }
  // Mask 8 inverts every data cell.
  TByteMatrix all = layout_test::PreparedMatrix(2);
  TMatrixUtil().PlaceDataBits(bits, 8, all);
  int flipped = 0;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 25; ++x) flipped += all.Get(x, y) != plain.Get(x, y) ? 1 : 0;
  // 359 and not 352, because the remainder cells are inverted too.
  EXPECT_EQ(flipped, 359);
}

TEST(DataPlacement, BuildMatrixFillsEveryCellOfEveryVersion) {
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(version);
    const int n = 4 * version + 17;
    TBitArray bits;
    // Dividing first rounds down to whole codewords: 359 free cells give 352 bits.
    const int count = layout_test::RawDataModules(version) / 8 * 8;
    for (int i = 0; i < count; ++i) bits.AppendBit(i % 3 == 1);
    TByteMatrix m(n, n);
    TMatrixUtil util;
    util.BuildMatrix(bits, TErrorCorrectionLevel::L(), version, version % 8, m);
    EXPECT_FALSE(util.MatrixUtilError());
    EXPECT_EQ(CountEmpty(m), 0);
  }
}

TEST(DataPlacement, MisshapenMatricesDoNotCrash) {
  TMatrixUtil util;
  TByteMatrix wide(30, 21);
  util.BuildMatrix(Bits(208, true), TErrorCorrectionLevel::L(), 1, 0, wide);
  EXPECT_TRUE(util.MatrixUtilError());
  // Even side 7 has just 49 cells for 208 bits. Each size gets its own TMatrixUtil, so a flag
  // raised for one can't pass for another's.
  for (int side : {0, 1, 2, 7}) {
    TByteMatrix m(side, side);
    TMatrixUtil small;
    small.BuildMatrix(Bits(208, true), TErrorCorrectionLevel::L(), 1, 3, m);
    EXPECT_TRUE(small.MatrixUtilError()) << side;  // bits left over
  }
}
