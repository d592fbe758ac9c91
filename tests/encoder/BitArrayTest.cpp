#include <gtest/gtest.h>

#include "BitArray.h"
#include "CodewordTestUtil.h"
#include "VelmarQREncoder.h"

using namespace velmar;
using codeword_test::BitString;

TEST(BitArray, NewBufferIsEmptyWithOneWord) {
  TBitArray bits;
  EXPECT_EQ(bits.GetSize(), 0);
  EXPECT_EQ(bits.GetSizeInBytes(), 0);
  EXPECT_EQ(bits.NumWords(), 1);
  EXPECT_EQ(bits.Words()[0], 0U);
}

TEST(BitArray, AppendsMostSignificantBitFirstAndPacksBytesTheSameWay) {
  TBitArray bits;
  bits.AppendBits(5, 4);
  bits.AppendBits(1, 1);
  EXPECT_EQ(BitString(bits), "01011");
  EXPECT_EQ(bits.GetSize(), 5);
  EXPECT_EQ(bits.GetSizeInBytes(), 1);
  TByteArray b(1, 0xFF);
  bits.ToBytes(0, b, 0, 1);
  EXPECT_EQ(b[0], 0x58);
}

// Bit i sits in word i / 32 at weight 2^(i % 32): the first bit appended is
// the lowest bit of word 0, the 33rd the lowest bit of word 1.
TEST(BitArray, WordLayoutPutsEarlierBitsInLowerPositions) {
  TBitArray bits;
  bits.AppendBits(0b101, 3);
  EXPECT_EQ(bits.Words()[0], 0b101U);
  bits.AppendBits(0, 29);
  bits.AppendBit(true);
  ASSERT_GE(bits.NumWords(), 2);
  EXPECT_EQ(bits.Words()[0], 0b101U);
  EXPECT_EQ(bits.Words()[1], 1U);
}

TEST(BitArray, AppendBitsKeepsOnlyTheLowBitsAndIgnoresEmptyCounts) {
  TBitArray bits;
  bits.AppendBits(0x1FF, 4);
  EXPECT_EQ(BitString(bits), "1111");
  bits.AppendBits(0x7FFFFFFF, 0);
  bits.AppendBits(-1, -3);
  EXPECT_EQ(bits.GetSize(), 4);
  bits.AppendBits(-1, 32);  // a full word's worth, all ones
  EXPECT_EQ(bits.GetSize(), 36);
  EXPECT_EQ(BitString(bits), std::string(36, '1'));
}

TEST(BitArray, ThirtyThreeSingleBitsGrowBeyondOneWord) {
  TBitArray bits;
  std::string expected;
  for (int i = 0; i < 33; ++i) {
    const bool bit = (i % 3 == 0) || i == 32;
    bits.AppendBit(bit);
    expected += bit ? '1' : '0';
  }
  EXPECT_GT(bits.NumWords(), 1);
  EXPECT_EQ(bits.GetSize(), 33);
  EXPECT_TRUE(bits.Get(32));
  EXPECT_EQ(BitString(bits), expected);
}

// Long appends cross many word boundaries at every offset; every bit must
// come back, and the words must always cover the size.
TEST(BitArray, LongMixedAppendsReadBackExactly) {
  TBitArray bits;
  std::string expected;
  uint32_t seed = 7;
  for (int step = 0; step < 2000; ++step) {
    seed = seed * 1103515245U + 12345U;
    const int n = 1 + static_cast<int>((seed >> 16) % 16);
    const int32_t value = static_cast<int32_t>(seed >> 8);
    bits.AppendBits(value, n);
    for (int i = n - 1; i >= 0; --i) expected += ((value >> i) & 1) ? '1' : '0';
    ASSERT_GE(32LL * bits.NumWords(), bits.GetSize());
  }
  EXPECT_EQ(bits.GetSize(), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(BitString(bits), expected);
}

TEST(BitArray, NineBitsFillTwoBytesWithTheNinthAsTopBitOfTheSecond) {
  TBitArray bits;
  bits.AppendBits(0, 8);
  bits.AppendBit(true);
  EXPECT_EQ(bits.GetSizeInBytes(), 2);
  TByteArray b(2, 0xFF);
  bits.ToBytes(0, b, 0, 2);
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[1], 0x80);
}

TEST(BitArray, ToBytesReadsFromAnyBitOffsetIntoAnyDestinationOffset) {
  TBitArray bits;
  bits.AppendBits(0b101, 3);  // offset the bytes by three bits
  bits.AppendBits(0xA5, 8);
  bits.AppendBits(0x3C, 8);
  TByteArray b(4, 0x77);
  bits.ToBytes(3, b, 1, 2);
  EXPECT_EQ(b, (TByteArray{0x77, 0xA5, 0x3C, 0x77}));

  bits.ToBytes(3, b, 0, 0);  // nothing asked, nothing written
  bits.ToBytes(3, b, 0, -2);
  EXPECT_EQ(b, (TByteArray{0x77, 0xA5, 0x3C, 0x77}));
}

