#include <gtest/gtest.h>

#include "EncoderStages.h"
#include "VelmarQREncoder.h"

using namespace velmar;

// BuildSymbol takes the option as an ordinal and both enumerations are
// stored in one byte, so their order is part of the interface.
TEST(EncoderTypes, EnumerationsAreOneByteInDeclaredOrder) {
  static_assert(sizeof(TMode) == 1);
  static_assert(sizeof(TQRCodeEncoding) == 1);
  const TMode modes[] = {
      qmTerminator, qmNumeric, qmAlphanumeric,      qmStructuredAppend,   qmByte,
      qmECI,        qmKanji,   qmFNC1FirstPosition, qmFNC1SecondPosition, qmHanzi};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<int>(modes[i]), i);
  const TQRCodeEncoding options[] = {qrAuto,      qrNumeric, qrAlphanumeric, qrISO88591,
                                     qrUTF8NoBOM, qrUTF8BOM, qrShiftJIS};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(static_cast<int>(options[i]), i);
}

TEST(EncoderTypes, NewEncoderHasNoError) {
  TEncoderStages encoder;
  EXPECT_FALSE(encoder.EncoderError());
}

// Format bits as ISO/IEC 18004 assigns them, and the position of each
// level's block set in a version (L, M, Q, H).
TEST(EncoderTypes, EachLevelCarriesItsFormatBitsAndBlockSet) {
  struct Case {
    const char* name;
    TErrorCorrectionLevel level;
    int32_t bits;
    int32_t ordinal;
  };
  const Case cases[] = {{"L", TErrorCorrectionLevel::L(), 1, 0},
                        {"M", TErrorCorrectionLevel::M(), 0, 1},
                        {"Q", TErrorCorrectionLevel::Q(), 3, 2},
                        {"H", TErrorCorrectionLevel::H(), 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.level.Bits(), c.bits);
    EXPECT_EQ(c.level.Bits(), c.bits);
    EXPECT_EQ(c.level.Ordinal(), c.ordinal);
  }
}

TEST(EncoderTypes, FreshLevelIsLevelMAndAssignCopiesTheBits) {
  TErrorCorrectionLevel fresh;
  EXPECT_EQ(fresh.Bits(), 0);
  EXPECT_EQ(fresh.Ordinal(), 1);

  fresh.SetBits(1);  // the program's own way of making level L
  EXPECT_EQ(fresh.Ordinal(), 0);
  TErrorCorrectionLevel copy = TErrorCorrectionLevel::H();
  copy.Assign(fresh);
  EXPECT_EQ(copy.Bits(), 1);
  EXPECT_EQ(copy.Ordinal(), 0);
  EXPECT_EQ(fresh.Bits(), 1);  // the source is left alone
}

// Bits no level has must still select one of the four block sets.
TEST(EncoderTypes, OrdinalStaysWithinTheFourSetsForForeignBits) {
  for (int32_t bits : {-1, 4, 7, 1000}) {
    TErrorCorrectionLevel level;
    level.SetBits(bits);
    SCOPED_TRACE(bits);
    EXPECT_GE(level.Ordinal(), 0);
    EXPECT_LE(level.Ordinal(), 3);
  }
}
