/*
 * Checks the format and version information that TMatrixUtil produces, first as bits and then as
 * cells in a matrix. The build tests compare each word with a table entry. The placement tests
 * start from a matrix of Empty cells, read both copies back into words and compare them with the
 * same tables. Counting the filled cells shows that nothing else was written. Arguments outside
 * the valid range must leave the output untouched.
 */
#include <gtest/gtest.h>

#include <utility>

#include "BitArray.h"
#include "MatrixUtil.h"
#include "VelmarQREncoder.h"

using velmar::TBitArray;
using velmar::TByteMatrix;
using velmar::TErrorCorrectionLevel;
using velmar::TMatrixUtil;

namespace {

// Format information words of ISO/IEC 18004 Table C.1, by level and mask.
struct LevelWords {
  TErrorCorrectionLevel level;
  const char* name;
  // Indexed by mask pattern, 0 to 7. The values are the final words, with the fixed XOR pattern
  // already applied.
  int words[8];
};
const LevelWords kFormatWords[] = {
    {TErrorCorrectionLevel::L(),
     "L",
     {0x77C4, 0x72F3, 0x7DAA, 0x789D, 0x662F, 0x6318, 0x6C41, 0x6976}},
    {TErrorCorrectionLevel::M(),
     "M",
     {0x5412, 0x5125, 0x5E7C, 0x5B4B, 0x45F9, 0x40CE, 0x4F97, 0x4AA0}},
    {TErrorCorrectionLevel::Q(),
     "Q",
     {0x355F, 0x3068, 0x3F31, 0x3A06, 0x24B4, 0x2183, 0x2EDA, 0x2BED}},
    {TErrorCorrectionLevel::H(),
     "H",
     {0x1689, 0x13BE, 0x1CE7, 0x19D0, 0x0762, 0x0255, 0x0D0C, 0x083B}},
};

// Version information words of ISO/IEC 18004 Table D.1, versions 7 to 40.
constexpr int kVersionWords[34] = {
    0x07C94, 0x085BC, 0x09A99, 0x0A4D3, 0x0BBF6, 0x0C762, 0x0D847, 0x0E60D, 0x0F928,
    0x10B78, 0x1145D, 0x12A17, 0x13532, 0x149A6, 0x15683, 0x168C9, 0x177EC, 0x18EC4,
    0x191E1, 0x1AFAB, 0x1B08E, 0x1CC1A, 0x1D33F, 0x1ED75, 0x1F250, 0x209D5, 0x216F0,
    0x228BA, 0x2379F, 0x24B0B, 0x2542E, 0x26A64, 0x27541, 0x28C69,
};

// Cells of format word bit i, first copy then second copy, for side n.
std::pair<std::pair<int, int>, std::pair<int, int>> FormatCellsOfBit(int i, int n) {
  // The first copy turns the corner at (8, 8) and steps over row 6 and column 6, which belong to
  // the timing patterns: bit 5 is at (8, 5) but bit 6 at (8, 7).
  constexpr int first[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
  // Bits 0 to 7 run left along row 8 from the right edge, bits 8 to 14 run down column 8 to the
  // bottom edge. For n = 21, bit 7 is at (13, 8) and bit 8 at (8, 14), which leaves (8, 13) to the
  // dark module.
  const std::pair<int, int> second = i < 8 ? std::pair{n - 1 - i, 8} : std::pair{8, n - 15 + i};
  return {{first[i][0], first[i][1]}, second};
}

// Index 0 of the array becomes the most significant bit, so the result compares directly with a
// table word.
int WordOf(const TBitArray& bits) {
  int word = 0;
  for (int i = 0; i < bits.GetSize(); ++i) word = (word << 1) | (bits.Get(i) ? 1 : 0);
  return word;
}

// The Clear is needed because a new matrix holds 0, which CountFilled would take for a written
// light module.
TByteMatrix EmptyMatrix(int n) {
  TByteMatrix m(n, n);
  m.Clear(TByteMatrix::Empty);
  return m;
}

// Light modules count as well as dark ones, so the total does not depend on the word placed.
int CountFilled(const TByteMatrix& m) {
  int filled = 0;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) filled += m.Get(x, y) != -1 ? 1 : 0;
  return filled;
}

}  // namespace

TEST(FormatVersionInfo, BchHelpers) {
  EXPECT_EQ(TMatrixUtil::BitLength(0), 0);
  EXPECT_EQ(TMatrixUtil::BitLength(1), 1);
  EXPECT_EQ(TMatrixUtil::BitLength(0x537), 11);
  EXPECT_EQ(TMatrixUtil::BitLength(0x1F25), 13);
  EXPECT_EQ(TMatrixUtil::BitLength(0xFFFFFFFFu), 32);
  // Data 8 is level L (binary 01) followed by mask 000. 8 << 10 joined with 0x3D6 is 0x23D6, and
  // XOR with 0x5412 gives 0x77C4, the first format word.
  EXPECT_EQ(TMatrixUtil::BchRemainder(8, 0x537), 0x3D6);
  EXPECT_EQ(TMatrixUtil::BchRemainder(0, 0x537), 0);
  // 7 << 12 joined with 0xC94 is 0x07C94, the word of version 7; version words get no XOR.
  EXPECT_EQ(TMatrixUtil::BchRemainder(7, 0x1F25), 0xC94);
  EXPECT_EQ(TMatrixUtil::BchRemainder(5, 0), 0);  // no generator: no remainder, no hang
}

