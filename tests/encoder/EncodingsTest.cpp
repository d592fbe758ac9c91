#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VelmarQRCode.h"

using namespace velmar;

// Names are how callers (tavrik-encode's --encoding, the JavaScript API) pick
// an option, so each one names exactly one option and comes back to it.
TEST(Encodings, EveryOptionHasItsOwnNameAndSummary) {
  std::set<std::string> names;
  for (int32_t e = 0; e < kEncodingCount; ++e) {
    const auto option = static_cast<TQRCodeEncoding>(e);
    const std::string name = EncodingName(option);
    SCOPED_TRACE(name);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(std::string(EncodingSummary(option)), "");
    EXPECT_TRUE(names.insert(name).second);
    TQRCodeEncoding back = qrAuto;
    ASSERT_TRUE(EncodingFromName(name, back));
    EXPECT_EQ(back, option);
  }
  EXPECT_EQ(std::string(EncodingName(qrShiftJIS)), "shift-jis");
  EXPECT_EQ(std::string(EncodingName(qrOptimal)), "optimal");

  TQRCodeEncoding untouched = qrUTF8BOM;
  for (const char* other : {"", "Shift-JIS", "utf8", "shift-jis ", "none"}) {
    EXPECT_FALSE(EncodingFromName(other, untouched)) << other;
    EXPECT_EQ(untouched, qrUTF8BOM);
  }
  EXPECT_EQ(std::string(EncodingName(static_cast<TQRCodeEncoding>(kEncodingCount))), "");
  EXPECT_EQ(std::string(EncodingSummary(static_cast<TQRCodeEncoding>(200))), "");
}

// The unit follows what the encoding made of the text: under qrAuto the mode
// it chose, in byte mode the character set.
TEST(Encodings, PayloadUnitFollowsTheChosenModeAndCharacterSet) {
  struct Case {
    std::u16string text;
    TQRCodeEncoding option;
    const char* unit;
  };
  const Case cases[] = {
      {u"0123", qrAuto, "digits"},
      {u"AB-1", qrAuto, "alphanumeric characters"},
      {u"abc", qrAuto, "bytes in Latin-1"},
      {u"漢字", qrAuto, "bytes in Shift-JIS"},
      {u"abc", qrNumeric, "digits"},
      {u"abc", qrUTF8BOM, "bytes in UTF-8 with its byte order mark"},
      {u"abc", qrOptimal, "bits"},
  };
  for (const Case& c : cases) {
    TSymbolFacts facts;
    T2DBooleanArray grid;
    GenerateGrid(c.text, c.option, TErrorCorrectionLevel::L(), grid, &facts);
    EXPECT_EQ(std::string(PayloadUnit(facts)), c.unit) << EncodingName(c.option);
  }
}
