#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BitArray.h"
#include "EncoderStages.h"
#include "MatrixUtil.h"
#include "VelmarQREncoder.h"
#include "VersionTable.h"

using velmar::TBitArray;
using velmar::TByteMatrix;
using velmar::TEncoder;
using velmar::TEncoderStages;
using velmar::TErrorCorrectionLevel;
using velmar::TMatrixUtil;

namespace {

// A matrix from rows of '0' and '1'.
TByteMatrix FromRows(const std::vector<std::string>& rows) {
  TByteMatrix m(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      m.SetInteger(static_cast<int>(x), static_cast<int>(y), rows[y][x] == '1' ? 1 : 0);
  return m;
}

// The same cells as one column.
TByteMatrix AsColumn(const std::string& cells) {
  std::vector<std::string> rows;
  for (char c : cells) rows.emplace_back(1, c);
  return FromRows(rows);
}

// The rules read cell by cell, as plainly as they are stated, to check the
// packed implementation on matrices of any size.
struct Reference {
  const TByteMatrix& m;

  int Runs(bool horizontal) const {
    const int lines = horizontal ? m.Height() : m.Width();
    const int length = horizontal ? m.Width() : m.Height();
    int score = 0;
    for (int a = 0; a < lines; ++a) {
      int run = 0;
      int prev = -1;
      for (int b = 0; b < length; ++b) {
        const int v = horizontal ? m.Get(b, a) : m.Get(a, b);
        run = v == prev ? run + 1 : 1;
        prev = v;
        if (run == 5) score += 3;
        if (run > 5) score += 1;
      }
    }
    return score;
  }

  int Blocks() const {
    int score = 0;
    for (int y = 0; y + 1 < m.Height(); ++y)
      for (int x = 0; x + 1 < m.Width(); ++x) {
        const int v = m.Get(x, y);
        if (m.Get(x + 1, y) == v && m.Get(x, y + 1) == v && m.Get(x + 1, y + 1) == v) score += 3;
      }
    return score;
  }

  int FinderLikes() const {
    static constexpr int kPattern[7] = {1, 0, 1, 1, 1, 0, 1};
    int score = 0;
    for (int y = 0; y < m.Height(); ++y)
      for (int x = 0; x < m.Width(); ++x)
        for (int dir = 0; dir < 2; ++dir) {
          auto at = [&](int k) { return dir == 0 ? m.Get(x + k, y) : m.Get(x, y + k); };
          const int pos = dir == 0 ? x : y;
          const int size = dir == 0 ? m.Width() : m.Height();
          if (pos + 6 >= size) continue;
          bool match = true;
          for (int k = 0; k < 7; ++k) match = match && at(k) == kPattern[k];
          if (!match) continue;
          const bool after =
              pos + 10 < size && at(7) == 0 && at(8) == 0 && at(9) == 0 && at(10) == 0;
          const bool before = pos >= 4 && at(-1) == 0 && at(-2) == 0 && at(-3) == 0 && at(-4) == 0;
          if (after || before) score += 40;
        }
    return score;
  }

  // At most one point (see MaskPenalty.cpp on why not ten per 5 %).
  int DarkBalance() const {
    int dark = 0;
    for (int y = 0; y < m.Height(); ++y)
      for (int x = 0; x < m.Width(); ++x) dark += m.Get(x, y) == 1 ? 1 : 0;
    const double ratio = static_cast<double>(dark) / (m.Width() * m.Height());
    return static_cast<int>(std::nearbyint(std::fabs(ratio * 100.0 - 50.0) / 50.0));
  }

  int Total() const { return Runs(true) + Runs(false) + Blocks() + FinderLikes() + DarkBalance(); }
};

TByteMatrix Random(int width, int height, uint32_t seed, int darkPercent) {
  TByteMatrix m(width, height);
  uint32_t s = seed;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s = s * 1664525u + 1013904223u;
      m.SetInteger(x, y, static_cast<int>((s >> 8) % 100) < darkPercent ? 1 : 0);
    }
  return m;
}

TByteMatrix WithDarkCells(int n, int dark) {
  TByteMatrix m(n, n);
  for (int i = 0; i < dark; ++i) m.SetInteger(i % n, i / n, 1);
  return m;
}

}  // namespace

