/*
 * Checks the encoder stages that turn a text into the data codewords of a QR symbol: mode
 * indicator, character count, data bits and padding. Most tests run one stage on a new
 * TEncoderStages and a new TBitArray, then compare the bits written, as a string of 0 and 1 or as
 * hex, and the state of EncoderError(). A new encoder for each case keeps an error from one case
 * out of the next. The last two tests chain the stages, where the order matters: indicator, count
 * and data go into one array, and padding comes last because it depends on the length reached.
 */
#include <gtest/gtest.h>

#include <string>

#include "BitArray.h"
#include "CodewordTestUtil.h"
#include "EncoderStages.h"
#include "VelmarQREncoder.h"
#include "VersionTable.h"

using namespace velmar;
using codeword_test::BitString;
using codeword_test::BytesOf;
using codeword_test::Hex;
using codeword_test::Ungroup;

TEST(SegmentEncoding, ModeIndicatorsFollowTheStandard) {
  const std::pair<TMode, int32_t> cases[] = {
      {qmTerminator, 0},
      {qmNumeric, 1},
      {qmAlphanumeric, 2},
      {qmStructuredAppend, 3},
      {qmByte, 4},
      {qmECI, 7},
      {qmKanji, 8},
      {qmFNC1FirstPosition, 5},
      {qmFNC1SecondPosition, 9},
      {qmHanzi, 13},
  };
  for (const auto& [mode, indicator] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EQ(GetModeIndicator(mode), indicator);
  }
  // The first loop checks the numbers, this one how they are written: always four bits, highest
  // first, so 4 becomes 0100.
  TEncoderStages encoder;
  for (const auto& [mode, bits] : {std::pair{qmByte, "0100"}, std::pair{qmNumeric, "0001"},
                                   std::pair{qmAlphanumeric, "0010"}}) {
    TBitArray b;
    encoder.AppendModeIndicator(mode, b);
    EXPECT_EQ(BitString(b), bits);
  }
}

// The count field widens at versions 10 and 27.
TEST(SegmentEncoding, CountWidthsChangeBetweenVersions9And10And26And27) {
  struct Case {
    TMode mode;
    // The columns run parallel to the versions array below; both must keep the same order.
    int32_t widths[6];  // versions 1, 9, 10, 26, 27, 40
  };
  const Case cases[] = {
      {qmNumeric, {10, 10, 12, 12, 14, 14}}, {qmAlphanumeric, {9, 9, 11, 11, 13, 13}},
      {qmByte, {8, 8, 16, 16, 16, 16}},      {qmKanji, {8, 8, 10, 10, 12, 12}},
      {qmHanzi, {8, 8, 10, 10, 12, 12}},     {qmTerminator, {0, 0, 0, 0, 0, 0}},
      {qmECI, {0, 0, 0, 0, 0, 0}},           {qmStructuredAppend, {0, 0, 0, 0, 0, 0}},
  };
  // The first and last version of each width class, so a limit shifted by one shows up on either
  // side.
  const int32_t versions[6] = {1, 9, 10, 26, 27, 40};
  for (const Case& c : cases) {
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << static_cast<int>(c.mode) << " version " << versions[i]);
      const auto version = TVersion::GetVersionForNumber(versions[i]);
      // Must stop the test on failure, because the next check dereferences the version.
      ASSERT_TRUE(version);
      EXPECT_EQ(GetCharCountBitWidth(c.mode, *version), c.widths[i]);
      // The width can be asked for by version object or by plain number, and both ways must agree.
      EXPECT_EQ(CharCountBitWidth(c.mode, versions[i]), c.widths[i]);
    }
  }
  // Numbers just outside 1 to 40 give width 0 instead of borrowing the width of a neighbouring
  // class.
  EXPECT_EQ(CharCountBitWidth(qmByte, 0), 0);
  EXPECT_EQ(CharCountBitWidth(qmByte, 41), 0);
}

