// The library linked without GS1 (velmarqrcode_no_gs1_objects, as the npm
// package's main module is): a GS1 request is refused with its own reason,
// from BuildSymbol and BuildSequence alike, and never encoded as plain
// text; everything else encodes as before.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BindingTables.h"
#include "VelmarQREncoder.h"
#include "ZbarDecode.h"

namespace {

// Level L, whose format bits are 1.
velmar::TErrorCorrectionLevel Low() {
  velmar::TErrorCorrectionLevel level;
  level.SetBits(1);
  return level;
}

velmar::TSymbolRequest AskingGS1(velmar::TSymbolFamily Family, bool Link) {
  velmar::TSymbolRequest request;
  request.Family = Family;
  request.GS1 = true;
  request.GS1Associations = !Link;
  return request;
}

TEST(WithoutGS1, AGS1RequestIsRefusedWithItsReason) {
  using namespace velmar;
  const std::u16string texts[] = {u"(01)09501101530003", u"(01)09501101530004",
                                  u"https://id.gs1.org/01/09501101530003", u"HELLO"};
  for (const TSymbolFamily family : {sfQR, sfRMQR}) {
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(std::string(text.begin(), text.end()));
      TEncoder encoder;
      TQRCode record;
      encoder.BuildSymbol(text, qrShiftJIS, Low(), AskingGS1(family, false), record);
      EXPECT_EQ(record.Matrix(), nullptr);
      EXPECT_TRUE(encoder.EncoderError());
      const TSymbolFacts& facts = record.Facts();
      EXPECT_EQ(facts.Reason, rfGS1NotBuilt);
      EXPECT_EQ(facts.ReasonItem, riGS1);
      EXPECT_EQ(facts.GS1Error, 0);
      EXPECT_STREQ(ReasonCodes()[facts.Reason], "GS1_NOT_BUILT");
      EXPECT_EQ(DescribeRefusal(facts, text),
                "this build of the encoder leaves GS1 out; the text is not encoded as plain text");
    }
  }
}

TEST(WithoutGS1, ASequenceOfGS1IsRefusedAlike) {
  using namespace velmar;
  TEncoder encoder;
  std::vector<std::unique_ptr<TQRCode>> symbols;
  TSymbolFacts facts;
  encoder.BuildSequence(u"(01)09501101530003", qrShiftJIS, Low(), AskingGS1(sfQR, false), 2,
                        symbols, &facts);
  EXPECT_TRUE(symbols.empty());
  EXPECT_EQ(facts.Reason, rfGS1NotBuilt);
}

// The same text without GS1 still makes its symbol, which zbar reads.
TEST(WithoutGS1, OtherTextsEncodeAsBefore) {
  using namespace velmar;
  TEncoder encoder;
  TQRCode record;
  encoder.BuildSymbol(u"(01)09501101530003", qrShiftJIS, Low(), record);
  ASSERT_NE(record.Matrix(), nullptr);
  const TByteMatrix& m = *record.Matrix();
  const auto image =
      tavrik_test::Render(m.Width(), 4, 3, [&](int x, int y) { return m.Row(y)[x] == 1; });
  const auto read = tavrik_test::DecodeSingle(image);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::string(read->begin(), read->end()), "(01)09501101530003");
}

}  // namespace
