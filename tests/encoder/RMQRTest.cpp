// rMQR R7x43-R17x139: the tables and format words against ISO/IEC 23941,
// the standard's example symbols, and every size, level and mode module for
// module against zint; every symbol is read back by our own reader (exact
// bytes, Reed-Solomon syndromes zero in every block, the standard's
// padding).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "FamilyReader.h"
#include "FamilyTestUtil.h"
#include "RMQR.h"
#include "SymbolFamily.h"

using family_test::DarkCells;
using family_test::Differing;
using velmar::TErrorCorrectionLevel;
using velmar::TMode;

namespace {

const velmar::TFamilyDescription& kRMQR = *velmar::DescriptionOf(velmar::sfRMQR);

const TMode kModes[] = {velmar::qmNumeric, velmar::qmAlphanumeric, velmar::qmByte, velmar::qmKanji};

struct Level {
  TErrorCorrectionLevel level;
  char name;
  int zint;  // --secure
};
const Level kLevels[] = {{TErrorCorrectionLevel::M(), 'M', 2},
                         {TErrorCorrectionLevel::H(), 'H', 4}};

int MostCharacters(int version, const TErrorCorrectionLevel& level, TMode mode,
                   bool* countLimited = nullptr) {
  return family_test::MostCharacters(mode, kRMQR.ModeIndicatorBits(version),
                                     kRMQR.CountFieldBits(version, mode),
                                     kRMQR.CapacityBits(version, level), countLimited);
}

velmar::TBitArray Segment(int version, TMode mode, const std::u16string& text) {
  return family_test::SegmentBits(mode, kRMQR.ModeIndicatorValue(version, mode),
                                  kRMQR.ModeIndicatorBits(version),
                                  kRMQR.CountFieldBits(version, mode), text);
}

std::string ZintArgs(int version, int secure) {
  return "-b RMQR --vers=" + std::to_string(version) + " --secure=" + std::to_string(secure);
}

std::vector<uint8_t> Rows(const std::vector<std::string>& rows) {
  std::vector<uint8_t> dark;
  for (const std::string& row : rows)
    for (char c : row) dark.push_back(c == '1' ? 1 : 0);
  return dark;
}

}  // namespace