TEST(SegmentEncoding, CharCountIsWrittenInTheVersionsWidth) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t version;
    TMode mode;
    // An empty string is different from nullptr: it means success with no bits written, as for a
    // zero in a field of width 0.
    const char* bits;  // nullptr: the count does not fit
  };
  // The limits are the largest values of the field: 255 fills 8 bits and 256 needs a ninth; 4095
  // fills 12 bits and 4096 needs a thirteenth.
  const Case cases[] = {
      {"byte at version 2", 22, 2, qmByte, "00010110"},
      {"byte at version 10", 22, 10, qmByte, "0000000000010110"},
      {"largest byte count at version 9", 255, 9, qmByte, "11111111"},
      {"byte count too large for version 9", 256, 9, qmByte, nullptr},
      {"largest numeric count at version 26", 4095, 26, qmNumeric, "111111111111"},
      {"numeric count too large for version 26", 4096, 26, qmNumeric, nullptr},
      {"alphanumeric at version 27", 5, 27, qmAlphanumeric, "0000000000101"},
      {"zero in a zero-width field", 0, 1, qmECI, ""},
      {"any count in a zero-width field", 1, 1, qmECI, nullptr},
      {"negative count", -1, 1, qmByte, nullptr},
      {"no such version", 3, 41, qmByte, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEncoderStages encoder;
    TBitArray bits;
    // Three bits already in the array show that a count is appended right after them without
    // alignment, and that a refused count leaves the array as it was.
    bits.AppendBits(0b101, 3);
    encoder.AppendCharCount(c.count, c.version, c.mode, bits);
    if (c.bits != nullptr) {
      EXPECT_FALSE(encoder.EncoderError());
      EXPECT_EQ(BitString(bits), std::string("101") + c.bits);
    } else {
      EXPECT_TRUE(encoder.EncoderError());
      EXPECT_EQ(BitString(bits), "101");
    }
  }
}

