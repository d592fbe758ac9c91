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

// Lossless picks Shift-JIS only when its bytes read back as the text, and
// otherwise writes UTF-8 in the shortest split, never in Kanji segments:
// the bits show which bytes went in and how they were split.
TEST(Encodings, LosslessPicksShiftJISOnlyWhenItReadsBack) {
  struct Case {
    const char* name;
    std::u16string text;
    int32_t bits;  // the data bits, no terminator
    int32_t eci;   // the designator when ECI is asked
  };
  const Case cases[] = {
      // As qrOptimal: "QR" alphanumeric (4+9+11), four Kanji (4+8+4*13).
      {"Shift-JIS with Kanji", u"QRコードに", 24 + 64, 20},
      // 20 digits (4+10+67), then ü as two UTF-8 bytes (4+8+16).
      {"digits then a character beyond Shift-JIS", u"12345678901234567890ü", 81 + 28, 26},
      // U+301C reads back as U+FF5E from 81 60: three UTF-8 bytes instead.
      {"a look-alike", u"〜", 4 + 8 + 24, 26},
      {"yen sign", u"¥", 4 + 8 + 16, 26},
      {"emoji", u"😀", 4 + 8 + 32, 26},
      {"empty", u"", 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool eci : {false, true}) {
      TSymbolRequest request;
      request.ECI = eci;
      TEncoder encoder;
      TQRCode record;
      encoder.BuildSymbol(c.text, qrLossless, TErrorCorrectionLevel::L(), request, record);
      ASSERT_NE(record.Matrix(), nullptr);
      const TSymbolFacts& facts = record.Facts();
      EXPECT_EQ(facts.Encoding, qrLossless);
      EXPECT_EQ(facts.ReplacedCharacters, 0);
      EXPECT_EQ(facts.ECIDesignator, eci ? c.eci : 0);
      // An ECI header is 4 bits of mode and 8 of designator.
      EXPECT_EQ(facts.DataBits, c.bits + (eci ? 12 : 0));
      EXPECT_STREQ(PayloadUnit(facts), "bits");
    }
  }
}