// The 32 sizes in the standard's order, and what a caller choosing a size
// needs from them.
TEST(RMQR, SizesInTheStandardsOrder) {
  std::vector<std::string> names;
  for (int v = 1; v <= kRMQR.SizeCount; ++v) {
    names.push_back(kRMQR.SizeName(v));
    EXPECT_EQ(velmar::RMQRVersionForSize(kRMQR.Height(v), kRMQR.Width(v)), v);
  }
  const std::vector<std::string> expected = {
      "R7x43",  "R7x59",  "R7x77",   "R7x99",  "R7x139", "R9x43",   "R9x59",  "R9x77",
      "R9x99",  "R9x139", "R11x27",  "R11x43", "R11x59", "R11x77",  "R11x99", "R11x139",
      "R13x27", "R13x43", "R13x59",  "R13x77", "R13x99", "R13x139", "R15x43", "R15x59",
      "R15x77", "R15x99", "R15x139", "R17x43", "R17x59", "R17x77",  "R17x99", "R17x139"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(velmar::RMQRVersionForSize(7, 27), 0);
  EXPECT_EQ(kRMQR.SizeName(0), "");
  EXPECT_EQ(kRMQR.SizeName(33), "");
  EXPECT_FALSE(kRMQR.HasLevel(1, TErrorCorrectionLevel::L()));
  EXPECT_FALSE(kRMQR.HasLevel(1, TErrorCorrectionLevel::Q()));
  EXPECT_EQ(kRMQR.ModeIndicatorValue(1, velmar::qmStructuredAppend), -1);
}

// The sizes an encoding tries, the smallest area first and, of two alike,
// the lower; with a height, that height's alone, narrowest first. QR's
// versions are tried as they are numbered.
TEST(RMQR, SizesSearchedFromTheSmallestArea) {
  std::vector<int32_t> byArea;
  for (int v = 1; v <= kRMQR.SizeCount; ++v) byArea.push_back(v);
  std::sort(byArea.begin(), byArea.end(), [](int a, int b) {
    return std::make_tuple(kRMQR.Height(a) * kRMQR.Width(a), kRMQR.Height(a)) <
           std::make_tuple(kRMQR.Height(b) * kRMQR.Width(b), kRMQR.Height(b));
  });
  EXPECT_EQ(velmar::SizeSearchOrder(kRMQR), byArea);
  // R11x27 (297) before R7x43 (301); R9x43 (387) before R7x59 (413).
  EXPECT_EQ(kRMQR.SizeName(velmar::SizeSearchOrder(kRMQR)[0]), "R11x27");
  EXPECT_EQ(kRMQR.SizeName(velmar::SizeSearchOrder(kRMQR)[3]), "R9x43");
  EXPECT_EQ(velmar::SizeSearchOrder(kRMQR, 11), (std::vector<int32_t>{11, 12, 13, 14, 15, 16}));
  std::vector<int32_t> versions;
  for (int v = 1; v <= 40; ++v) versions.push_back(v);
  EXPECT_EQ(velmar::SizeSearchOrder(*velmar::DescriptionOf(velmar::sfQR)), versions);
}

// Every count field is as narrow as it can be: one bit less could not count
// the most characters that fit, and the width given can. (Micro QR's table
// is not built that way: M4's byte field has 5 bits where 4 would count
// the 15 bytes that fit.)
TEST(RMQR, CountWidthsAreTheLeastThatCountACapacity) {
  auto check = [](TMode mode, int indicatorBits, int countBits, int capacityBits) {
    bool limited = false;
    family_test::MostCharacters(mode, indicatorBits, countBits, capacityBits, &limited);
    EXPECT_FALSE(limited) << "the field cannot count what fits";
    family_test::MostCharacters(mode, indicatorBits, countBits - 1, capacityBits, &limited);
    EXPECT_TRUE(limited) << "a narrower field would do";
  };
  for (int v = 1; v <= kRMQR.SizeCount; ++v)
    for (TMode mode : kModes) {
      SCOPED_TRACE(testing::Message() << kRMQR.SizeName(v) << " " << family_test::ModeName(mode));
      check(mode, kRMQR.ModeIndicatorBits(v), kRMQR.CountFieldBits(v, mode),
            kRMQR.CapacityBits(v, TErrorCorrectionLevel::M()));
    }
}

// ISO/IEC 23941, Annex C: format words on both sides.
TEST(RMQR, FormatWordsAreTheStandards) {
  struct Word {
    int version;
    TErrorCorrectionLevel level;
    int left, right;
  };
  const Word kWords[] = {
      {1, TErrorCorrectionLevel::M(), 0x1FAB2, 0x20A7B},
      {2, TErrorCorrectionLevel::M(), 0x1E597, 0x2155E},
      {11, TErrorCorrectionLevel::M(), 0x15E61, 0x2AEA8},
      {32, TErrorCorrectionLevel::M(), 0x008E2, 0x3F82B},
      {1, TErrorCorrectionLevel::H(), 0x3F367, 0x003AE},
      {11, TErrorCorrectionLevel::H(), 0x357B4, 0x0A77D},
      {32, TErrorCorrectionLevel::H(), 0x20137, 0x1F1FE},
  };
  for (const Word& w : kWords) {
    EXPECT_EQ(velmar::RMQRFormatWord(w.version, w.level, true), w.left)
        << kRMQR.SizeName(w.version);
    EXPECT_EQ(velmar::RMQRFormatWord(w.version, w.level, false), w.right)
        << kRMQR.SizeName(w.version);
  }
  EXPECT_EQ(velmar::RMQRFormatWord(33, TErrorCorrectionLevel::M(), true), -1);
  EXPECT_EQ(velmar::RMQRFormatWord(1, TErrorCorrectionLevel::L(), true), -1);
}

// The symbols the standard prints: R11x27-H holding "0123456" (Annex I,
// Figure I.2) and R13x27-M holding 26 digits (6.2, Figure 1).
TEST(RMQR, TheStandardsExampleSymbols) {
  struct Example {
    int version;
    TErrorCorrectionLevel level;
    std::u16string digits;
    std::vector<std::string> rows;
  };
  const Example kExamples[] = {
      {11,
       TErrorCorrectionLevel::H(),
       u"0123456",
       {"111111101010101010101010111", "100000100110100001110100101", "101110100001001111010011111",
        "101110101111011011110001100", "101110100101110111111001011", "100000101110000100111110010",
        "111111101111111110001011111", "000000001111101011010010001", "111100000010010100111110101",
        "101010100110010100111010001", "111010101010101010101011111"}},
      {17,
       TErrorCorrectionLevel::M(),
       u"12345678901234567890123456",
       {"111111101010101010101010111", "100000100001001100010011001", "101110101100000011001110001",
        "101110100110101100000100000", "101110101110100110110110011", "100000100011100011001011000",
        "111111100100111111000011101", "000000001010010101010001100", "110101101011010110010011111",
        "011001101010101111100010001", "100000100111000111101010101", "100011010010010100000010001",
        "111010101010101010101011111"}},
  };
  for (const Example& e : kExamples) {
    SCOPED_TRACE(kRMQR.SizeName(e.version));
    velmar::TByteMatrix ours(0, 0);
    ASSERT_EQ(kRMQR.BuildSymbol(Segment(e.version, velmar::qmNumeric, e.digits), e.version, e.level,
                                -1, ours),
              0);
    ASSERT_EQ(ours.Height(), static_cast<int>(e.rows.size()));
    EXPECT_EQ(Differing(DarkCells(ours), Rows(e.rows)), 0);
  }
}

// Each size, level and mode at the size's capacity: ours and zint's are the
// same symbol, and one character more does not fit zint's symbol of that
// size (unless the count field, not the capacity, stops it: zint then
// splits the text in two).
TEST(RMQR, EverySizeLevelAndModeMatchesZint) {
  int seed = 0;
  for (int v = 1; v <= kRMQR.SizeCount; ++v)
    for (const Level& l : kLevels)
      for (TMode mode : kModes) {
        bool countLimited = false;
        const int count = MostCharacters(v, l.level, mode, &countLimited);
        const std::u16string text = family_test::TextFor(mode, count, seed++);
        SCOPED_TRACE(testing::Message() << kRMQR.SizeName(v) << "-" << l.name << " "
                                        << family_test::ModeName(mode) << " " << count);
        const velmar::TBitArray bits = Segment(v, mode, text);
        velmar::TByteMatrix ours(0, 0);
        ASSERT_EQ(kRMQR.BuildSymbol(bits, v, l.level, 0, ours), 0);
        ASSERT_EQ(ours.Width(), kRMQR.Width(v));
        ASSERT_EQ(ours.Height(), kRMQR.Height(v));

        const tavrik_test::FamilySymbol read =
            tavrik_test::ReadRmqrSymbol(ours.Width(), ours.Height(), DarkCells(ours));
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.version, v);
        EXPECT_EQ(read.level, l.name);
        EXPECT_TRUE(read.errorCorrectionOk);
        EXPECT_EQ(read.padding, "");
        ASSERT_EQ(read.segments.size(), 1u);
        EXPECT_EQ(read.bits, bits.GetSize());
        EXPECT_EQ(read.bytes, family_test::ReadBytesOf(mode, text));

        const family_test::Grid zint =
            family_test::Zint(ZintArgs(v, l.zint), family_test::Utf8(text), ours.Width());
        ASSERT_TRUE(zint.ok);
        ASSERT_EQ(zint.height, ours.Height());
        EXPECT_EQ(Differing(DarkCells(ours), zint.dark), 0);

        if (!countLimited) {
          const std::u16string more = family_test::TextFor(mode, count + 1, 0);
          EXPECT_FALSE(
              family_test::Zint(ZintArgs(v, l.zint), family_test::Utf8(more), ours.Width()).ok);
        }
      }
}

