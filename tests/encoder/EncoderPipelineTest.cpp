/*
 * Runs texts through BuildSymbol and checks the record it fills, then tests the record type by
 * itself. Build keeps encoder and record together, because success shows in both: the error flag
 * is in the encoder, the symbol and its counts in the record. ExpectFinishedRecord compares those
 * counts with the version table, and Codewords reads the finished matrix back, so the expected
 * bytes are checked after placement and masking. The later tests fill a TQRCode by hand to pin
 * down its blank state, ownership and validity rules.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EncoderStages.h"
#include "SymbolLayoutUtil.h"
#include "VelmarQREncoder.h"
#include "VersionTable.h"

using velmar::TByteMatrix;
using velmar::TEncoder;
using velmar::TEncoderStages;
using velmar::TErrorCorrectionLevel;
using velmar::TQRCode;

namespace {

// Each letter is one byte in Shift-JIS, so n is also the byte count; after 'z' the letters start
// again at 'a'.
std::u16string Ascii(size_t n) {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'a' + i % 26));
  return s;
}

// Steps of 7 modulo 10 visit all ten digits before repeating: 0, 7, 4, 1, 8, 5, 2, 9, 6, 3.
std::u16string Digits(size_t n) {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'0' + (i * 7) % 10));
  return s;
}

std::u16string Repeat(const std::u16string& unit, size_t n) {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

struct Built {
  TEncoderStages encoder;
  TQRCode record;
};

// The option is a plain int, so tests can pass values outside the enumeration. Nothing is checked
// here: after a failed run the record has no matrix, and the caller has to look.
std::unique_ptr<Built> Build(const std::u16string& text, int encoding,
                             const TErrorCorrectionLevel& level = TErrorCorrectionLevel::L()) {
  auto b = std::make_unique<Built>();
  b->encoder.BuildSymbol(text, encoding, level, b->record);
  return b;
}

// The facts every successful run leaves in the record: a finished record is
// complete and valid, its counts those of the version at the level.
void ExpectFinishedRecord(const Built& b, int version, int levelBits) {
  const TQRCode& r = b.record;
  EXPECT_FALSE(b.encoder.EncoderError());
  EXPECT_EQ(r.Version(), version);
  // A failed ASSERT leaves this helper before the null pointer is used below; the calling test
  // itself goes on.
  ASSERT_NE(r.ECLevel(), nullptr);
  EXPECT_EQ(r.ECLevel()->Bits(), levelBits);
  EXPECT_GE(r.MaskPattern(), 0);
  EXPECT_LE(r.MaskPattern(), 7);
  ASSERT_NE(r.Matrix(), nullptr);
  EXPECT_EQ(r.Matrix()->Width(), 4 * version + 17);
  EXPECT_EQ(r.Matrix()->Height(), 4 * version + 17);
  const auto v = velmar::TVersion::GetVersionForNumber(version);
  const velmar::TECBlocks& blocks = v->GetECBlocksForLevel(*r.ECLevel());
  EXPECT_EQ(r.MatrixWidth(), 4 * version + 17);
  EXPECT_EQ(r.NumTotalBytes(), v->GetTotalCodewords());
  // For version 1-L this is 26 - 7 = 19 data codewords.
  EXPECT_EQ(r.NumDataBytes(), v->GetTotalCodewords() - blocks.GetTotalECCodewords());
  EXPECT_EQ(r.NumRSBlocks(), blocks.GetNumBlocks());
  EXPECT_FALSE(r.QRCodeError());
  EXPECT_TRUE(r.IsValid());
  EXPECT_EQ(r.Facts().Version, version);
  EXPECT_EQ(r.Facts().MaskPattern, r.MaskPattern());
}

// Version and mask come from the record, so a wrong value stored there garbles the bytes read. The
// matrix must exist.
std::vector<uint8_t> Codewords(const Built& b, int count) {
  return layout_test::ReadCodewords(*b.record.Matrix(), b.record.Version(), b.record.MaskPattern(),
                                    count);
}

std::vector<uint8_t> EmptyTextData() {
  // Mode 0100, an 8-bit count of 0 and the terminator 0000 make 16 bits, 0x40 0x00. The other 17
  // of the 19 codewords are padding, which starts and ends with 0xEC.
  std::vector<uint8_t> data = {0x40, 0x00};
  for (int i = 0; i < 17; ++i) data.push_back(i % 2 == 0 ? 0xEC : 0x11);
  return data;
}

}  // namespace

TEST(EncoderPipeline, EmptyTextIsAnEmptyByteSegmentWithPadCodewords) {
  struct Case {
    const char* name;
    std::u16string text;
    int encoding;
  };
  const Case cases[] = {
      {"empty, Shift-JIS", u"", velmar::qrShiftJIS},
      {"empty, automatic", u"", velmar::qrAuto},
      {"unknown option", u"abc", 99},
      {"negative option", u"abc", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Build(c.text, c.encoding);
    ExpectFinishedRecord(*b, 1, 1);
    EXPECT_EQ(b->record.Mode(), velmar::qmByte);
    // Version 1-L has one block: the 19 data codewords come first.
    EXPECT_EQ(Codewords(*b, 19), EmptyTextData());
  }
}

// ISO/IEC 18004 Annex I: '01234567' as a 1-M symbol.
TEST(EncoderPipeline, NumericExampleOfTheStandard) {
  auto b = Build(u"01234567", velmar::qrAuto, TErrorCorrectionLevel::M());
  ExpectFinishedRecord(*b, 1, 0);
  EXPECT_EQ(b->record.Mode(), velmar::qmNumeric);
  // 16 data codewords, then 10 for error correction. The data is mode 0001, the 10-bit count 8,
  // then 012 and 345 in 10 bits each and 67 in 7. With the terminator and zero bits up to a whole
  // byte that makes 0x10 to 0x80, followed by ten pad codewords.
  const std::vector<uint8_t> expected = {
      0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
      0x11, 0xEC, 0x11, 0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55,
  };
  EXPECT_EQ(Codewords(*b, 26), expected);
}

TEST(EncoderPipeline, VersionFollowsTheLengthAndTheCountFieldWidth) {
  struct Case {
    const char* name;
    std::u16string text;
    int encoding;
    TErrorCorrectionLevel level;
    int version;  // 0: no version holds it
  };
  const auto L = TErrorCorrectionLevel::L();
  // Most cases come in pairs around a limit. Version 1-L has 152 data bits: 17 bytes need 4 + 8 +
  // 136 = 148, 18 need 156. Version 10-L has 2192: 272 bytes need 2196 with the 16-bit count but
  // 2188 with the 8-bit one, so the version has to be estimated again once the count field widens.
  // The same happens with 653 digits, 2193 bits against 2191.
  const Case cases[] = {
      {"17 bytes", Ascii(17), velmar::qrShiftJIS, L, 1},
      {"18 bytes", Ascii(18), velmar::qrShiftJIS, L, 2},
      {"230 bytes", Ascii(230), velmar::qrShiftJIS, L, 9},
      {"231 bytes", Ascii(231), velmar::qrShiftJIS, L, 10},
      // The 8-bit count of version 1 fits 272 bytes into version 10; the
      // 16-bit count of version 10 does not.
      {"271 bytes", Ascii(271), velmar::qrShiftJIS, L, 10},
      {"272 bytes", Ascii(272), velmar::qrShiftJIS, L, 11},
      {"2953 bytes", Ascii(2953), velmar::qrShiftJIS, L, 40},
      {"2954 bytes", Ascii(2954), velmar::qrShiftJIS, L, 0},
      {"2955 bytes", Ascii(2955), velmar::qrShiftJIS, L, 0},
      // Shift-JIS bytes are counted, not characters.
      {"8 kana + 1 letter = 17 bytes", Repeat(u"\u3042", 8) + u"a", velmar::qrShiftJIS, L, 1},
      {"9 kana = 18 bytes", Repeat(u"\u3042", 9), velmar::qrShiftJIS, L, 2},
      {"41 digits", Digits(41), velmar::qrAuto, L, 1},
      {"42 digits", Digits(42), velmar::qrAuto, L, 2},
      {"652 digits", Digits(652), velmar::qrAuto, L, 10},
      {"653 digits (second estimate)", Digits(653), velmar::qrAuto, L, 11},
      {"25 alphanumerics", Repeat(u"A", 25), velmar::qrAuto, L, 1},
      {"26 alphanumerics", Repeat(u"A", 26), velmar::qrAuto, L, 2},
      // Byte capacities of version 1 and 40 at the other levels.
      {"14 bytes at M", Ascii(14), velmar::qrShiftJIS, TErrorCorrectionLevel::M(), 1},
      {"15 bytes at M", Ascii(15), velmar::qrShiftJIS, TErrorCorrectionLevel::M(), 2},
      {"11 bytes at Q", Ascii(11), velmar::qrShiftJIS, TErrorCorrectionLevel::Q(), 1},
      {"7 bytes at H", Ascii(7), velmar::qrShiftJIS, TErrorCorrectionLevel::H(), 1},
      {"8 bytes at H", Ascii(8), velmar::qrShiftJIS, TErrorCorrectionLevel::H(), 2},
      {"2331 bytes at M", Ascii(2331), velmar::qrShiftJIS, TErrorCorrectionLevel::M(), 40},
      {"2332 bytes at M", Ascii(2332), velmar::qrShiftJIS, TErrorCorrectionLevel::M(), 0},
      {"1664 bytes at Q", Ascii(1664), velmar::qrShiftJIS, TErrorCorrectionLevel::Q(), 0},
      {"1273 bytes at H", Ascii(1273), velmar::qrShiftJIS, TErrorCorrectionLevel::H(), 40},
      {"1274 bytes at H", Ascii(1274), velmar::qrShiftJIS, TErrorCorrectionLevel::H(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Build(c.text, c.encoding, c.level);
    if (c.version == 0) {
      EXPECT_TRUE(b->encoder.EncoderError());
      // A failed run must leave these fields as in a new record, with no half-built symbol.
      EXPECT_EQ(b->record.Matrix(), nullptr);
      EXPECT_EQ(b->record.ECLevel(), nullptr);
      EXPECT_EQ(b->record.Version(), -1);
      EXPECT_EQ(b->record.MaskPattern(), -1);
    } else {
      ExpectFinishedRecord(*b, c.version, c.level.Bits());
    }
  }
}

TEST(EncoderPipeline, SeventeenBytesFillVersion1WithoutPadCodewords) {
  auto b = Build(Ascii(17), velmar::qrShiftJIS);
  ASSERT_EQ(b->record.Version(), 1);
  const std::vector<uint8_t> data = Codewords(*b, 19);
  // 0100, count 00010001, 'a' (0x61) ... 'q' (0x71), terminator 0000.
  EXPECT_EQ(data[0], 0x41);
  // The 4-bit mode shifts all that follows by half a byte: 0x16 is the low half of the count and
  // the high half of 'a'. At the end, 0x07 joins 'p' and 'q', and 0x10 is the rest of 'q' with the
  // terminator, 152 bits in all.
  EXPECT_EQ(data[1], 0x16);
  EXPECT_EQ(data[17], 0x07);
  EXPECT_EQ(data[18], 0x10);
}

TEST(EncoderPipeline, RecordStartsBlankAndAtNeedsAMatrix) {
  TQRCode r;
  EXPECT_EQ(r.Mode(), velmar::qmTerminator);
  EXPECT_EQ(r.ECLevel(), nullptr);
  EXPECT_EQ(r.Version(), -1);
  EXPECT_EQ(r.MatrixWidth(), -1);
  EXPECT_EQ(r.MaskPattern(), -1);
  EXPECT_EQ(r.NumTotalBytes(), -1);
  EXPECT_EQ(r.NumDataBytes(), -1);
  EXPECT_EQ(r.NumRSBlocks(), -1);
  EXPECT_EQ(r.Matrix(), nullptr);
  EXPECT_FALSE(r.QRCodeError());
  EXPECT_FALSE(r.IsValid());

  EXPECT_EQ(r.At(0, 0), -1);  // no matrix: the answer is "empty"
  EXPECT_TRUE(r.QRCodeError());

  // At raises the flag as a side effect, so each kind of bad read gets a new record whose flag is
  // still clear.
  TQRCode s;
  auto m = std::make_unique<TByteMatrix>(3, 3);
  m->SetInteger(1, 2, 1);
  m->SetInteger(2, 1, -1);
  s.SetMatrix(std::move(m));
  EXPECT_EQ(s.At(1, 2), 1);
  // This cell was never set: a new matrix holds 0, which is a light module and not an empty cell.
  EXPECT_EQ(s.At(2, 0), 0);
  EXPECT_FALSE(s.QRCodeError());
  EXPECT_EQ(s.At(2, 1), -1);  // an empty cell is flagged
  EXPECT_TRUE(s.QRCodeError());
  TQRCode t;
  t.SetMatrix(std::make_unique<TByteMatrix>(3, 3));
  EXPECT_EQ(t.At(3, 0), -1);  // so is a cell outside
  EXPECT_TRUE(t.QRCodeError());
}

TEST(EncoderPipeline, RecordSettersReplaceAndCopy) {
  TQRCode r;
  auto first = std::make_unique<TByteMatrix>(21, 21);
  r.SetMatrix(std::move(first));
  auto second = std::make_unique<TByteMatrix>(25, 25);
  // Taken before the move, this pointer shows that the record adopts the very matrix it is given
  // and lets go of the first.
  const TByteMatrix* secondPtr = second.get();
  r.SetMatrix(std::move(second));
  EXPECT_EQ(r.Matrix(), secondPtr);
  EXPECT_EQ(r.Matrix()->Width(), 25);

  TErrorCorrectionLevel level = TErrorCorrectionLevel::Q();
  r.SetECLevel(level);
  ASSERT_NE(r.ECLevel(), nullptr);
  EXPECT_NE(r.ECLevel(), &level);
  level.SetBits(2);  // the record keeps its own copy
  EXPECT_EQ(r.ECLevel()->Bits(), 3);
  r.SetECLevel(TErrorCorrectionLevel::L());
  EXPECT_EQ(r.ECLevel()->Bits(), 1);

  r.SetMode(velmar::qmNumeric);
  r.SetVersion(2);
  r.SetMaskPattern(5);
  EXPECT_EQ(r.Mode(), velmar::qmNumeric);
  EXPECT_EQ(r.Version(), 2);
  EXPECT_EQ(r.MaskPattern(), 5);

  for (int mask : {-1, 8}) EXPECT_FALSE(TQRCode::IsValidMaskPattern(mask)) << mask;
  for (int mask : {0, 7}) EXPECT_TRUE(TQRCode::IsValidMaskPattern(mask)) << mask;
}

TEST(EncoderPipeline, IsValidNeedsEveryFactConsistent) {
  struct Case {
    const char* name;
    bool level;
    // The complete row has 34 + 10 = 44 codewords and side 4 * 2 + 17 = 25; each other row breaks
    // one of these facts.
    int total, data, ec, width, mask;
    int matrixWidth, matrixHeight;  // 0: no matrix
    bool valid;
  };
  const Case cases[] = {
      {"complete", true, 44, 34, 10, 25, 3, 25, 25, true},
      {"no level", false, 44, 34, 10, 25, 3, 25, 25, false},
      {"no matrix", true, 44, 34, 10, 25, 3, 0, 0, false},
      {"mask 8", true, 44, 34, 10, 25, 8, 25, 25, false},
      {"mask -1", true, 44, 34, 10, 25, -1, 25, 25, false},
      {"data + ec != total", true, 44, 34, 9, 25, 3, 25, 25, false},
      {"width differs from matrix", true, 44, 34, 10, 21, 3, 25, 25, false},
      {"matrix not square", true, 44, 34, 10, 25, 3, 25, 21, false},
      {"total unset", true, -1, 34, 10, 25, 3, 25, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQRCode r;
    if (c.level) r.SetECLevel(TErrorCorrectionLevel::M());
    // The order is version, total, data, blocks, error correction, width; the level, mask and
    // matrix have setters of their own.
    r.SetAll(2, c.total, c.data, 1, c.ec, c.width);
    r.SetMaskPattern(c.mask);
    if (c.matrixWidth > 0)
      r.SetMatrix(std::make_unique<TByteMatrix>(c.matrixWidth, c.matrixHeight));
    EXPECT_EQ(r.IsValid(), c.valid);
  }
  TQRCode r;
  r.SetAll(2, 44, 34, 1, 10, 25);
  EXPECT_EQ(r.Version(), 2);
  EXPECT_EQ(r.NumTotalBytes(), 44);
  EXPECT_EQ(r.NumDataBytes(), 34);
  EXPECT_EQ(r.NumRSBlocks(), 1);
  EXPECT_EQ(r.MatrixWidth(), 25);
}
