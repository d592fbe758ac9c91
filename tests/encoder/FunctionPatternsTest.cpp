#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "MatrixUtil.h"
#include "SymbolLayoutUtil.h"
#include "VelmarQREncoder.h"

using velmar::TByteMatrix;
using velmar::TMatrixUtil;

namespace {

constexpr int kFinder[7][7] = {
    {1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 0, 1}, {1, 0, 1, 1, 1, 0, 1},
    {1, 0, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1},
};

// Alignment pattern centre coordinates of ISO/IEC 18004 Annex E.
const std::vector<int>& AlignmentCoordinates(int version) {
  static const std::vector<std::vector<int>> table = {
      {},
      {},
      {6, 18},
      {6, 22},
      {6, 26},
      {6, 30},
      {6, 34},
      {6, 22, 38},
      {6, 24, 42},
      {6, 26, 46},
      {6, 28, 50},
      {6, 30, 54},
      {6, 32, 58},
      {6, 34, 62},
      {6, 26, 46, 66},
      {6, 26, 48, 70},
      {6, 26, 50, 74},
      {6, 30, 54, 78},
      {6, 30, 56, 82},
      {6, 30, 58, 86},
      {6, 34, 62, 90},
      {6, 28, 50, 72, 94},
      {6, 26, 50, 74, 98},
      {6, 30, 54, 78, 102},
      {6, 28, 54, 80, 106},
      {6, 32, 58, 84, 110},
      {6, 30, 58, 86, 114},
      {6, 34, 62, 90, 118},
      {6, 26, 50, 74, 98, 122},
      {6, 30, 54, 78, 102, 126},
      {6, 26, 52, 78, 104, 130},
      {6, 30, 56, 82, 108, 134},
      {6, 34, 60, 86, 112, 138},
      {6, 30, 58, 86, 114, 142},
      {6, 34, 62, 90, 118, 146},
      {6, 30, 54, 78, 102, 126, 150},
      {6, 24, 50, 76, 102, 128, 154},
      {6, 28, 54, 80, 106, 132, 158},
      {6, 32, 58, 84, 110, 136, 162},
      {6, 26, 54, 82, 110, 138, 166},
      {6, 30, 58, 86, 114, 142, 170},
  };
  return table[static_cast<size_t>(version)];
}

TByteMatrix FunctionPatterns(int version, bool* error = nullptr) {
  const int n = 4 * version + 17;
  TByteMatrix m(n, n);
  TMatrixUtil util;
  util.ResetMatrix(m);
  util.PlaceFunctionPatterns(version, m);
  if (error) *error = util.MatrixUtilError();
  return m;
}

bool HasFinder(const TByteMatrix& m, int left, int top) {
  for (int dy = 0; dy < 7; ++dy)
    for (int dx = 0; dx < 7; ++dx)
      if (m.Get(left + dx, top + dy) != kFinder[dy][dx]) return false;
  return true;
}

bool HasAlignment(const TByteMatrix& m, int cx, int cy) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int ring = std::max(std::abs(dx), std::abs(dy));
      if (m.Get(cx + dx, cy + dy) != (ring == 1 ? 0 : 1)) return false;
    }
  return true;
}

// The 30 cells of the two format-information copies.
std::set<std::pair<int, int>> FormatCells(int n) {
  std::set<std::pair<int, int>> cells;
  for (int i = 0; i <= 8; ++i) {
    if (i == 6) continue;
    cells.insert({8, i});
    cells.insert({i, 8});
  }
  for (int i = 0; i < 8; ++i) cells.insert({n - 1 - i, 8});
  for (int i = 0; i < 7; ++i) cells.insert({8, n - 1 - i});
  return cells;
}

// The 36 cells of the two version-information blocks (versions 7 and up).
std::set<std::pair<int, int>> VersionCells(int version) {
  std::set<std::pair<int, int>> cells;
  if (version < 7) return cells;
  const int n = 4 * version + 17;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) {
      cells.insert({i, n - 11 + j});
      cells.insert({n - 11 + j, i});
    }
  return cells;
}

}  // namespace

TEST(FunctionPatterns, FindersSeparatorsDarkModuleAndTimingOfVersion1) {
  bool error = true;
  const TByteMatrix m = FunctionPatterns(1, &error);
  EXPECT_FALSE(error);
  EXPECT_TRUE(HasFinder(m, 0, 0));
  EXPECT_TRUE(HasFinder(m, 14, 0));
  EXPECT_TRUE(HasFinder(m, 0, 14));
  // Separators: a light L-shaped border around each finder.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(m.Get(i, 7), 0) << i;
    EXPECT_EQ(m.Get(7, i), 0) << i;
    EXPECT_EQ(m.Get(20 - i, 7), 0) << i;
    EXPECT_EQ(m.Get(13, i), 0) << i;
    EXPECT_EQ(m.Get(i, 13), 0) << i;
    EXPECT_EQ(m.Get(7, 20 - i), 0) << i;
  }
  EXPECT_EQ(m.Get(8, 13), 1);  // the dark module
  const int timing[] = {1, 0, 1, 0, 1};
  for (int i = 8; i <= 12; ++i) {
    EXPECT_EQ(m.Get(i, 6), timing[i - 8]) << i;
    EXPECT_EQ(m.Get(6, i), timing[i - 8]) << i;
  }
  // No alignment pattern: the bottom-right area is all empty.
  for (int y = 9; y < 21; ++y)
    for (int x = 9; x < 21; ++x) EXPECT_EQ(m.Get(x, y), -1) << x << "," << y;
}