TEST(MaskPenalty, RunsScoreThreePlusOnePerCellBeyondFive) {
  struct Case {
    std::string line;
    int score;
  };
  const Case cases[] = {
      {std::string(21, '0'), 19},
      {std::string(21, '1'), 19},
      {"00000111111", 7},
      {"0000", 0},
      {"00001", 0},
      {"00000", 3},
      {"10101010101010101010", 0},
      {"1111011110111101111", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TByteMatrix row = FromRows({c.line});
    TByteMatrix column = AsColumn(c.line);
    EXPECT_EQ(TEncoderStages::ScoreRunsInLines(row, true), c.score);
    EXPECT_EQ(TEncoderStages::ScoreRunsInLines(row, false), 0);
    EXPECT_EQ(TEncoderStages::ScoreRunsInLines(column, false), c.score);
    EXPECT_EQ(TEncoderStages::ScoreRunsInLines(column, true), 0);
    EXPECT_EQ(TEncoderStages::ScoreRuns(column), c.score);
  }
  // A run never continues into the next line: four lines of three light
  // cells score nothing either way.
  TByteMatrix lines = FromRows({"000", "000", "000", "000"});
  EXPECT_EQ(TEncoderStages::ScoreRunsInLines(lines, true), 0);
  EXPECT_EQ(TEncoderStages::ScoreRunsInLines(lines, false), 0);
}

TEST(MaskPenalty, BlocksCountEveryOverlappingTwoByTwo) {
  // A 3 x 3 dark block set into a checkerboard: four windows, 12 points.
  std::vector<std::string> rows;
  for (int y = 0; y < 9; ++y) {
    std::string row;
    for (int x = 0; x < 9; ++x) {
      const bool block = x >= 3 && x <= 5 && y >= 3 && y <= 5;
      row.push_back(block || (x + y) % 2 == 0 ? '1' : '0');
    }
    rows.push_back(row);
  }
  TByteMatrix m = FromRows(rows);
  EXPECT_EQ(TEncoderStages::ScoreBlocks(m), 12);
  TByteMatrix light = FromRows({"000", "000", "000"});
  EXPECT_EQ(TEncoderStages::ScoreBlocks(light), 12);
  TByteMatrix line = FromRows({"0000000000"});
  EXPECT_EQ(TEncoderStages::ScoreBlocks(line), 0);
}

TEST(MaskPenalty, FinderLikesNeedFourLightCellsInsideTheMatrix) {
  struct Case {
    std::string line;
    int score;
  };
  const Case cases[] = {
      {"000010111010000", 40},  // light on both sides: still one occurrence
      {"10111010000", 40},      // light after the pattern only
      {"00001011101", 40},      // light before the pattern only
      {"0001011101000", 0},     // three light cells each side
      {"1011101", 0},           // the quiet zone does not count
      {"0000101110100001011101", 80},
      {"01001011101", 0},  // a dark cell among the four before it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TByteMatrix row = FromRows({c.line});
    TByteMatrix column = AsColumn(c.line);
    EXPECT_EQ(TEncoderStages::ScoreFinderLikes(row), c.score);
    EXPECT_EQ(TEncoderStages::ScoreFinderLikes(column), c.score);
  }
}

TEST(MaskPenalty, DarkBalanceScoresAtMostOnePoint) {
  struct Case {
    int dark;
    int score;
  };
  for (const Case c : {Case{0, 1}, Case{110, 1}, Case{111, 0}, Case{220, 0}, Case{221, 0},
                       Case{330, 0}, Case{331, 1}, Case{441, 1}}) {
    TByteMatrix m = WithDarkCells(21, c.dark);
    EXPECT_EQ(TEncoderStages::ScoreDarkBalance(m), c.score) << c.dark << " dark cells";
  }
}

TEST(MaskPenalty, PackedRulesAgreeWithCellByCellReading) {
  // Sizes around the 64-bit word boundaries of the packed rows, and
  // non-square shapes so that rows and columns cannot be confused.
  // Past 192 cells a row is scored cell by cell.
  const std::pair<int, int> shapes[] = {
      {11, 11},   {13, 13},   {15, 15}, {17, 17}, {21, 21}, {63, 63}, {64, 64}, {65, 65},
      {129, 129}, {177, 177}, {70, 11}, {11, 70}, {1, 177}, {177, 1}, {193, 9}, {250, 250}};
  uint32_t seed = 1;
  for (auto [w, h] : shapes)
    for (int darkPercent : {50, 80, 20}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " " << darkPercent << "% dark");
      TByteMatrix m = Random(w, h, seed++, darkPercent);
      const Reference ref{m};
      EXPECT_EQ(TEncoderStages::ScoreRunsInLines(m, true), ref.Runs(true));
      EXPECT_EQ(TEncoderStages::ScoreRunsInLines(m, false), ref.Runs(false));
      EXPECT_EQ(TEncoderStages::ScoreBlocks(m), ref.Blocks());
      EXPECT_EQ(TEncoderStages::ScoreFinderLikes(m), ref.FinderLikes());
      EXPECT_EQ(TEncoderStages::SumMaskPenalty(m),
                TEncoderStages::ScoreRuns(m) + TEncoderStages::ScoreBlocks(m) +
                    TEncoderStages::ScoreFinderLikes(m) + TEncoderStages::ScoreDarkBalance(m));
    }
  // Finder-like patterns planted across the word boundary at column 64.
  TByteMatrix planted(177, 177);
  for (int y = 0; y < 177; ++y)
    for (int x = 0; x < 177; ++x) planted.SetInteger(x, y, (x + 2 * y) % 5 == 0 ? 1 : 0);
  const char* pattern = "00001011101";
  for (int k = 0; k < 11; ++k) {
    planted.SetInteger(58 + k, 40, pattern[k] - '0');
    planted.SetInteger(40, 120 + k, pattern[k] - '0');
  }
  const Reference ref{planted};
  EXPECT_EQ(TEncoderStages::ScoreFinderLikes(planted), ref.FinderLikes());
  EXPECT_EQ(TEncoderStages::ScoreRuns(planted), ref.Runs(true) + ref.Runs(false));
}

