#include <gtest/gtest.h>

#include <memory>

#include "BitArray.h"
#include "CodewordTestUtil.h"
#include "EncoderStages.h"
#include "GaloisField.h"
#include "ReedSolomon.h"
#include "VelmarQREncoder.h"

using namespace velmar;
using codeword_test::RefEC;

namespace {

class ReedSolomon : public ::testing::Test {
 protected:
  // Data codewords followed by ecBytes slots pre-filled with junk, so that
  // a slot the encoder forgets to write shows.
  TIntegerArray Encode(const TIntegerArray& data, int32_t ecBytes) {
    TIntegerArray block(data);
    block.resize(data.size() + static_cast<size_t>(std::max(0, ecBytes)), 0xAA);
    encoder.Encode(block, ecBytes);
    return block;
  }

  static TIntegerArray Tail(const TIntegerArray& block, size_t n) {
    return {block.end() - static_cast<ptrdiff_t>(n), block.end()};
  }

  std::unique_ptr<TGenericGF> field = TGenericGF::CreateQRCodeField256();
  TReedSolomonEncoder encoder{field.get()};
};

const TIntegerArray kStandardData = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                     0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};

}  // namespace

TEST_F(ReedSolomon, GeneratorsOfDegreeTwoAndSeven) {
  EXPECT_EQ(encoder.BuildGenerator(2)->GetCoefficients(), (TIntegerArray{1, 3, 2}));

  // The standard's generator for 7 error-correction codewords, also as
  // powers of alpha.
  TGenericGFPoly* g7 = encoder.BuildGenerator(7);
  EXPECT_EQ(g7->GetCoefficients(), (TIntegerArray{1, 127, 122, 154, 164, 11, 68, 117}));
  const int32_t powers[8] = {0, 87, 229, 146, 149, 238, 102, 21};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(field->Log(g7->GetCoefficients()[static_cast<size_t>(i)]), powers[i]);

  EXPECT_EQ(encoder.BuildGenerator(0)->GetCoefficients(), (TIntegerArray{1}));
}

// Every generator a symbol can need has alpha^0 ... alpha^(d-1) as its roots.
TEST_F(ReedSolomon, GeneratorsVanishAtTheirRoots) {
  for (int32_t d = 1; d <= 30; ++d) {
    SCOPED_TRACE(d);
    const TIntegerArray& g = encoder.BuildGenerator(d)->GetCoefficients();
    ASSERT_EQ(static_cast<int32_t>(g.size()), d + 1);
    EXPECT_EQ(g[0], 1);
    for (int32_t r = 0; r < d; ++r) {
      uint8_t value = 0;  // Horner's rule at alpha^r
      for (int32_t c : g)
        value = static_cast<uint8_t>(
            codeword_test::GfMul(value, static_cast<uint8_t>(field->Exp(r))) ^ c);
      EXPECT_EQ(value, 0) << "root alpha^" << r;
    }
  }
}

// ISO/IEC 18004's worked example: version 1-M, "01234567".
TEST_F(ReedSolomon, StandardWorkedExample) {
  const TIntegerArray block = Encode(kStandardData, 10);
  EXPECT_EQ(Tail(block, 10),
            (TIntegerArray{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}));
  EXPECT_EQ(TIntegerArray(block.begin(), block.begin() + 16), kStandardData);
}

TEST_F(ReedSolomon, AllZeroDataGivesAllZeroCodewords) {
  EXPECT_EQ(Tail(Encode(TIntegerArray(19, 0), 7), 7), TIntegerArray(7, 0));
}

TEST_F(ReedSolomon, LeadingZeroDataCodewordsChangeNothing) {
  TIntegerArray padded{0, 0, 0};
  padded.insert(padded.end(), kStandardData.begin(), kStandardData.end());
  EXPECT_EQ(Tail(Encode(padded, 10), 10), Tail(Encode(kStandardData, 10), 10));
}

// When the remainder is shorter than the codewords asked for, zeros stand
// first and the remainder fills the end.
TEST_F(ReedSolomon, ShortRemainderIsRightAligned) {
  // Two-codeword blocks whose three EC codewords start with a zero, found
  // with the reference division.
  int found = 0;
  for (int a = 0; a < 256 && found < 3; ++a) {
    for (int b = 1; b < 256 && found < 3; ++b) {
      const std::vector<uint8_t> ec = RefEC({static_cast<uint8_t>(a), static_cast<uint8_t>(b)}, 3);
      if (ec[0] != 0 || (ec[1] == 0 && ec[2] == 0)) continue;
      SCOPED_TRACE(testing::Message() << a << ", " << b);
      EXPECT_EQ(Tail(Encode({a, b}, 3), 3), (TIntegerArray{0, ec[1], ec[2]}));
      ++found;
    }
  }
  EXPECT_EQ(found, 3);
}

// Blocks of every size a symbol uses, against a plain long division.
TEST_F(ReedSolomon, AgreesWithAReferenceDivisionForEverySymbolBlockShape) {
  for (int32_t ec : {7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30}) {
    for (size_t dataLen : {1U, 2U, 9U, 19U, 46U, 118U, 119U}) {
      SCOPED_TRACE(testing::Message() << dataLen << " data, " << ec << " ec");
      const std::vector<uint8_t> data =
          codeword_test::FillerBytes(dataLen, static_cast<uint32_t>(ec * 1000 + dataLen));
      const std::vector<uint8_t> expected = RefEC(data, ec);
      const TIntegerArray block = Encode(TIntegerArray(data.begin(), data.end()), ec);
      EXPECT_EQ(Tail(block, static_cast<size_t>(ec)),
                TIntegerArray(expected.begin(), expected.end()));
    }
  }
}

TEST_F(ReedSolomon, NothingIsWrittenWithoutCodewordsOrData) {
  TIntegerArray block{1, 2, 3};
  encoder.Encode(block, 0);
  encoder.Encode(block, -2);
  encoder.Encode(block, 3);  // all slots, no data
  encoder.Encode(block, 5);  // more slots than entries
  EXPECT_EQ(block, (TIntegerArray{1, 2, 3}));
}

TEST_F(ReedSolomon, GeneratorListGrowsOnlyWhenNeeded) {
  EXPECT_EQ(encoder.GeneratorCount(), 1U);
  TGenericGFPoly* g10 = encoder.BuildGenerator(10);
  EXPECT_EQ(encoder.GeneratorCount(), 11U);
  TGenericGFPoly* g7 = encoder.BuildGenerator(7);

  const size_t polys = field->PolynomialCount();
  EXPECT_EQ(encoder.BuildGenerator(7), g7);
  EXPECT_EQ(encoder.BuildGenerator(10), g10);
  EXPECT_EQ(encoder.GeneratorCount(), 11U);
  EXPECT_EQ(field->PolynomialCount(), polys);  // built nothing

  encoder.BuildGenerator(12);
  EXPECT_EQ(encoder.GeneratorCount(), 13U);
  EXPECT_EQ(encoder.BuildGenerator(10), g10);
  EXPECT_EQ(encoder.BuildGenerator(-1), nullptr);
}