TEST(BitArray, OutOfRangeAccessesAreHarmless) {
  TBitArray bits;
  bits.AppendBits(0xFF, 8);
  EXPECT_FALSE(bits.Get(-1));
  EXPECT_FALSE(bits.Get(32 * bits.NumWords()));
  EXPECT_FALSE(bits.Get(1 << 30));

  const std::vector<uint32_t> before = bits.Words();
  bits.SetBit(-5);
  bits.SetBit(32 * bits.NumWords());
  EXPECT_EQ(bits.Words(), before);
  EXPECT_EQ(bits.GetSize(), 8);

  // Asking for more bytes than the destination holds fills what fits.
  TByteArray small(2, 0);
  bits.ToBytes(0, small, 1, 5);
  EXPECT_EQ(small, (TByteArray{0x00, 0xFF}));
  bits.ToBytes(0, small, 7, 1);
  bits.ToBytes(0, small, -1, 1);
  EXPECT_EQ(small, (TByteArray{0x00, 0xFF}));
}

TEST(BitArray, SetBitWithinTheWordsKeepsTheSize) {
  TBitArray bits;
  bits.AppendBits(0, 4);
  bits.SetBit(1);
  bits.SetBit(20);  // beyond the size but inside the word
  EXPECT_EQ(bits.GetSize(), 4);
  EXPECT_EQ(BitString(bits), "0100");
  EXPECT_TRUE(bits.Get(20));
}

TEST(BitArray, XorFlipsExactlyTheOtherBuffersOnes) {
  TBitArray a;
  a.AppendBits(0b101010101010101, 15);
  TBitArray b;
  b.AppendBits(0b000000000110011, 15);
  a.XorOperation(b);
  EXPECT_EQ(a.GetSize(), 15);
  EXPECT_EQ(BitString(a), "101010101100110");
  EXPECT_EQ(BitString(b), "000000000110011");
}

TEST(BitArray, XorWithADifferentWordCountChangesNothing) {
  TBitArray a;
  a.AppendBits(0x1234, 15);
  TBitArray b;
  b.AppendBits(-1, 32);
  b.AppendBits(-1, 8);
  ASSERT_NE(a.NumWords(), b.NumWords());
  a.XorOperation(b);
  EXPECT_EQ(BitString(a), "001001000110100");
}

class BitArrayAppendArray : public ::testing::TestWithParam<int> {};

// Appending a buffer at every alignment (word-aligned copies and bit-wise
// ones alike) gives the same bits as appending them one by one, and takes
// only the other's GetSize bits, not stray bits beyond them.
TEST_P(BitArrayAppendArray, AppendsExactlyTheOtherBuffersBits) {
  const int prefix = GetParam();
  for (int otherSize : {1, 5, 31, 32, 33, 64, 77}) {
    SCOPED_TRACE(otherSize);
    TBitArray other;
    std::string otherBits;
    for (int i = 0; i < otherSize; ++i) {
      const bool bit = (i * 7 + 3) % 5 < 2;
      other.AppendBit(bit);
      otherBits += bit ? '1' : '0';
    }
    for (int i = otherSize; i < 32 * other.NumWords(); ++i) other.SetBit(i);  // stray ones

    TBitArray bits;
    bits.AppendBits(-1, prefix > 32 ? 32 : prefix);
    if (prefix > 32) bits.AppendBits(-1, prefix - 32);
    bits.AppendBitArray(other);
    // False bits write nothing, so stray ones copied along would show here.
    bits.AppendBits(0, 20);
    bits.AppendBits(0, 20);

    EXPECT_EQ(BitString(bits),
              std::string(static_cast<size_t>(prefix), '1') + otherBits + std::string(40, '0'));
    EXPECT_EQ(other.GetSize(), otherSize);
  }
}

INSTANTIATE_TEST_SUITE_P(BitArray, BitArrayAppendArray, ::testing::Values(0, 3, 31, 32, 45, 64));

TEST(BitArray, AppendingAnEmptyBufferChangesNothing) {
  TBitArray bits;
  bits.AppendBits(0b110, 3);
  TBitArray empty;
  bits.AppendBitArray(empty);
  EXPECT_EQ(bits.GetSize(), 3);
  EXPECT_EQ(BitString(bits), "110");
}

TEST(BitArray, CapacityConstructorReservesWithoutAddingBits) {
  TBitArray reserved(100);
  EXPECT_EQ(reserved.GetSize(), 0);
  EXPECT_EQ(reserved.NumWords(), 4);

  TBitArray none(0);
  EXPECT_EQ(none.GetSize(), 0);
  none.AppendBits(0b1011, 4);
  EXPECT_EQ(BitString(none), "1011");
}
