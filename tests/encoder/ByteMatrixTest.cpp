/*
 * Checks the matrix of byte cells: filling, coordinate order, value range, shared and copied
 * storage, and access outside the edges. Cells are read through Get and, row by row, through Hash,
 * whose expected strings hold one letter per row, 'A' plus the row's sum modulo 26. A cell holding
 * 255 is the empty mark: Get returns it as -1, while Hash and the raw rows see 255.
 */
#include <gtest/gtest.h>

#include <string>

#include "VelmarQREncoder.h"

using velmar::TByteMatrix;

namespace {

int CountCells(const TByteMatrix& m, int value) {
  int n = 0;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) n += m.Get(x, y) == value ? 1 : 0;
  return n;
}

}  // namespace

TEST(ByteMatrix, NewMatrixIsLightAndClearFillsEveryCell) {
  TByteMatrix m(21, 21);
  EXPECT_EQ(m.Width(), 21);
  EXPECT_EQ(m.Height(), 21);
  EXPECT_EQ(CountCells(m, 0), 441);
  EXPECT_EQ(m.Hash(), std::string(21, 'A'));

  m.Clear(255);
  EXPECT_EQ(CountCells(m, -1), 441);
  // Each row sums to 21 * 255 = 5355, and 5355 mod 26 is 25.
  EXPECT_EQ(m.Hash(), std::string(21, 'Z'));

  m.Clear(1);
  EXPECT_EQ(CountCells(m, 1), 441);
  EXPECT_EQ(m.Hash(), std::string(21, 'V'));  // 21 mod 26
}

TEST(ByteMatrix, NonSquareRowsAndColumnsAreNotSwapped) {
  TByteMatrix m(5, 3);  // 5 columns, 3 rows
  EXPECT_EQ(m.Width(), 5);
  EXPECT_EQ(m.Height(), 3);
  // The setter takes column then row, while the raw array is indexed row first.
  m.SetInteger(4, 2, 1);
  EXPECT_EQ(m.Get(4, 2), 1);
  EXPECT_EQ(m.GetArray()[2][4], 1);
  // Only row 2 has a sum other than 0, namely 1, which gives 'B'.
  EXPECT_EQ(m.Hash(), "AAB");
  EXPECT_EQ(m.Get(2, 4), -1);  // outside: there is no row 4
}

TEST(ByteMatrix, SetIntegerKeepsTheLowByteAndSetBooleanStoresZeroOrOne) {
  TByteMatrix m(21, 21);
  m.SetInteger(3, 4, -1);
  EXPECT_EQ(m.Get(3, 4), -1);
  m.SetInteger(3, 4, 257);
  EXPECT_EQ(m.Get(3, 4), 1);
  // A signed byte would give -56 here; of the values above 127, 255 is the one expected back as
  // negative.
  m.SetInteger(3, 4, 200);
  EXPECT_EQ(m.Get(3, 4), 200);
  m.SetBoolean(3, 4, true);
  EXPECT_EQ(m.Get(3, 4), 1);
  m.SetBoolean(3, 4, false);
  EXPECT_EQ(m.Get(3, 4), 0);
  // Row 4 now sums to 0 again; the hash sees an empty mark as 255.
  m.SetInteger(0, 4, -1);
  EXPECT_EQ(m.Hash()[4], 'A' + 255 % 26);
}

TEST(ByteMatrix, GetArraySharesTheCells) {
  TByteMatrix m(21, 21);
  // A copy of the row table still points at the matrix's own cells, so writes show in both
  // directions.
  velmar::T2DByteArray rows = m.GetArray();
  EXPECT_EQ(rows.Length(), 21);
  rows[7][3] = 1;  // row 7, column 3
  EXPECT_EQ(m.Get(3, 7), 1);
  m.SetInteger(5, 2, 255);
  EXPECT_EQ(rows[2][5], 255);
}

TEST(ByteMatrix, AssignMakesAnIndependentCopy) {
  TByteMatrix a(21, 21);
  a.SetInteger(1, 2, 1);
  // Starts with another, non-square size, so Assign has to take over the dimensions as well as the
  // cells.
  TByteMatrix b(3, 5);
  b.Assign(a);
  EXPECT_EQ(b.Width(), 21);
  EXPECT_EQ(b.Height(), 21);
  EXPECT_EQ(b.Get(1, 2), 1);
  EXPECT_EQ(b.Hash(), a.Hash());

  b.SetInteger(1, 2, 0);
  a.SetInteger(10, 10, -1);
  EXPECT_EQ(a.Get(1, 2), 1);
  EXPECT_EQ(b.Get(10, 10), 0);

  a.Assign(a);  // self-assignment keeps the cells
  EXPECT_EQ(a.Get(1, 2), 1);
}

TEST(ByteMatrix, CoordinatesOutsideReadEmptyAndAreNotWritten) {
  TByteMatrix m(21, 21);
  // One step outside each edge, then far away: 21 * 2^30 does not fit in 32 bits.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {21, 0}, {0, 21}, {-100000, 5}, {5, 1 << 30}}) {
    SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
    EXPECT_EQ(m.Get(x, y), -1);
    m.SetInteger(x, y, 1);
    m.SetBoolean(x, y, true);
  }
  // With rows stored end to end, (21, 0) would fall on (0, 1); the count shows no write landed in
  // a neighbouring row.
  EXPECT_EQ(CountCells(m, 0), 441);

  TByteMatrix none(-3, 4);  // a negative size gives an empty matrix
  EXPECT_EQ(none.Width(), 0);
  EXPECT_EQ(none.Get(0, 0), -1);
  none.Clear(255);
  // The height of 4 is kept, so there are four rows without cells, each summing to 0.
  EXPECT_EQ(none.Hash(), std::string(4, 'A'));
}
