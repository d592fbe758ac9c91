#include <gtest/gtest.h>

#include <memory>
#include <qrcodegen.hpp>
#include <vector>

#include "BitArray.h"
#include "VelmarQREncoder.h"
#include "VersionTable.h"

using namespace velmar;

namespace {

const TErrorCorrectionLevel kLevels[4] = {TErrorCorrectionLevel::L(), TErrorCorrectionLevel::M(),
                                          TErrorCorrectionLevel::Q(), TErrorCorrectionLevel::H()};
const char* const kLevelNames[4] = {"L", "M", "Q", "H"};

// Modules left for codewords once every function pattern of ISO/IEC 18004
// is placed, counted from the symbol's layout.
int RawDataModules(int v) {
  const int side = 17 + 4 * v;
  int raw = side * side;
  raw -= 3 * 64;           // finder patterns with their separators
  raw -= 2 * (side - 16);  // timing patterns between them
  raw -= 2 * 15 + 1;       // two copies of the format information, dark module
  if (v >= 2) {
    const int n = v / 7 + 2;  // alignment centres per row
    raw -= 25 * (n * n - 3);  // all but the three on the finders
    raw += 2 * (n - 2) * 5;   // those on a timing pattern share five modules with it
  }
  if (v >= 7) raw -= 2 * 18;  // two copies of the version information
  return raw;
}

int DataCodewords(const TVersion& version, const TErrorCorrectionLevel& level) {
  return version.GetTotalCodewords() - version.GetECBlocksForLevel(level).GetTotalECCodewords();
}

qrcodegen::QrCode::Ecc PeerLevel(int ordinal) {
  using E = qrcodegen::QrCode::Ecc;
  const E levels[4] = {E::LOW, E::MEDIUM, E::QUARTILE, E::HIGH};
  return levels[ordinal];
}

// Whether qrcodegen fits a byte segment of n bytes into exactly version v.
bool PeerFitsBytes(int v, int ordinal, int n) {
  const std::vector<qrcodegen::QrSegment> segs{
      qrcodegen::QrSegment::makeBytes(std::vector<uint8_t>(static_cast<size_t>(n), 0x41))};
  try {
    qrcodegen::QrCode::encodeSegments(segs, PeerLevel(ordinal), v, v, 0, false);
    return true;
  } catch (const qrcodegen::data_too_long&) {
    return false;
  }
}

}  // namespace

TEST(VersionTable, DimensionsOfTheSmallestAndLargestVersions) {
  const std::pair<int, int> cases[] = {{1, 21}, {2, 25}, {40, 177}};
  for (const auto& [number, side] : cases) {
    const auto version = TVersion::GetVersionForNumber(number);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->GetVersionNumber(), number);
    EXPECT_EQ(version->GetDimensionForVersion(), side);
  }
}

TEST(VersionTable, NumbersOutsideOneToFortyGiveNoVersion) {
  for (int number : {0, 41, -1, 1000}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(TVersion::GetVersionForNumber(number), nullptr);
  }
}

TEST(VersionTable, EachRequestBuildsAnIndependentVersion) {
  auto first = TVersion::GetVersionForNumber(7);
  auto second = TVersion::GetVersionForNumber(7);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(&first->GetECBlocksForLevel(kLevels[0]), &second->GetECBlocksForLevel(kLevels[0]));
  first.reset();
  EXPECT_EQ(second->GetVersionNumber(), 7);
  EXPECT_EQ(second->GetTotalCodewords(), 196);
  EXPECT_EQ(second->GetAlignmentPatternCenters(), (TIntegerArray{6, 22, 38}));
  EXPECT_EQ(second->GetECBlocksForLevel(kLevels[2]).GetNumBlocks(), 6);
}

