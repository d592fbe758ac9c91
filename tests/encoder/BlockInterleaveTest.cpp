/*
 * Checks the split of a symbol's data codewords into blocks, the error correction of a block and
 * the interleaving of all blocks into one sequence. The expected order comes from a second, plain
 * implementation: ExpectedSequence cuts the data by the sizes BlockData gives, takes each block's
 * error correction from RefEC and reads both column by column. The sample shapes feed two checks,
 * one of the block sizes alone and one of the whole sequence. Cases that must fail each get their
 * own encoder, because the error is read from the encoder's state and not only from the output.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "BitArray.h"
#include "CodewordTestUtil.h"
#include "EncoderStages.h"
#include "VelmarQREncoder.h"
#include "VersionTable.h"

using namespace velmar;
using codeword_test::BitsOfBytes;
using codeword_test::BytesOf;
using codeword_test::FillerBytes;
using codeword_test::Hex;
using codeword_test::RefEC;

namespace {

struct Shape {
  const char* name;
  // Data and error correction together: for 10-L, 274 + 4 * 18 = 346.
  int32_t total;
  int32_t data;
  std::vector<int32_t> blockData;  // data codewords of each block, from the standard's table
  int32_t ecPerBlock;
};

// One block, two groups of unequal blocks, and many blocks. The 40-L row lists only its 19 short
// blocks; BlockData adds the 6 long ones, 19 * 118 + 6 * 119 = 2956.
const Shape kShapes[] = {
    {"1-L", 26, 19, {19}, 7},
    {"10-L", 346, 274, {68, 68, 69, 69}, 18},
    {"40-L", 3706, 2956, std::vector<int32_t>(19, 118), 30},
    {"5-Q", 134, 62, {15, 15, 16, 16}, 18},
};

// GoogleTest finds this through the namespace of Shape, so it must stay beside it; without it a
// failing parameter would be printed as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

std::vector<int32_t> BlockData(const Shape& s) {
  std::vector<int32_t> sizes = s.blockData;
  // The total alone marks the 40-L row, so another shape with 3706 codewords would get the six
  // extra blocks too.
  if (s.total == 3706) sizes.insert(sizes.end(), 6, 119);
  return sizes;
}

// The standard's order, written out plainly: data codeword i of every block
// that has one, for i = 0, 1, ...; then error-correction codeword i likewise.
std::vector<uint8_t> ExpectedSequence(const Shape& s, const std::vector<uint8_t>& data) {
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<std::vector<uint8_t>> ecs;
  size_t offset = 0;
  for (int32_t n : BlockData(s)) {
    // The data must hold at least the sum of the block sizes, or these iterators run past its end.
    blocks.emplace_back(data.begin() + static_cast<ptrdiff_t>(offset),
                        data.begin() + static_cast<ptrdiff_t>(offset + static_cast<size_t>(n)));
    ecs.push_back(RefEC(blocks.back(), s.ecPerBlock));
    offset += static_cast<size_t>(n);
  }
  std::vector<uint8_t> out;
  // 200 is only a bound above the longest block, 119 data codewords here. The size test skips
  // blocks that have run out: in 10-L, column 68 takes bytes from blocks 2 and 3 alone.
  for (size_t i = 0; i < 200; ++i)
    for (const auto& b : blocks)
      if (i < b.size()) out.push_back(b[i]);
  for (size_t i = 0; i < 200; ++i)
    for (const auto& e : ecs)
      if (i < e.size()) out.push_back(e[i]);
  return out;
}

}  // namespace

TEST(BlockInterleave, BlockSizesOfTheSampleSymbols) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const std::vector<int32_t> sizes = BlockData(s);
    TEncoderStages encoder;
    for (int32_t i = 0; i < static_cast<int32_t>(sizes.size()); ++i) {
      // No block can have this size, so a call that returns true without setting its outputs still
      // fails below.
      int32_t data = -7;
      int32_t ec = -7;
      ASSERT_TRUE(encoder.ComputeBlockSizes(s.total, s.data, static_cast<int32_t>(sizes.size()), i,
                                            data, ec));
      EXPECT_EQ(data, sizes[static_cast<size_t>(i)]) << "block " << i;
      EXPECT_EQ(ec, s.ecPerBlock) << "block " << i;
    }
    EXPECT_FALSE(encoder.EncoderError());
  }
}

// The split from the totals gives the table's groups for every version and level.
TEST(BlockInterleave, BlockSizesMatchTheVersionTableEverywhere) {
  const TErrorCorrectionLevel levels[4] = {TErrorCorrectionLevel::L(), TErrorCorrectionLevel::M(),
                                           TErrorCorrectionLevel::Q(), TErrorCorrectionLevel::H()};
  TEncoderStages encoder;
  for (int v = 1; v <= 40; ++v) {
    const auto version = TVersion::GetVersionForNumber(v);
    for (const TErrorCorrectionLevel& level : levels) {
      SCOPED_TRACE(testing::Message() << "version " << v << " level bits " << level.Bits());
      const TECBlocks& blocks = version->GetECBlocksForLevel(level);
      const int32_t total = version->GetTotalCodewords();
      // The data count is derived from the total, not read from the groups, so the split is
      // compared with table entries it was not given.
      const int32_t dataBytes = total - blocks.GetTotalECCodewords();
      // Runs on from one group to the next, because block numbers count through the whole symbol:
      // in 10-L the second group starts at 2.
      int32_t id = 0;
      for (const TECB& group : blocks.GetECBlocks()) {
        for (int32_t k = 0; k < group.GetCount(); ++k, ++id) {
          int32_t data = -1;
          int32_t ec = -1;
          ASSERT_TRUE(
              encoder.ComputeBlockSizes(total, dataBytes, blocks.GetNumBlocks(), id, data, ec));
          EXPECT_EQ(data, group.GetDataCodewords());
          EXPECT_EQ(ec, blocks.GetECCodewordsPerBlock());
        }
      }
    }
  }
  EXPECT_FALSE(encoder.EncoderError());
}

TEST(BlockInterleave, BlockNumbersOutsideTheBlocksAreRefused) {
  struct Case {
    const char* name;
    int32_t blocks;
    int32_t id;
  };
  // With 4 blocks the valid numbers are 0 to 3, so 4 and -1 lie just outside on either side.
  for (const Case& c : {Case{"number equal to the block count", 4, 4},
                        Case{"negative number", 4, -1}, Case{"no blocks", 0, 0}}) {
    SCOPED_TRACE(c.name);
    // A new encoder for each case, so an error raised by an earlier one cannot satisfy the check.
    TEncoderStages encoder;
    int32_t data = -7;
    int32_t ec = -7;
    EXPECT_FALSE(encoder.ComputeBlockSizes(346, 274, c.blocks, c.id, data, ec));
    EXPECT_TRUE(encoder.EncoderError());
    // A refused call leaves both outputs as the caller set them.
    EXPECT_EQ(data, -7);
    EXPECT_EQ(ec, -7);
  }
}

TEST(BlockInterleave, ECBytesOfAWholeBlock) {
  TEncoderStages encoder;
  // 16 data codewords and 10 for error correction make up the 26 of a version 1 symbol.
  const TByteArray standard{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                            0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
  EXPECT_EQ(Hex(encoder.ComputeECBytes(standard, 10)), "A5 24 D4 C1 ED 36 C7 87 2C 55");
  // Error correction is the remainder of a polynomial division, and all-zero data leaves remainder
  // zero.
  EXPECT_EQ(encoder.ComputeECBytes(TByteArray(19, 0), 7), TByteArray(7, 0));
  // Asking for no codewords gives an empty result and is not an error.
  EXPECT_TRUE(encoder.ComputeECBytes(standard, 0).empty());
  EXPECT_FALSE(encoder.EncoderError());
}

class BlockInterleaveOrder : public ::testing::TestWithParam<Shape> {};

TEST_P(BlockInterleaveOrder, DataThenErrorCorrectionColumnByColumn) {
  const Shape& s = GetParam();
  const std::vector<uint8_t> data =
      FillerBytes(static_cast<size_t>(s.data), static_cast<uint32_t>(s.total));
  const TBitArray bits = BitsOfBytes(data);
  TEncoderStages encoder;
  TBitArray result;
  encoder.InterleaveBlocks(bits, s.total, s.data, static_cast<int32_t>(BlockData(s).size()),
                           result);
  EXPECT_FALSE(encoder.EncoderError());
  // The size counts bits: 346 codewords make 2768.
  EXPECT_EQ(result.GetSize(), 8 * s.total);
  EXPECT_EQ(BytesOf(result), ExpectedSequence(s, data));
}

INSTANTIATE_TEST_SUITE_P(BlockInterleave, BlockInterleaveOrder, ::testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "10-L" becomes "Version10_L". A shape name without a hyphen
                           // would make replace throw.
                           std::string name = info.param.name;
                           return "Version" + name.replace(name.find('-'), 1, "_");
                         });

// Version 10-L spelled out: the first codewords come from blocks 0 to 3 in
// turn, data codeword 68 exists only in blocks 2 and 3, then the EC columns.
TEST(BlockInterleave, Version10LevelLPositions) {
  std::vector<uint8_t> data(274);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i);  // block b starts at 0, 68, 136, 205
  TEncoderStages encoder;
  TBitArray result;
  encoder.InterleaveBlocks(BitsOfBytes(data), 346, 274, 4, result);
  const std::vector<uint8_t> out = BytesOf(result);
  ASSERT_EQ(out.size(), 346U);
  // The block starts 0, 68, 136 and 205 are 00, 44, 88 and CD in hex; the next four are the second
  // codeword of each block.
  EXPECT_EQ(Hex({out.begin(), out.begin() + 8}), "00 44 88 CD 01 45 89 CE");
  // Index 271 closes the last column that all four blocks fill. The value 272 wraps to 16 in a
  // byte, hence the cast.
  EXPECT_EQ(out[4 * 67 + 3], static_cast<uint8_t>(205 + 67));  // codeword 67 of block 3
  EXPECT_EQ(out[272], static_cast<uint8_t>(136 + 68));         // codeword 68 of block 2
  EXPECT_EQ(out[273], static_cast<uint8_t>(205 + 68));         // codeword 68 of block 3
  const std::vector<uint8_t> block1(data.begin() + 68, data.begin() + 136);
  // The error correction starts at 274 with block 0, so block 1 comes next.
  EXPECT_EQ(out[275], RefEC(block1, 18)[0]);  // EC 0 of block 1
  // 274 + 4 * 17 + 3 = 345: the last codeword of the last block ends the sequence.
  EXPECT_EQ(out[345], RefEC(std::vector<uint8_t>(data.begin() + 205, data.end()), 18)[17]);
}

TEST(BlockInterleave, DataOneByteShortLeavesTheResultEmpty) {
  TEncoderStages encoder;
  TBitArray result;
  // 273 bytes where the call announces 274.
  encoder.InterleaveBlocks(BitsOfBytes(FillerBytes(273, 1)), 346, 274, 4, result);
  EXPECT_TRUE(encoder.EncoderError());
  EXPECT_EQ(result.GetSize(), 0);
}

// Two blocks of 9 data codewords cannot take 19: the offset check fails.
TEST(BlockInterleave, BlocksThatDoNotCoverTheDataLeaveTheResultEmpty) {
  TEncoderStages encoder;
  TBitArray result;
  encoder.InterleaveBlocks(BitsOfBytes(FillerBytes(19, 2)), 26, 19, 2, result);
  EXPECT_TRUE(encoder.EncoderError());
  EXPECT_EQ(result.GetSize(), 0);

  // The first encoder already carries an error, so the case without blocks needs another to show
  // its own.
  TEncoderStages noBlocks;
  noBlocks.InterleaveBlocks(BitsOfBytes(FillerBytes(19, 2)), 26, 19, 0, result);
  EXPECT_TRUE(noBlocks.EncoderError());
  EXPECT_EQ(result.GetSize(), 0);
}

// A total smaller than the data: the blocks are written, but the final size
// is wrong and flagged.
TEST(BlockInterleave, WrongFinalSizeIsFlaggedButKept) {
  TEncoderStages encoder;
  TBitArray result;
  const std::vector<uint8_t> data = FillerBytes(19, 3);
  encoder.InterleaveBlocks(BitsOfBytes(data), 10, 19, 1, result);
  EXPECT_TRUE(encoder.EncoderError());
  // The output is the 19 data bytes with no error correction after them, where a total of 10 was
  // announced.
  EXPECT_EQ(BytesOf(result), data);
}
