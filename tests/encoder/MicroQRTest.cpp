// Micro QR M1-M4: the tables against ISO/IEC 18004's capacities and format
// words, and every size, level and mode module for module against zint and
// segno, with the mask pinned on all sides; every symbol is read back by
// our own reader (exact bytes, Reed-Solomon syndromes zero, the standard's
// padding).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "CodewordTestUtil.h"
#include "FamilyReader.h"
#include "FamilyTestUtil.h"
#include "MicroQR.h"

using family_test::DarkCells;
using family_test::Differing;
using velmar::TErrorCorrectionLevel;
using velmar::TMode;

namespace {

const velmar::TFamilyDescription& kMicro = *velmar::DescriptionOf(velmar::sfMicroQR);

bool AllowsMode(int version, TMode mode) { return kMicro.ModeIndicatorValue(version, mode) >= 0; }

struct SizeLevel {
  int version;
  TErrorCorrectionLevel level;
  char name;
};

// Every size at every level it has (M1: error detection, asked for as L).
const SizeLevel kSizeLevels[] = {
    {1, TErrorCorrectionLevel::L(), 'L'}, {2, TErrorCorrectionLevel::L(), 'L'},
    {2, TErrorCorrectionLevel::M(), 'M'}, {3, TErrorCorrectionLevel::L(), 'L'},
    {3, TErrorCorrectionLevel::M(), 'M'}, {4, TErrorCorrectionLevel::L(), 'L'},
    {4, TErrorCorrectionLevel::M(), 'M'}, {4, TErrorCorrectionLevel::Q(), 'Q'},
};

const TMode kModes[] = {velmar::qmNumeric, velmar::qmAlphanumeric, velmar::qmByte, velmar::qmKanji};

int MostCharacters(int version, const TErrorCorrectionLevel& level, TMode mode,
                   bool* countLimited = nullptr) {
  return family_test::MostCharacters(mode, kMicro.ModeIndicatorBits(version),
                                     kMicro.CountFieldBits(version, mode),
                                     kMicro.CapacityBits(version, level), countLimited);
}

velmar::TBitArray Segment(int version, TMode mode, const std::u16string& text) {
  return family_test::SegmentBits(mode, kMicro.ModeIndicatorValue(version, mode),
                                  kMicro.ModeIndicatorBits(version),
                                  kMicro.CountFieldBits(version, mode), text);
}

using tavrik_test::LevelNamed;

std::string ZintArgs(int version, char level, int mask) {
  // zint's --secure: 1 L, 2 M, 3 Q.
  const int secure = level == 'L' ? 1 : level == 'M' ? 2 : 3;
  std::string args =
      "-b MICROQR --vers=" + std::to_string(version) + " --secure=" + std::to_string(secure);
  if (mask >= 0) args += " --mask=" + std::to_string(mask);
  return args;
}

struct Request {
  int version;
  char level;
  int mask;
  TMode mode;
  std::u16string text;
};

// segno's symbols for all requests in one process; an empty grid where
// segno refused.
std::vector<family_test::Grid> Segno(const std::vector<Request>& requests) {
  const std::string base = testing::TempDir() + "micro_" + std::to_string(getpid());
  {
    std::ofstream f(base + "_in.txt", std::ios::binary);
    for (const Request& r : requests)
      f << kMicro.SizeName(r.version) << '\t' << r.level << '\t' << r.mask << '\t'
        << family_test::ModeName(r.mode) << '\t' << family_test::Utf8(r.text) << '\n';
  }
  const std::string command = std::string("/usr/bin/python3 ") + TAVRIK_SEGNO_MICRO_SCRIPT + " " +
                              base + "_in.txt " + base + "_out.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(base + "_out.txt");
  std::vector<family_test::Grid> grids;
  for (size_t i = 0; i < requests.size(); ++i) {
    family_test::Grid grid;
    int side = 0;
    in >> side;
    for (int y = 0; y < side; ++y) {
      std::string row;
      in >> row;
      for (char c : row) grid.dark.push_back(c == '1' ? 1 : 0);
    }
    grid.width = grid.height = side;
    grid.ok = side > 0 && grid.dark.size() == static_cast<size_t>(side * side);
    grids.push_back(grid);
  }
  return grids;
}

}  // namespace