// Every version's total is what its module layout leaves (whole codewords),
// and every level's blocks add up to that same total.
TEST(VersionTable, TotalsMatchTheModuleLayoutAndEveryLevelAddsUp) {
  for (int v = 1; v <= 40; ++v) {
    SCOPED_TRACE(v);
    const auto version = TVersion::GetVersionForNumber(v);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->GetTotalCodewords(), RawDataModules(v) / 8);
    for (int l = 0; l < 4; ++l) {
      SCOPED_TRACE(kLevelNames[l]);
      const TECBlocks& blocks = version->GetECBlocksForLevel(kLevels[l]);
      int sum = 0;
      for (const TECB& group : blocks.GetECBlocks())
        sum += group.GetCount() * (group.GetDataCodewords() + blocks.GetECCodewordsPerBlock());
      EXPECT_EQ(sum, version->GetTotalCodewords());
      EXPECT_EQ(blocks.GetTotalECCodewords(),
                blocks.GetNumBlocks() * blocks.GetECCodewordsPerBlock());
      // One or two groups; a second one has exactly one more data codeword.
      const TECBArray& groups = blocks.GetECBlocks();
      ASSERT_GE(groups.size(), 1U);
      ASSERT_LE(groups.size(), 2U);
      if (groups.size() == 2) {
        EXPECT_EQ(groups[1].GetDataCodewords(), groups[0].GetDataCodewords() + 1);
      }
    }
    EXPECT_EQ(version->GetECCodewords(),
              version->GetECBlocksForLevel(kLevels[0]).GetECCodewordsPerBlock());
  }
}

// The data capacity of every version and level agrees with qrcodegen: the
// longest byte segment that fits there fits qrcodegen's symbol of that
// version too, and one byte more does not.
TEST(VersionTable, DataCapacitiesAgreeWithAnIndependentEncoder) {
  for (int v = 1; v <= 40; ++v) {
    const auto version = TVersion::GetVersionForNumber(v);
    ASSERT_TRUE(version);
    const int header = 4 + (v <= 9 ? 8 : 16);
    for (int l = 0; l < 4; ++l) {
      SCOPED_TRACE(testing::Message() << "version " << v << "-" << kLevelNames[l]);
      const int capacity = DataCodewords(*version, kLevels[l]);
      // The table's shortcut and the method count the same.
      EXPECT_EQ(velmar::DataCodewordsOf(v, kLevels[l]), capacity);
      EXPECT_EQ(version->GetDataCodewords(kLevels[l]), capacity);
      const int longest = (8 * capacity - header) / 8;
      EXPECT_TRUE(PeerFitsBytes(v, l, longest));
      EXPECT_FALSE(PeerFitsBytes(v, l, longest + 1));
    }
  }
}

TEST(VersionTable, LevelLDataCapacitiesAtBothEnds) {
  const std::pair<int, int> cases[] = {{1, 19},  {2, 34},    {3, 55},    {4, 80},
                                       {5, 108}, {38, 2702}, {39, 2812}, {40, 2956}};
  for (const auto& [v, capacity] : cases) {
    SCOPED_TRACE(v);
    EXPECT_EQ(DataCodewords(*TVersion::GetVersionForNumber(v), kLevels[0]), capacity);
  }
}