// Numeric digits go by threes in 10 bits (7 or 4 for the rest),
// alphanumeric characters by pairs in 11 bits (6 for a last one).
TEST(SegmentEncoding, NumericAndAlphanumericDataBits) {
  struct Case {
    TMode mode;
    std::u16string text;
    const char* bits;
  };
  // In "01234567" the groups 012, 345 and 67 are written as the numbers 12, 345 and 67. In
  // "AC-42", A is 10 and C is 12, so the first pair is 10 * 45 + 12 = 462. "0000" shows that
  // leading zeros keep their full width.
  const Case cases[] = {
      {qmNumeric, u"01234567", "0000001100 0101011001 1000011"},
      {qmNumeric, u"8", "1000"},
      {qmNumeric, u"12", "0001100"},
      {qmNumeric, u"999", "1111100111"},
      {qmNumeric, u"0000", "0000000000 0000"},
      {qmNumeric, u"", ""},
      {qmAlphanumeric, u"AC-42", "00111001110 11100111001 000010"},
      {qmAlphanumeric, u"::", "11111101000"},  // 44 * 45 + 44, the largest pair
      {qmAlphanumeric, u"0", "000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    TEncoderStages encoder;
    TBitArray b;
    encoder.AppendTextBits(c.text, c.mode, b, qrAuto);
    EXPECT_EQ(BitString(b), Ungroup(c.bits));
    EXPECT_FALSE(encoder.EncoderError());
  }
}

// A code unit without a value stops the stage; earlier pairs stay.
TEST(SegmentEncoding, AlphanumericStopsAtACharacterWithoutAValue) {
  // The bad character comes first in a pair, second in a pair, and alone. In "AC-a" the valid '-'
  // is not written either, so a pair goes in whole or not at all.
  for (const auto& [text, bits] : {std::pair{u"ACa2", "00111001110"},
                                   std::pair{u"AC-a", "00111001110"}, std::pair{u"a", ""}}) {
    SCOPED_TRACE(bits);
    TEncoderStages encoder;
    TBitArray b;
    encoder.AppendAlphanumericBits(text, b);
    EXPECT_TRUE(encoder.EncoderError());
    EXPECT_EQ(BitString(b), bits);
  }
}

// AppendTextBits writes data only for numeric, alphanumeric and byte mode. The other modes leave
// the array empty and, Kanji apart, set the error.
TEST(SegmentEncoding, ModesWithoutDataBitsAppendNothing) {
  for (TMode mode : {qmKanji, qmTerminator, qmECI, qmStructuredAppend, qmFNC1FirstPosition,
                     qmFNC1SecondPosition, qmHanzi}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TEncoderStages encoder;
    TBitArray b;
    encoder.AppendTextBits(u"123", mode, b, qrShiftJIS);
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(encoder.EncoderError(), mode != qmKanji);  // kanji is left silently
  }
}

// UTF-8 options: plain bytes without a mark, or EF BB BF before them; the
// bytes counted are those written.
TEST(SegmentEncoding, ByteDataPerCharacterSet) {
  struct Case {
    const char* name;
    std::u16string text;
    TQRCodeEncoding option;
    const char* hex;
  };
  // One character outside the basic plane is two code units but gives one result: four bytes in
  // UTF-8, a single 3F in Shift-JIS. An unpaired surrogate becomes EF BF BD, the replacement
  // character. Options that name no character set write no bytes and raise no error.
  const Case cases[] = {
      {"Latin-1", u"\u00E9", qrISO88591, "E9"},
      {"Latin-1 text", u"Gr\u00FC\u00DF", qrISO88591, "47 72 FC DF"},
      {"UTF-8 without mark", u"A", qrUTF8NoBOM, "41"},
      {"UTF-8 without mark, empty", u"", qrUTF8NoBOM, ""},
      {"UTF-8 without mark, pair", u"\u00E9\U0001F600", qrUTF8NoBOM, "C3 A9 F0 9F 98 80"},
      {"UTF-8 with mark", u"A", qrUTF8BOM, "EF BB BF 41"},
      {"UTF-8 with mark, empty", u"", qrUTF8BOM, "EF BB BF"},
      {"UTF-8 with mark, unpaired", std::u16string(1, static_cast<char16_t>(0xDC00)), qrUTF8BOM,
       "EF BB BF EF BF BD"},
      {"Shift-JIS", u"QRコードにしたい文字列", qrShiftJIS,
       "51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1"},
      {"Shift-JIS, unrepresentable", u"A\U0001F600B", qrShiftJIS, "41 3F 42"},
      {"no character set", u"abc", qrAuto, ""},
      {"numeric option", u"123", qrNumeric, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEncoderStages encoder;
    TBitArray b;
    encoder.AppendTextBits(c.text, qmByte, b, c.option);
    // Byte data must end on a whole byte, otherwise the hex comparison below could not show a
    // stray bit.
    EXPECT_EQ(b.GetSize() % 8, 0);
    EXPECT_EQ(Hex(BytesOf(b)), c.hex);
    EXPECT_FALSE(encoder.EncoderError());
  }
}

// Terminator, bit padding and pad codewords up to 19 data codewords, from
// data of all ones so that every appended zero shows.
TEST(SegmentEncoding, PaddingFillsTheDataCapacityExactly) {
  // With no data, the terminator and four more zeros fill one byte, leaving 18 of the 19 codewords
  // for pads.
  std::string eighteenPads;
  for (int i = 0; i < 18; ++i) eighteenPads += i % 2 == 0 ? "11101100" : "00010001";
  // Each pair is the number of data bits and what must follow them, up to 19 * 8 = 152. From 130
  // bits, the terminator leads to 134, two zeros to the byte boundary at 136, and two pads to 152.
  const std::pair<int32_t, std::string> cases[] = {
      {152, ""},                                    // full: nothing
      {150, "00"},                                  // terminator cut to two bits
      {141, Ungroup("0000 0000000")},               // terminator, then a byte boundary
      {140, Ungroup("0000 11101100")},              // one pad codeword, 0xEC first
      {130, Ungroup("0000 00 11101100 00010001")},  // pads alternate
      {0, Ungroup("0000 0000") + eighteenPads},
  };
  for (const auto& [from, appended] : cases) {
    SCOPED_TRACE(from);
    TEncoderStages encoder;
    TBitArray bits;
    for (int32_t i = 0; i < from; ++i) bits.AppendBit(true);
    encoder.PadToDataCapacity(19, bits);
    EXPECT_FALSE(encoder.EncoderError());
    EXPECT_EQ(bits.GetSize(), 152);
    // The leading run of ones also proves that padding did not change the data itself.
    EXPECT_EQ(BitString(bits), std::string(static_cast<size_t>(from), '1') + appended);
  }
}

TEST(SegmentEncoding, PaddingRefusesDataBeyondTheCapacity) {
  TEncoderStages encoder;
  TBitArray bits;
  // One bit more than the 152 that fit. The stage must report the error and neither cut nor extend
  // the data.
  for (int i = 0; i < 153; ++i) bits.AppendBit(true);
  encoder.PadToDataCapacity(19, bits);
  EXPECT_TRUE(encoder.EncoderError());
  EXPECT_EQ(BitString(bits), std::string(153, '1'));
}

// The stages in pipeline order on the empty text: Shift-JIS byte mode with
// count 0 at version 1, level L, then 17 pad codewords.
TEST(SegmentEncoding, EmptyTextUnderAutoGivesHeaderAndPadsOnly) {
  TEncoderStages encoder;
  TQRCodeEncoding option = qrAuto;
  const TMode mode = encoder.SelectMode(u"", option);
  const std::u16string text = encoder.RestrictTextToMode(u"", mode, option);
  TBitArray data;
  // The data goes into an array of its own first, because the count written before it in the
  // stream is the data's length in bytes.
  encoder.AppendTextBits(text, mode, data, option);
  TBitArray bits;
  encoder.AppendModeIndicator(mode, bits);
  encoder.AppendCharCount(data.GetSizeInBytes(), 1, mode, bits);
  bits.AppendBitArray(data);
  encoder.PadToDataCapacity(19, bits);
  EXPECT_FALSE(encoder.EncoderError());
  // The indicator 0100, eight zero bits of count and the four-bit terminator make exactly two
  // bytes, 40 00.
  std::string expected = "40 00";
  for (int i = 0; i < 17; ++i) expected += i % 2 == 0 ? " EC" : " 11";
  EXPECT_EQ(Hex(BytesOf(bits)), expected);
}

// ISO/IEC 18004's worked example: "01234567" in numeric mode at version 1-M
// (16 data codewords), the data of the standard's Reed-Solomon example.
TEST(SegmentEncoding, StandardNumericExampleGivesItsDataCodewords) {
  TEncoderStages encoder;
  TQRCodeEncoding option = qrAuto;
  const TMode mode = encoder.SelectMode(u"01234567", option);
  // The expected bits below hold for numeric mode only, so a different choice ends the test here.
  ASSERT_EQ(mode, qmNumeric);
  TBitArray bits;
  encoder.AppendModeIndicator(mode, bits);
  // The count is the number of digits, not of bytes, so it is known before the data is written and
  // one array is enough.
  encoder.AppendCharCount(8, 1, mode, bits);
  encoder.AppendTextBits(u"01234567", mode, bits, option);
  EXPECT_EQ(BitString(bits), Ungroup("0001 0000001000 0000001100 0101011001 1000011"));
  // The 4 + 10 + 27 = 41 bits grow to 45 with the terminator and to 48 at the byte boundary; ten
  // pad codewords then fill the 16.
  encoder.PadToDataCapacity(16, bits);
  EXPECT_FALSE(encoder.EncoderError());
  EXPECT_EQ(Hex(BytesOf(bits)), "10 20 0C 56 61 80 EC 11 EC 11 EC 11 EC 11 EC 11");
}