// ISO/IEC 18004, Table 7: characters per size, level and mode.
TEST(MicroQR, CapacitiesAreTheStandards) {
  struct Row {
    int version;
    TErrorCorrectionLevel level;
    int numeric, alphanumeric, byte, kanji;  // 0: the size lacks the mode
  };
  const Row kTable[] = {
      {1, TErrorCorrectionLevel::L(), 5, 0, 0, 0},
      {2, TErrorCorrectionLevel::L(), 10, 6, 0, 0},
      {2, TErrorCorrectionLevel::M(), 8, 5, 0, 0},
      {3, TErrorCorrectionLevel::L(), 23, 14, 9, 6},
      {3, TErrorCorrectionLevel::M(), 18, 11, 7, 4},
      {4, TErrorCorrectionLevel::L(), 35, 21, 15, 9},
      {4, TErrorCorrectionLevel::M(), 30, 18, 13, 8},
      {4, TErrorCorrectionLevel::Q(), 21, 13, 9, 5},
  };
  for (const Row& row : kTable) {
    SCOPED_TRACE(testing::Message() << kMicro.SizeName(row.version) << "-" << row.level.Name());
    const int expected[4] = {row.numeric, row.alphanumeric, row.byte, row.kanji};
    for (int m = 0; m < 4; ++m) {
      SCOPED_TRACE(family_test::ModeName(kModes[m]));
      ASSERT_EQ(AllowsMode(row.version, kModes[m]), expected[m] > 0);
      if (expected[m] > 0) {
        EXPECT_EQ(MostCharacters(row.version, row.level, kModes[m]), expected[m]);
      }
    }
  }
  // Levels: M1 detection only (as L), no H anywhere, Q in M4 alone.
  EXPECT_FALSE(kMicro.HasLevel(1, TErrorCorrectionLevel::M()));
  EXPECT_FALSE(kMicro.HasLevel(3, TErrorCorrectionLevel::Q()));
  EXPECT_FALSE(kMicro.HasLevel(4, TErrorCorrectionLevel::H()));
  EXPECT_FALSE(kMicro.HasLevel(0, TErrorCorrectionLevel::L()));
  EXPECT_FALSE(kMicro.HasLevel(5, TErrorCorrectionLevel::L()));
}

// ISO/IEC 18004, Table C.1: the 32 format words, by symbol number and mask.
TEST(MicroQR, FormatWordsAreTheStandards) {
  const int kWords[32] = {0x4445, 0x4172, 0x4E2B, 0x4B1C, 0x55AE, 0x5099, 0x5FC0, 0x5AF7,
                          0x6793, 0x62A4, 0x6DFD, 0x68CA, 0x7678, 0x734F, 0x7C16, 0x7921,
                          0x06DE, 0x03E9, 0x0CB0, 0x0987, 0x1735, 0x1202, 0x1D5B, 0x186C,
                          0x2508, 0x203F, 0x2F66, 0x2A51, 0x34E3, 0x31D4, 0x3E8D, 0x3BBA};
  for (const SizeLevel& s : kSizeLevels) {
    const int number = velmar::MicroQRSymbolNumber(s.version, s.level);
    for (int mask = 0; mask < 4; ++mask)
      EXPECT_EQ(velmar::MicroQRFormatWord(s.version, s.level, mask), kWords[number * 4 + mask])
          << kMicro.SizeName(s.version) << "-" << s.name << " mask " << mask;
  }
  EXPECT_EQ(velmar::MicroQRFormatWord(4, TErrorCorrectionLevel::L(), 4), -1);
  EXPECT_EQ(velmar::MicroQRFormatWord(2, TErrorCorrectionLevel::Q(), 0), -1);
}