// Rows of the standard's table of error-correction characteristics.
TEST(VersionTable, BlockStructuresOfSampleRows) {
  struct Row {
    int version;
    int level;
    int ecPerBlock;
    std::vector<std::pair<int, int>> groups;  // blocks x data codewords
  };
  const Row rows[] = {
      {1, 0, 7, {{1, 19}}},
      {1, 1, 10, {{1, 16}}},
      {1, 2, 13, {{1, 13}}},
      {1, 3, 17, {{1, 9}}},
      {2, 0, 10, {{1, 34}}},
      {2, 1, 16, {{1, 28}}},
      {2, 2, 22, {{1, 22}}},
      {2, 3, 28, {{1, 16}}},
      {5, 0, 26, {{1, 108}}},
      {5, 1, 24, {{2, 43}}},
      {5, 2, 18, {{2, 15}, {2, 16}}},
      {5, 3, 22, {{2, 11}, {2, 12}}},
      {7, 0, 20, {{2, 78}}},
      {7, 1, 18, {{4, 31}}},
      {7, 2, 18, {{2, 14}, {4, 15}}},
      {7, 3, 26, {{4, 13}, {1, 14}}},
      {10, 0, 18, {{2, 68}, {2, 69}}},
      {10, 1, 26, {{4, 43}, {1, 44}}},
      {10, 2, 24, {{6, 19}, {2, 20}}},
      {10, 3, 28, {{6, 15}, {2, 16}}},
      {40, 0, 30, {{19, 118}, {6, 119}}},
      {40, 1, 28, {{18, 47}, {31, 48}}},
      {40, 2, 30, {{34, 24}, {34, 25}}},
      {40, 3, 30, {{20, 15}, {61, 16}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "version " << row.version << "-" << kLevelNames[row.level]);
    const auto version = TVersion::GetVersionForNumber(row.version);
    const TECBlocks& blocks = version->GetECBlocksForLevel(kLevels[row.level]);
    EXPECT_EQ(blocks.GetECCodewordsPerBlock(), row.ecPerBlock);
    std::vector<std::pair<int, int>> groups;
    for (const TECB& g : blocks.GetECBlocks())
      groups.emplace_back(g.GetCount(), g.GetDataCodewords());
    EXPECT_EQ(groups, row.groups);
  }
  const auto v10 = TVersion::GetVersionForNumber(10);
  EXPECT_EQ(v10->GetECBlocksForLevel(kLevels[0]).GetNumBlocks(), 4);
  EXPECT_EQ(v10->GetECBlocksForLevel(kLevels[0]).GetTotalECCodewords(), 72);
}

TEST(VersionTable, AlignmentCentresFollowAnnexE) {
  const std::pair<int, TIntegerArray> rows[] = {
      {1, {}},
      {2, {6, 18}},
      {7, {6, 22, 38}},
      {32, {6, 34, 60, 86, 112, 138}},
      {40, {6, 30, 58, 86, 114, 142, 170}},
  };
  for (const auto& [v, centres] : rows) {
    SCOPED_TRACE(v);
    EXPECT_EQ(TVersion::GetVersionForNumber(v)->GetAlignmentPatternCenters(), centres);
  }
  // Every version: v / 7 + 2 centres from 6 to side - 7, evenly spaced but
  // for the first gap; the matrix builder's row holds the same ones.
  for (int v = 2; v <= 40; ++v) {
    SCOPED_TRACE(v);
    const auto version = TVersion::GetVersionForNumber(v);
    const TIntegerArray& c = version->GetAlignmentPatternCenters();
    ASSERT_EQ(static_cast<int>(c.size()), v / 7 + 2);
    EXPECT_EQ(c.front(), 6);
    EXPECT_EQ(c.back(), version->GetDimensionForVersion() - 7);
    for (size_t i = 2; i < c.size(); ++i) {
      EXPECT_EQ(c[i] - c[i - 1], c[2] - c[1]);
      EXPECT_EQ((c[i] - c[i - 1]) % 2, 0);
    }
    const int16_t* row = AlignmentCentersRow(v);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(row[i], i < c.size() ? c[i] : -1);
  }
}

TEST(VersionTable, ChooseVersionBoundariesAtLevelL) {
  const std::pair<int32_t, int> cases[] = {
      {0, 1}, {152, 1}, {153, 2}, {272, 2}, {273, 3}, {23648, 40}, {23649, 0},
  };
  for (const auto& [bits, expected] : cases) {
    SCOPED_TRACE(bits);
    const auto version = TVersion::ChooseVersion(bits, kLevels[0]);
    if (expected == 0) {
      EXPECT_EQ(version, nullptr);
    } else {
      ASSERT_TRUE(version);
      EXPECT_EQ(version->GetVersionNumber(), expected);
    }
  }
}

// At every level the choice turns over exactly at each version's capacity.
TEST(VersionTable, ChooseVersionIsTheSmallestThatHoldsTheBitsAtEveryLevel) {
  for (int l = 0; l < 4; ++l) {
    for (int v = 1; v <= 40; ++v) {
      SCOPED_TRACE(testing::Message() << "version " << v << "-" << kLevelNames[l]);
      const int capacityBits = 8 * DataCodewords(*TVersion::GetVersionForNumber(v), kLevels[l]);
      const auto fits = TVersion::ChooseVersion(capacityBits, kLevels[l]);
      ASSERT_TRUE(fits);
      EXPECT_EQ(fits->GetVersionNumber(), v);
      const auto over = TVersion::ChooseVersion(capacityBits + 1, kLevels[l]);
      if (v == 40) {
        EXPECT_EQ(over, nullptr);
      } else {
        ASSERT_TRUE(over);
        EXPECT_EQ(over->GetVersionNumber(), v + 1);
      }
    }
  }
}