// Random matrices of every QR Code side (21 to 177) and every Micro QR side
// (11 to 17), a sparse and a dense one each: the packed rules against the
// plain reading.
TEST(MaskPenalty, PackedRulesAgreeAtEverySymbolSide) {
  std::vector<int> sides = {11, 13, 15, 17};
  for (int version = 1; version <= 40; ++version) sides.push_back(17 + 4 * version);
  uint32_t seed = 7;
  for (int n : sides)
    for (int darkPercent : {35, 65}) {
      SCOPED_TRACE(testing::Message() << n << "x" << n << " " << darkPercent << "% dark");
      TByteMatrix m = Random(n, n, seed++, darkPercent);
      EXPECT_EQ(TEncoderStages::SumMaskPenalty(m), Reference{m}.Total());
    }
}

// Every mask's penalty, taken from one unmasked placement, is the plain
// rules' score of the symbol built in full under that mask: every version,
// each level in turn, random codewords.
TEST(MaskPenalty, EveryMasksPenaltyIsThatOfTheSymbolBuiltUnderIt) {
  const TErrorCorrectionLevel levels[] = {TErrorCorrectionLevel::L(), TErrorCorrectionLevel::M(),
                                          TErrorCorrectionLevel::Q(), TErrorCorrectionLevel::H()};
  uint32_t s = 12345;
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    const int n = 17 + 4 * version;
    const TErrorCorrectionLevel& level = levels[version % 4];
    TBitArray bits;
    const int codewords = velmar::TVersion::GetVersionForNumber(version)->GetTotalCodewords();
    for (int i = 0; i < codewords; ++i) {
      s = s * 1664525u + 1013904223u;
      bits.AppendBits(static_cast<int>(s >> 24), 8);
    }
    int penalties[8];
    TByteMatrix scratch(n, n);
    TEncoderStages::MaskPenalties(bits, level, version, scratch, penalties);
    int best = 0;  // the first mask of lowest penalty
    int lowest = 0;
    for (int mask = 0; mask < 8; ++mask) {
      SCOPED_TRACE(testing::Message() << "mask " << mask);
      TByteMatrix m(n, n);
      TMatrixUtil util;
      util.BuildMatrix(bits, level, version, mask, m);
      const int expected = Reference{m}.Total();
      EXPECT_EQ(penalties[mask], expected);
      if (mask == 0 || expected < lowest) {
        lowest = expected;
        best = mask;
      }
    }
    TEncoderStages encoder;
    EXPECT_EQ(encoder.SelectMaskPattern(bits, level, version, scratch), best);
  }
}