// Each size, level and mode at the size's capacity: ours, zint's and
// segno's symbols with the same mask are the same, and one character more
// does not fit zint's symbol of that size. With the mask left to us, ours
// is zint's own choice.
TEST(MicroQR, EverySizeLevelAndModeMatchesZintAndSegno) {
  std::vector<Request> requests;
  int seed = 0;
  for (const SizeLevel& s : kSizeLevels)
    for (TMode mode : kModes) {
      if (!AllowsMode(s.version, mode)) continue;
      const int count = MostCharacters(s.version, s.level, mode);
      requests.push_back(
          {s.version, s.name, seed % 4, mode, family_test::TextFor(mode, count, seed)});
      ++seed;
    }
  ASSERT_EQ(requests.size(), 25u);
  const std::vector<family_test::Grid> segno = Segno(requests);

  for (size_t i = 0; i < requests.size(); ++i) {
    const Request& r = requests[i];
    const TErrorCorrectionLevel level = LevelNamed(r.level);
    SCOPED_TRACE(testing::Message() << kMicro.SizeName(r.version) << "-" << r.level << " "
                                    << family_test::ModeName(r.mode) << " mask " << r.mask << " "
                                    << family_test::Utf8(r.text));
    const velmar::TBitArray bits = Segment(r.version, r.mode, r.text);
    velmar::TByteMatrix ours(0, 0);
    ASSERT_EQ(kMicro.BuildSymbol(bits, r.version, level, r.mask, ours), r.mask);
    const int side = kMicro.Width(r.version);
    ASSERT_EQ(ours.Width(), side);
    ASSERT_EQ(ours.Height(), side);

    const tavrik_test::FamilySymbol read = tavrik_test::ReadMicroQrSymbol(side, DarkCells(ours));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.version, r.version);
    EXPECT_EQ(read.level, r.level);
    EXPECT_EQ(read.mask, r.mask);
    EXPECT_TRUE(read.errorCorrectionOk);
    EXPECT_EQ(read.padding, "");
    ASSERT_EQ(read.segments.size(), 1u);
    EXPECT_EQ(read.bits, bits.GetSize());
    EXPECT_EQ(read.bytes, family_test::ReadBytesOf(r.mode, r.text));

    const std::string utf8 = family_test::Utf8(r.text);
    const family_test::Grid zint =
        family_test::Zint(ZintArgs(r.version, r.level, r.mask), utf8, side);
    ASSERT_TRUE(zint.ok);
    EXPECT_EQ(Differing(DarkCells(ours), zint.dark), 0) << "zint";
    ASSERT_TRUE(segno[i].ok);
    EXPECT_EQ(Differing(DarkCells(ours), segno[i].dark), 0) << "segno";

    bool countLimited = false;
    MostCharacters(r.version, level, r.mode, &countLimited);
    if (!countLimited) {
      const std::u16string more =
          family_test::TextFor(r.mode, static_cast<int>(r.text.size()) + 1, 0);
      EXPECT_FALSE(
          family_test::Zint(ZintArgs(r.version, r.level, r.mask), family_test::Utf8(more), side)
              .ok);
    }

    velmar::TByteMatrix chosen(0, 0);
    const int mask = kMicro.BuildSymbol(bits, r.version, level, -1, chosen);
    const family_test::Grid zintChosen =
        family_test::Zint(ZintArgs(r.version, r.level, -1), utf8, side);
    ASSERT_TRUE(zintChosen.ok);
    EXPECT_EQ(Differing(DarkCells(chosen), zintChosen.dark), 0)
        << "mask " << mask << " against zint's";
  }
}

// The mask choice against its rule read plainly off each mask's symbol
// (16 * the smaller dark count of the right and bottom edges, first cells
// left out, + the larger; the lowest mask of the highest score), for random
// bit streams at every size and level: the chosen symbol is that mask's.
TEST(MicroQR, MaskChoiceIsTheRuleOnEachMasksSymbol) {
  uint32_t s = 99;
  for (const SizeLevel& c : kSizeLevels)
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(testing::Message() << "M" << c.version << "-" << c.name << " round " << round);
      velmar::TBitArray bits;
      const int length = kMicro.CapacityBits(c.version, c.level) - round % 3;
      for (int i = 0; i < length; ++i) {
        s = s * 1664525u + 1013904223u;
        bits.AppendBit((s >> 20) % (round % 4 + 2) == 0);  // from sparse to half dark
      }
      int best = -1;
      int bestScore = -1;
      velmar::TByteMatrix expected(0, 0);
      for (int mask = 0; mask < 4; ++mask) {
        velmar::TByteMatrix m(0, 0);
        ASSERT_EQ(kMicro.BuildSymbol(bits, c.version, c.level, mask, m), mask);
        int right = 0;
        int bottom = 0;
        for (int i = 1; i < m.Width(); ++i) {
          right += m.Get(m.Width() - 1, i) == 1 ? 1 : 0;
          bottom += m.Get(i, m.Height() - 1) == 1 ? 1 : 0;
        }
        const int score = std::min(right, bottom) * 16 + std::max(right, bottom);
        if (score > bestScore) {
          bestScore = score;
          best = mask;
          expected = m;
        }
      }
      velmar::TByteMatrix chosen(0, 0);
      EXPECT_EQ(kMicro.BuildSymbol(bits, c.version, c.level, -1, chosen), best);
      EXPECT_EQ(Differing(DarkCells(chosen), DarkCells(expected)), 0);
    }
}