TEST(FormatVersionInfo, FormatWordsOfEveryLevelAndMask) {
  for (const LevelWords& lw : kFormatWords)
    for (int mask = 0; mask < 8; ++mask) {
      SCOPED_TRACE(testing::Message() << lw.name << " mask " << mask);
      TBitArray bits;
      TMatrixUtil util;
      util.BuildFormatInfoBits(lw.level, mask, bits);
      EXPECT_EQ(bits.GetSize(), 15);
      EXPECT_EQ(WordOf(bits), lw.words[mask]);
      EXPECT_FALSE(util.MatrixUtilError());
      EXPECT_EQ(TMatrixUtil::FormatWord(lw.level, mask), lw.words[mask]);
    }
}

TEST(FormatVersionInfo, VersionWordsOfEveryVersion) {
  for (int version = 7; version <= 40; ++version) {
    SCOPED_TRACE(version);
    TBitArray bits;
    TMatrixUtil util;
    util.BuildVersionInfoBits(version, bits);
    EXPECT_EQ(bits.GetSize(), 18);
    EXPECT_EQ(WordOf(bits), kVersionWords[version - 7]);
    EXPECT_FALSE(util.MatrixUtilError());
  }
}

TEST(FormatVersionInfo, FormatWordGoesToBothCopies) {
  // Version 1, level L, mask 0: bit 0 (a 0) at (8, 0) and (20, 8), bit 14
  // (a 1) at (0, 8) and (8, 20).
  {
    TByteMatrix m = EmptyMatrix(21);
    TMatrixUtil util;
    util.PlaceFormatInfo(TErrorCorrectionLevel::L(), 0, m);
    EXPECT_EQ(m.Get(8, 0), 0);
    EXPECT_EQ(m.Get(20, 8), 0);
    EXPECT_EQ(m.Get(0, 8), 1);
    EXPECT_EQ(m.Get(8, 20), 1);
  }
  // The smallest and largest sides, since the second copy moves with n while the first stays put.
  for (int n : {21, 177})
    for (const LevelWords& lw : kFormatWords)
      for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(testing::Message() << "N " << n << " " << lw.name << " mask " << mask);
        TByteMatrix m = EmptyMatrix(n);
        TMatrixUtil util;
        util.PlaceFormatInfo(lw.level, mask, m);
        EXPECT_EQ(CountFilled(m), 30);  // two disjoint copies, nothing else
        int first = 0, second = 0;
        // Bit 14 is read first so that it ends up on top. An unwritten cell reads as -1, which
        // sets every bit and fails the comparison.
        for (int i = 14; i >= 0; --i) {
          auto [a, b] = FormatCellsOfBit(i, n);
          first = (first << 1) | m.Get(a.first, a.second);
          second = (second << 1) | m.Get(b.first, b.second);
        }
        EXPECT_EQ(first, lw.words[mask]);
        EXPECT_EQ(second, lw.words[mask]);
      }
}

TEST(FormatVersionInfo, MaskOutsideRangeWritesNothing) {
  for (int mask : {-1, 8, 100}) {
    SCOPED_TRACE(mask);
    TBitArray bits;
    TMatrixUtil util;
    util.BuildFormatInfoBits(TErrorCorrectionLevel::L(), mask, bits);
    EXPECT_EQ(bits.GetSize(), 0);
    EXPECT_EQ(TMatrixUtil::FormatWord(TErrorCorrectionLevel::L(), mask), -1);
    TByteMatrix m = EmptyMatrix(21);
    util.PlaceFormatInfo(TErrorCorrectionLevel::L(), mask, m);
    EXPECT_EQ(CountFilled(m), 0);
    // A bad mask does not raise the error flag; only the empty array, the -1 or the untouched
    // matrix shows it.
    EXPECT_FALSE(util.MatrixUtilError());
  }
}

TEST(FormatVersionInfo, VersionWordGoesToBothBlocks) {
  for (int version : {7, 8, 21, 40}) {
    SCOPED_TRACE(version);
    const int n = 4 * version + 17;
    TByteMatrix m = EmptyMatrix(n);
    TMatrixUtil util;
    util.PlaceVersionInfo(version, m);
    EXPECT_EQ(CountFilled(m), 36);
    // Word bit k: column k / 3, row N - 11 + k % 3 bottom left, mirrored
    // across the diagonal top right.
    int bottomLeft = 0, topRight = 0;
    // For version 7, n is 45: k = 17 reads (5, 36) bottom left and k = 0 reads (0, 34).
    for (int k = 17; k >= 0; --k) {
      bottomLeft = (bottomLeft << 1) | m.Get(k / 3, n - 11 + k % 3);
      topRight = (topRight << 1) | m.Get(n - 11 + k % 3, k / 3);
    }
    EXPECT_EQ(bottomLeft, kVersionWords[version - 7]);
    EXPECT_EQ(topRight, kVersionWords[version - 7]);
  }
  // Version 7's word 000111 110010 010100: bit 0 is 0, bit 2 is 1, bit 17 is 0.
  TByteMatrix v7 = EmptyMatrix(45);
  TMatrixUtil util;
  util.PlaceVersionInfo(7, v7);
  EXPECT_EQ(v7.Get(0, 34), 0);
  EXPECT_EQ(v7.Get(0, 36), 1);
  EXPECT_EQ(v7.Get(36, 0), 1);
  EXPECT_EQ(v7.Get(5, 36), 0);
}

TEST(FormatVersionInfo, NoVersionInformationBelowVersion7) {
  // Version 6 is the last one without these blocks, and the call must return without writing a
  // cell.
  for (int version : {1, 6}) {
    TByteMatrix m = EmptyMatrix(4 * version + 17);
    TMatrixUtil util;
    util.PlaceVersionInfo(version, m);
    EXPECT_EQ(CountFilled(m), 0) << version;
  }
}