// A matrix of another side than the version's takes the other path: each
// mask's symbol built into it in full and scored cell by cell.
TEST(MaskPenalty, AMatrixOfAnotherSideIsScoredAsBuilt) {
  struct Case {
    int version;
    int side;
  };
  for (const Case c : {Case{1, 25}, Case{2, 21}, Case{2, 200}}) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " in " << c.side << " cells");
    TBitArray bits;
    const int codewords = velmar::TVersion::GetVersionForNumber(c.version)->GetTotalCodewords();
    for (int i = 0; i < codewords; ++i) bits.AppendBits((i * 37 + 11) & 0xff, 8);
    int penalties[8];
    TByteMatrix scratch(c.side, c.side);
    TEncoderStages::MaskPenalties(bits, TErrorCorrectionLevel::M(), c.version, scratch, penalties);
    for (int mask = 0; mask < 8; ++mask) {
      TByteMatrix m(c.side, c.side);
      TMatrixUtil util;
      util.BuildMatrix(bits, TErrorCorrectionLevel::M(), c.version, mask, m);
      EXPECT_EQ(penalties[mask], Reference{m}.Total()) << "mask " << mask;
    }
  }
}

TEST(MaskPenalty, EmptyMatrixScoresNothing) {
  TByteMatrix none(0, 0);
  EXPECT_EQ(TEncoderStages::SumMaskPenalty(none), 0);
}

// Version 1, level L, 208 codeword bits all 0.
TEST(MaskPenalty, TotalsOfTheAllZeroVersion1Symbol) {
  const int runs[8] = {140, 325, 326, 146, 145, 255, 216, 144};
  const int blocks[8] = {54, 54, 237, 63, 228, 132, 141, 108};
  const int finders[8] = {0, 120, 120, 80, 80, 40, 0, 80};
  const int totals[8] = {194, 499, 683, 289, 453, 427, 357, 332};
  TBitArray zeros;
  for (int i = 0; i < 208; ++i) zeros.AppendBit(false);
  for (int mask = 0; mask < 8; ++mask) {
    SCOPED_TRACE(mask);
    TByteMatrix m(21, 21);
    TMatrixUtil util;
    util.BuildMatrix(zeros, TErrorCorrectionLevel::L(), 1, mask, m);
    EXPECT_EQ(TEncoderStages::ScoreRuns(m), runs[mask]);
    EXPECT_EQ(TEncoderStages::ScoreBlocks(m), blocks[mask]);
    EXPECT_EQ(TEncoderStages::ScoreFinderLikes(m), finders[mask]);
    EXPECT_EQ(TEncoderStages::ScoreDarkBalance(m), 0);
    EXPECT_EQ(TEncoderStages::SumMaskPenalty(m), totals[mask]);
  }
  TEncoderStages encoder;
  TByteMatrix trial(21, 21);
  EXPECT_EQ(encoder.SelectMaskPattern(zeros, TErrorCorrectionLevel::L(), 1, trial), 0);
}
