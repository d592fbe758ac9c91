// A fourth family, registered as a real one is (its own file pair and one
// row in the registry), is served by the whole library: its name, sizes and
// features through the public questions, and its symbols through the same
// pipeline. It copies Micro QR, so every answer and every module must be
// Micro QR's.
#include <gtest/gtest.h>

#include <string>

#include "VelmarQREncoder.h"

namespace {

using velmar::TErrorCorrectionLevel;
using velmar::TSymbolFamily;

// The reference side of each comparison: expected values come from asking the library about this
// family, so few of them are written out here.
const TSymbolFamily kMicro = velmar::sfMicroQR;

// The check is EXPECT because gtest's fatal ASSERT macros only compile in functions returning
// void. A failed lookup is therefore reported but does not stop the calling test.
TSymbolFamily Twin() {
  TSymbolFamily family = velmar::sfQR;
  EXPECT_TRUE(velmar::SymbolFamilyFromName("twin", family));
  return family;
}

}  // namespace

TEST(FourthFamily, AnswersAsTheFamilyItCopies) {
  const TSymbolFamily twin = Twin();
  // The value is pinned because the last check of this test takes 4 as the first value past the
  // twin.
  EXPECT_EQ(twin, 3);
  EXPECT_STREQ(velmar::SymbolFamilyName(twin), "twin");
  EXPECT_EQ(velmar::SymbolSizeCount(twin), 4);
  EXPECT_EQ(velmar::SymbolMaskCount(twin), velmar::SymbolMaskCount(kMicro));
  EXPECT_EQ(velmar::SymbolQuietZone(twin), 2);
  EXPECT_FALSE(velmar::SymbolHasECI(twin));
  EXPECT_FALSE(velmar::SymbolHasGS1(twin));
  EXPECT_FALSE(velmar::SymbolHasStructuredAppend(twin));
  // Sizes run from 1 to 4, so 0 and 5 also compare the answers given for sizes that do not exist.
  for (int32_t v = 0; v <= 5; ++v) {
    EXPECT_EQ(velmar::SymbolWidth(twin, v), velmar::SymbolWidth(kMicro, v)) << v;
    EXPECT_EQ(velmar::SymbolHeight(twin, v), velmar::SymbolHeight(kMicro, v)) << v;
    EXPECT_EQ(velmar::SymbolSizeName(twin, v), velmar::SymbolSizeName(kMicro, v)) << v;
    // Micro QR offers no level H and has Q only in its largest size, so refusals are compared as
    // well as grants.
    for (auto level : {TErrorCorrectionLevel::L(), TErrorCorrectionLevel::M(),
                       TErrorCorrectionLevel::Q(), TErrorCorrectionLevel::H()})
      EXPECT_EQ(velmar::SymbolHasLevel(twin, v, level), velmar::SymbolHasLevel(kMicro, v, level))
          << v << level.Name();
  }
  // A fifth family is not there.
  EXPECT_STREQ(velmar::SymbolFamilyName(static_cast<TSymbolFamily>(4)), "");
}

TEST(FourthFamily, EncodesModuleForModuleAsTheFamilyItCopies) {
  struct Case {
    std::u16string text;
    int32_t encoding;
    char level;
    int32_t version;
    int32_t mask;
    bool boost;
  };
  // Version 0 and mask -1 name no Micro QR size or pattern, so they leave the choice to the
  // encoder; the other rows fix one or both.
  const Case cases[] = {
      {u"12345", velmar::qrAuto, 'L', 0, -1, false},
      {u"HELLO 42", velmar::qrAuto, 'M', 0, 2, false},
      {u"Micro", velmar::qrShiftJIS, 'L', 0, -1, true},
      {u"AB12\u65e5\u672c", velmar::qrOptimal, 'L', 4, -1, false},
      {u"0123456789", velmar::qrNumeric, 'Q', 4, 3, false},
      {u"1", velmar::qrAuto, 'L', 1, 0, false},
  };
  const TSymbolFamily twin = Twin();
  for (const Case& c : cases) {
    // This shows the requested size, not the chosen one: the first and third cases both read "L
    // size 0".
    SCOPED_TRACE(std::string(1, c.level) + " size " + std::to_string(c.version));
    // Any letter other than Q or M becomes L, so a case for another level needs a branch here.
    const TErrorCorrectionLevel level = c.level == 'Q'   ? TErrorCorrectionLevel::Q()
                                        : c.level == 'M' ? TErrorCorrectionLevel::M()
                                                         : TErrorCorrectionLevel::L();
    velmar::TSymbolRequest request;
    request.Version = c.version;
    request.MaskPattern = c.mask;
    request.Boost = c.boost;
    velmar::TQRCode micro, copy;
    // Only the family changes between the two builds, so any difference in the results comes from
    // it.
    request.Family = kMicro;
    velmar::TEncoder().BuildSymbol(c.text, c.encoding, level, request, micro);
    request.Family = twin;
    velmar::TEncoder encoder;
    encoder.BuildSymbol(c.text, c.encoding, level, request, copy);
    // Fatal, because the comparisons below dereference both matrices.
    ASSERT_NE(micro.Matrix(), nullptr);
    ASSERT_NE(copy.Matrix(), nullptr);
    EXPECT_FALSE(encoder.EncoderError());
    EXPECT_TRUE(copy.IsValid());
    // The family is the one thing that must differ from the Micro QR record.
    EXPECT_EQ(copy.Family(), twin);
    EXPECT_EQ(copy.Facts().Family, twin);
    EXPECT_EQ(copy.Version(), micro.Version());
    EXPECT_EQ(copy.MaskPattern(), micro.MaskPattern());
    EXPECT_EQ(copy.NumDataBytes(), micro.NumDataBytes());
    EXPECT_EQ(copy.Facts().ECLevelBits, micro.Facts().ECLevelBits);
    EXPECT_EQ(copy.Facts().DataBits, micro.Facts().DataBits);
    // Equal dimensions are required first, since the loops take their bounds from one matrix and
    // index both.
    ASSERT_EQ(copy.Matrix()->Width(), micro.Matrix()->Width());
    ASSERT_EQ(copy.Matrix()->Height(), micro.Matrix()->Height());
    for (int32_t y = 0; y < micro.Matrix()->Height(); ++y)
      for (int32_t x = 0; x < micro.Matrix()->Width(); ++x)
        ASSERT_EQ(copy.Matrix()->Get(x, y), micro.Matrix()->Get(x, y)) << x << "," << y;
  }
}

TEST(FourthFamily, RefusesWhatItsDescriptionLacks) {
  velmar::TSymbolRequest request;
  request.Family = Twin();
  // ECI is the only obstacle: three bytes at level L fit a Micro QR symbol.
  request.ECI = true;
  velmar::TQRCode record;
  velmar::TEncoder encoder;
  encoder.BuildSymbol(u"abc", velmar::qrUTF8NoBOM, TErrorCorrectionLevel::L(), request, record);
  EXPECT_EQ(record.Matrix(), nullptr);
  EXPECT_TRUE(encoder.EncoderError());
  // A refused request leaves no capacity in the record, as well as no matrix.
  EXPECT_EQ(record.Facts().PayloadCapacity, 0);
}