// Short texts in the larger sizes: several blocks, most of them pad
// codewords; zint's symbol reads back with the same padding as ours.
TEST(RMQR, ShortTextsInEveryBlockStructure) {
  for (int v = 1; v <= kRMQR.SizeCount; ++v)
    for (const Level& l : kLevels) {
      SCOPED_TRACE(testing::Message() << kRMQR.SizeName(v) << "-" << l.name);
      const std::u16string text = u"hi";  // fits every size at both levels
      velmar::TByteMatrix ours(0, 0);
      ASSERT_EQ(kRMQR.BuildSymbol(Segment(v, velmar::qmByte, text), v, l.level, -1, ours), 0);
      const family_test::Grid zint =
          family_test::Zint(ZintArgs(v, l.zint), family_test::Utf8(text), ours.Width());
      ASSERT_TRUE(zint.ok);
      EXPECT_EQ(Differing(DarkCells(ours), zint.dark), 0);
      const tavrik_test::FamilySymbol read =
          tavrik_test::ReadRmqrSymbol(zint.width, zint.height, zint.dark);
      ASSERT_EQ(read.error, "");
      EXPECT_TRUE(read.errorCorrectionOk);
      EXPECT_EQ(read.padding, "");
      EXPECT_EQ(read.bytes, std::vector<uint8_t>(text.begin(), text.end()));
    }
}

TEST(RMQR, RefusesWhatItCannotBuild) {
  velmar::TByteMatrix matrix(3, 3);
  velmar::TBitArray tooLong;
  for (int i = 0; i <= kRMQR.CapacityBits(1, TErrorCorrectionLevel::H()); ++i)
    tooLong.AppendBit(true);
  EXPECT_EQ(kRMQR.BuildSymbol(tooLong, 1, TErrorCorrectionLevel::H(), 0, matrix), -1);
  EXPECT_EQ(kRMQR.BuildSymbol(velmar::TBitArray(), 1, TErrorCorrectionLevel::L(), 0, matrix), -1);
  EXPECT_EQ(kRMQR.BuildSymbol(velmar::TBitArray(), 1, TErrorCorrectionLevel::M(), 1, matrix), -1);
  EXPECT_EQ(kRMQR.BuildSymbol(velmar::TBitArray(), 0, TErrorCorrectionLevel::M(), 0, matrix), -1);
  EXPECT_EQ(matrix.Width(), 3);  // untouched
  EXPECT_EQ(kRMQR.BuildSymbol(tooLong, 1, TErrorCorrectionLevel::M(), 0, matrix), 0);
  EXPECT_EQ(matrix.Width(), 43);
}