// Short texts leave room for pad codewords. There segno 1.4.1 and zint
// 2.11.1 part ways in M1 and M3: segno fills everything after the
// terminator with zero bits, where ISO/IEC 18004 (7.4.10) writes the pad
// codewords 11101100 and 00010001 and only the final 4-bit codeword as
// 0000. Both symbols decode and both error corrections are sound; the
// reader's padding check finds segno's pad codewords wrong, zint's right,
// and ours are zint's.
TEST(MicroQR, PadCodewordsAreTheStandardsWhereSegnoWritesZeros) {
  struct Case {
    int version;
    char level;
    TMode mode;
    std::u16string text;
    bool segnoPadsWithZeros;
  };
  const Case kCases[] = {
      // 34 modules apart at mask 0
      {3, 'L', velmar::qmByte, u"hello", true},
      {3, 'M', velmar::qmNumeric, u"12", true},
      {3, 'L', velmar::qmKanji, u"漢", true},
      // No whole pad codeword fits before M1's 4-bit one.
      {1, 'L', velmar::qmNumeric, u"1", false},
      // No 4-bit codeword.
      {2, 'L', velmar::qmAlphanumeric, u"AB", false},
      {4, 'Q', velmar::qmByte, u"abc", false},
  };
  std::vector<Request> requests;
  for (const Case& c : kCases) requests.push_back({c.version, c.level, 0, c.mode, c.text});
  const std::vector<family_test::Grid> segno = Segno(requests);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const TErrorCorrectionLevel level = LevelNamed(c.level);
    SCOPED_TRACE(testing::Message() << kMicro.SizeName(c.version) << "-" << c.level << " "
                                    << family_test::Utf8(c.text));
    const int side = kMicro.Width(c.version);
    velmar::TByteMatrix ours(0, 0);
    ASSERT_EQ(kMicro.BuildSymbol(Segment(c.version, c.mode, c.text), c.version, level, 0, ours), 0);
    const family_test::Grid zint =
        family_test::Zint(ZintArgs(c.version, c.level, 0), family_test::Utf8(c.text), side);
    ASSERT_TRUE(zint.ok);
    ASSERT_TRUE(segno[i].ok);
    EXPECT_EQ(Differing(DarkCells(ours), zint.dark), 0);

    const std::vector<uint8_t> bytes = family_test::ReadBytesOf(c.mode, c.text);
    for (const auto* grid : {&zint, &segno[i]}) {
      const tavrik_test::FamilySymbol read = tavrik_test::ReadMicroQrSymbol(side, grid->dark);
      ASSERT_EQ(read.error, "");
      EXPECT_TRUE(read.errorCorrectionOk);
      EXPECT_EQ(read.bytes, bytes);
      const bool wrong = grid == &segno[i] && c.segnoPadsWithZeros;
      EXPECT_EQ(read.padding.empty(), !wrong) << read.padding;
      if (wrong) {
        EXPECT_NE(read.padding.find("00000000, not 11101100"), std::string::npos);
      }
    }
    EXPECT_EQ(Differing(DarkCells(ours), segno[i].dark) == 0, !c.segnoPadsWithZeros);
  }
}

// The bit stream's edges: the terminator shortened where the capacity
// ends, and a stream one bit too long refused.
TEST(MicroQR, PaddingAtTheCapacity) {
  const TErrorCorrectionLevel L = TErrorCorrectionLevel::L();
  struct Case {
    int version;
    int bits;             // data bits before padding, all ones
    const char* padding;  // what PadToCapacity appends, grouped by step
  };
  const Case kCases[] = {
      // M1: 20 bits; 16 ends the whole codewords, the final one has 4.
      {1, 20, ""},
      {1, 18, "00"},
      {1, 15, "000 00"},
      {1, 5, "000 11101100 0000"},
      // M3-L: 84 bits; whole codewords to 80.
      {3, 81, "000"},
      {3, 74, "0000000 000"},
      {3, 60, "0000000 00000 11101100 0000"},
      {3, 50, "0000000 0000000 11101100 00010001 0000"},
      // M4-L: 128 bits, whole codewords only.
      {4, 126, "00"},
      {4, 100, "000000000 000 11101100 00010001"},
  };
  for (const Case& c : kCases) {
    velmar::TBitArray bits;
    for (int i = 0; i < c.bits; ++i) bits.AppendBit(true);
    ASSERT_TRUE(velmar::MicroQRPadToCapacity(bits, c.version, L));
    std::string appended;
    for (int i = c.bits; i < bits.GetSize(); ++i) appended += bits.Get(i) ? '1' : '0';
    EXPECT_EQ(appended, codeword_test::Ungroup(c.padding))
        << kMicro.SizeName(c.version) << " " << c.bits;
  }
  velmar::TBitArray tooLong;
  for (int i = 0; i < 21; ++i) tooLong.AppendBit(true);
  velmar::TByteMatrix matrix(3, 3);
  EXPECT_EQ(kMicro.BuildSymbol(tooLong, 1, L, 0, matrix), -1);
  EXPECT_EQ(matrix.Width(), 3);  // untouched
  EXPECT_FALSE(velmar::MicroQRPadToCapacity(tooLong, 1, L));
  EXPECT_EQ(tooLong.GetSize(), 21);
  EXPECT_EQ(kMicro.BuildSymbol(velmar::TBitArray(), 4, L, 4, matrix), -1);
  EXPECT_EQ(kMicro.BuildSymbol(velmar::TBitArray(), 2, TErrorCorrectionLevel::Q(), 0, matrix), -1);
}
