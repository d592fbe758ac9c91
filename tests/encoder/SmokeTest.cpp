/*
 * Encodes a Japanese text as Shift-JIS through the component, draws the modules with their quiet
 * zone, and expects the decoder to return the same 22 bytes.
 */
#include <gtest/gtest.h>

#include "VelmarQRCode.h"
#include "ZbarDecode.h"

using namespace velmar;

TEST(Smoke, InitialWindowTextReadsBack) {
  TVelmarQRCode code;
  code.SetData(u"QRコードにしたい文字列");
  code.SetEncoding(qrShiftJIS);
  ASSERT_EQ(code.Rows(), 33);
  auto img = tavrik_test::Render(code.Rows(), 0, 4, [&](int x, int y) { return code.IsBlack(y, x); });
  auto bytes = tavrik_test::DecodeSingle(img);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(tavrik_test::Hex(*bytes),
            "51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1");
}