TEST(FunctionPatterns, AlignmentPatternsSkipTheCentresOnFinders) {
  struct Case {
    int version;
    std::vector<std::pair<int, int>> centres;
  };
  const Case cases[] = {
      {2, {{18, 18}}},
      {7, {{22, 6}, {6, 22}, {22, 22}, {38, 22}, {22, 38}, {38, 38}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const TByteMatrix m = FunctionPatterns(c.version);
    for (auto [x, y] : c.centres) EXPECT_TRUE(HasAlignment(m, x, y)) << x << "," << y;
  }
  // Version 2: nothing lands at the centres (6, 18) and (18, 6), whose
  // patterns would reach the data cells (4, 16) and (16, 4).
  const TByteMatrix v2 = FunctionPatterns(2);
  EXPECT_EQ(v2.Get(4, 16), -1);
  EXPECT_EQ(v2.Get(16, 4), -1);
  EXPECT_EQ(v2.Get(8, 17), 1);  // dark module at (8, N - 8)
}

TEST(FunctionPatterns, EveryVersionHasItsAlignmentPatternsAndUnbrokenTiming) {
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(version);
    bool error = true;
    const TByteMatrix m = FunctionPatterns(version, &error);
    const int n = m.Width();
    EXPECT_FALSE(error);
    EXPECT_TRUE(HasFinder(m, 0, 0));
    EXPECT_TRUE(HasFinder(m, n - 7, 0));
    EXPECT_TRUE(HasFinder(m, 0, n - 7));
    EXPECT_EQ(m.Get(8, n - 8), 1);

    const std::vector<int>& coords = AlignmentCoordinates(version);
    int patterns = 0;
    for (int cy : coords)
      for (int cx : coords) {
        const bool onFinder = (cx == 6 && cy == 6) || (cx == 6 && cy == coords.back()) ||
                              (cx == coords.back() && cy == 6);
        if (onFinder) continue;
        EXPECT_TRUE(HasAlignment(m, cx, cy)) << cx << "," << cy;
        ++patterns;
      }
    if (version == 40) {
      EXPECT_EQ(patterns, 46);
    }

    // Where an alignment pattern crosses row or column 6 its modules agree
    // with the timing pattern, so both lines alternate from end to end.
    for (int i = 8; i <= n - 9; ++i) {
      ASSERT_EQ(m.Get(i, 6), (i + 1) % 2) << "row 6, column " << i;
      ASSERT_EQ(m.Get(6, i), (i + 1) % 2) << "column 6, row " << i;
    }
  }
}

// After the function patterns exactly the format cells, the version cells
// and the data cells are still empty; the data cells are counted by the
// standard's formula, independently of the layout code.
TEST(FunctionPatterns, EmptyCellsAreFormatVersionAndDataCells) {
  const std::pair<int, int> known[] = {{1, 238}, {2, 389}, {7, 1634}, {40, 29714}};
  for (auto [version, empty] : known)
    EXPECT_EQ(layout_test::RawDataModules(version) + 30 + (version >= 7 ? 36 : 0), empty);

  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(version);
    const TByteMatrix m = FunctionPatterns(version);
    const int n = m.Width();
    int emptyCells = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) emptyCells += m.Get(x, y) == -1 ? 1 : 0;
    const auto format = FormatCells(n);
    const auto versionCells = VersionCells(version);
    EXPECT_EQ(emptyCells, layout_test::RawDataModules(version) + static_cast<int>(format.size()) +
                              static_cast<int>(versionCells.size()));
    for (auto [x, y] : format) EXPECT_EQ(m.Get(x, y), -1) << "format cell " << x << "," << y;
    for (auto [x, y] : versionCells) EXPECT_EQ(m.Get(x, y), -1) << "version cell " << x << "," << y;
  }
}

TEST(FunctionPatterns, OccupiedCellsAreNotOverwrittenAndRaiseTheFlag) {
  // A new matrix holds 0 everywhere: not empty, so the first cell of every
  // block fails, and the dark module refuses the light cell.
  TByteMatrix m(21, 21);
  TMatrixUtil util;
  util.PlaceFunctionPatterns(1, m);
  EXPECT_TRUE(util.MatrixUtilError());
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) EXPECT_EQ(m.Get(x, y), 0) << x << "," << y;

  // A finder cut short: the cells before the occupied one stay written.
  TByteMatrix part(21, 21);
  TMatrixUtil builder;
  builder.ResetMatrix(part);
  part.SetInteger(3, 0, 0);
  builder.PlaceFunctionPatterns(1, part);
  EXPECT_TRUE(builder.MatrixUtilError());
  EXPECT_EQ(part.Get(2, 0), 1);
  EXPECT_EQ(part.Get(4, 0), -1);
  EXPECT_EQ(part.Get(0, 1), -1);
  EXPECT_TRUE(HasFinder(part, 14, 0));
}

TEST(FunctionPatterns, OutOfRangeVersionsAndSizesDoNotCrash) {
  for (int version : {-5, 0, 41, 1000}) {
    TByteMatrix m(21, 21);
    TMatrixUtil util;
    util.ResetMatrix(m);
    util.PlaceFunctionPatterns(version, m);
    EXPECT_TRUE(HasFinder(m, 0, 0)) << version;
  }
  // A version-40 layout on a small matrix writes only what fits.
  for (int side : {0, 1, 5, 21}) {
    TByteMatrix m(side, side);
    TMatrixUtil util;
    util.ResetMatrix(m);
    util.PlaceFunctionPatterns(40, m);
    if (side == 21) {
      EXPECT_TRUE(HasFinder(m, 14, 0));
    }
  }
}
