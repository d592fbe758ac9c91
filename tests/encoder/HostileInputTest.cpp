// Inputs no caller should send but any caller can: gigantic texts, offsets
// at the top of the 32-bit range, coefficients that are no field element.
// Each case once crashed or read out of bounds.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "BitArray.h"
#include "EncoderStages.h"
#include "GaloisField.h"
#include "VelmarQRCode.h"
#include "VelmarQREncoder.h"

using namespace velmar;

namespace {

// A buffer of Words * 2^Doublings words, word i of the first Words holding
// Pattern ^ i; aligned doublings copy whole words and stay fast.
TBitArray Doubled(int32_t Words, int Doublings, uint32_t Pattern) {
  TBitArray bits;
  for (int32_t i = 0; i < Words; ++i) bits.AppendBits(static_cast<int32_t>(Pattern ^ i), 32);
  for (int d = 0; d < Doublings; ++d) bits.AppendBitArray(bits);
  return bits;
}

}  // namespace

// Bit counts are 32-bit: a buffer stops at INT32_MAX bits instead of
// wrapping its size and writing before its words.
TEST(HostileBitArray, StopsAtTheThirtyTwoBitLimit) {
  TBitArray bits = Doubled(1 << 15, 10, 0x80000001U);
  ASSERT_EQ(bits.GetSize(), 1 << 30);
  bits.AppendBitArray(bits);  // one bit short of a second copy
  EXPECT_EQ(bits.GetSize(), INT32_MAX);
  EXPECT_EQ(bits.GetSizeInBytes(), 1 << 28);
  for (const int32_t i : {0, 1, 31, 32, 12345, (1 << 30) - 2})
    EXPECT_EQ(bits.Get((1 << 30) + i), bits.Get(i)) << i;

  // Full: further appends change nothing, and the last bit stays.
  const bool last = bits.Get(INT32_MAX - 1);
  bits.AppendBit(!last);
  bits.AppendBits(-1, 32);
  bits.AppendBitArray(bits);
  EXPECT_EQ(bits.GetSize(), INT32_MAX);
  EXPECT_EQ(bits.Get(INT32_MAX - 1), last);
}

TEST(HostileBitArray, AppendBitsKeepsTheLeadingBitsThatFit) {
  // (2^15 - 1) words doubled 11 times, then 2047 words and a bit: 30 bits
  // below the limit.
  TBitArray bits = Doubled((1 << 15) - 1, 11, 0);
  for (int i = 0; i < 2047; ++i) bits.AppendBits(0, 32);
  bits.AppendBit(false);
  ASSERT_EQ(bits.GetSize(), INT32_MAX - 30);
  // Bits 31..2 of 1010 0000 ... 0100 fit; bits 1 and 0 do not.
  bits.AppendBits(static_cast<int32_t>(0xA0000004U), 32);
  EXPECT_EQ(bits.GetSize(), INT32_MAX);
  EXPECT_TRUE(bits.Get(INT32_MAX - 30));
  EXPECT_FALSE(bits.Get(INT32_MAX - 29));
  EXPECT_TRUE(bits.Get(INT32_MAX - 28));
  EXPECT_FALSE(bits.Get(INT32_MAX - 2));
  EXPECT_TRUE(bits.Get(INT32_MAX - 1));
}

TEST(HostileBitArray, ReservingTheWholeRangeDoesNotWrap) {
  const TBitArray bits(INT32_MAX);
  EXPECT_EQ(bits.NumWords(), 1 << 26);
  EXPECT_EQ(bits.GetSize(), 0);
}

TEST(HostileBitArray, ToBytesNearTheTopOfTheRangeReadsZeros) {
  TBitArray bits;
  bits.AppendBits(0xFF, 8);
  TByteArray bytes(3, 0xA5);
  bits.ToBytes(INT32_MAX - 3, bytes, 0, 3);
  EXPECT_EQ(bytes, TByteArray({0, 0, 0}));
  // A negative offset reads zeros before the first bit.
  bits.ToBytes(-4, bytes, 1, 2);
  EXPECT_EQ(bytes, TByteArray({0, 0x0F, 0xF0}));
}

// A capacity of 2^28 codewords is 2^31 bits, past the 32-bit range: the
// padding fills the buffer to its limit and flags that it fell short,
// instead of computing a negative capacity.
TEST(HostileSegment, PaddingBeyondTheThirtyTwoBitRangeFillsToTheLimitAndFlags) {
  TEncoderStages encoder;
  TBitArray bits;
  bits.AppendBits(0x4, 4);
  encoder.PadToDataCapacity(1 << 28, bits);
  EXPECT_TRUE(encoder.EncoderError());
  EXPECT_EQ(bits.GetSize(), INT32_MAX);
  TByteArray head(3);
  bits.ToBytes(0, head, 0, 3);
  EXPECT_EQ(head, TByteArray({0x40, 0xEC, 0x11}));  // terminator, then the pads
}

// Divide indexes the field's tables by coefficient; a coefficient outside
// 0..255 is misuse and gets the neutral answer of division by zero.
TEST(HostileGaloisField, DivisionWithCoefficientsOutsideTheFieldIsEmpty) {
  const auto field = TGenericGF::CreateQRCodeField256();
  TGenericGFPoly* sound = TGenericGFPoly::Create(field.get(), {1, 1});
  const TIntegerArray strange[] = {{300, 1}, {-7, 2, 3}, {INT32_MAX, 0, 1}, {1, 1, 256}};
  for (const TIntegerArray& c : strange) {
    SCOPED_TRACE(c[0]);
    TGenericGFPoly* odd = TGenericGFPoly::Create(field.get(), c);
    EXPECT_TRUE(odd->Divide(sound).empty());
    EXPECT_TRUE(TGenericGFPoly::Create(field.get(), {5, 0, 0, 0, 1})->Divide(odd).empty());
  }
  // Sound operands still divide: (x^2 + 1) / (x + 1) = x + 1.
  const TGenericGFPolyArray qr = TGenericGFPoly::Create(field.get(), {1, 0, 1})->Divide(sound);
  ASSERT_EQ(qr.size(), 2u);
  EXPECT_EQ(qr[0]->GetCoefficients(), TIntegerArray({1, 1}));
  EXPECT_TRUE(qr[1]->IsZero());
}

// A text of 90 million three-byte characters is 2.16 billion bits of UTF-8:
// past the 32-bit bit count. It fits no version: no symbol, only the quiet
// zone, and the error flag.
TEST(HostileText, GiganticTextGivesTheQuietZoneAlone) {
  const std::u16string text(90'000'000, u'\u3042');
  TEncoderStages encoder;
  TQRCode record;
  encoder.BuildSymbol(text, qrUTF8NoBOM, TErrorCorrectionLevel::L(), record);
  EXPECT_EQ(record.Matrix(), nullptr);
  EXPECT_EQ(record.Version(), -1);
  EXPECT_TRUE(encoder.EncoderError());
}
