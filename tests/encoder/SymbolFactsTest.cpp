// What the record and the component report about a text: its validity, the
// level in use, and the characters left out or replaced on the way in.
#include <gtest/gtest.h>

#include <string>

#include "VelmarQRCode.h"

using velmar::TErrorCorrectionLevel;
using velmar::TVelmarQRCode;

namespace {

// The text is set last, so the symbol and its facts reflect both the level and the encoding. The
// quiet zone stays at its starting 4, which is why callers allow for 8 extra rows.
TVelmarQRCode Encoded(const std::u16string& text, velmar::TQRCodeEncoding encoding,
                      const TErrorCorrectionLevel& level = TErrorCorrectionLevel::L()) {
  TVelmarQRCode code;
  code.SetECLevel(level);
  code.SetEncoding(encoding);
  code.SetData(text);
  return code;
}

}  // namespace

// Sizes and capacities are in the unit of the mode: digits, alphanumeric characters or bytes.
// Dropped characters add nothing to the size, while replaced ones still take room.
TEST(SymbolFacts, DroppedReplacedSizeAndCapacity) {
  struct Case {
    const char* name;
    std::u16string text;
    velmar::TQRCodeEncoding encoding;
    velmar::TMode mode;
    velmar::TQRCodeEncoding effective;
    int dropped, replaced, size, capacity;
  };
  // Some sizes worked out: "12a3-4" loses the letter and the hyphen and keeps 4 digits. The Hangul
  // and the emoji become one byte each beside three letters, 5 in all. The lone surrogate takes 3
  // bytes between two letters, also 5. The byte order mark adds 3 to the single letter, giving 4.
  const Case cases[] = {
      {"digits kept", u"12a3-4", velmar::qrNumeric, velmar::qmNumeric, velmar::qrNumeric, 2, 0, 4,
       7089},
      {"a pair is one character", u"1\U0001F600", velmar::qrNumeric, velmar::qmNumeric,
       velmar::qrNumeric, 1, 0, 1, 7089},
      {"lower case has no value", u"ab12", velmar::qrAlphanumeric, velmar::qmAlphanumeric,
       velmar::qrAlphanumeric, 2, 0, 2, 4296},
      {"euro is beyond Latin-1", u"a\u20ACb", velmar::qrISO88591, velmar::qmByte,
       velmar::qrISO88591, 1, 0, 2, 2953},
      {"Hangul and emoji have no Shift-JIS form", u"a\uD55Cb\U0001F600c", velmar::qrShiftJIS,
       velmar::qmByte, velmar::qrShiftJIS, 0, 2, 5, 2953},
      {"the window's text", u"QRコードにしたい文字列", velmar::qrShiftJIS, velmar::qmByte,
       velmar::qrShiftJIS, 0, 0, 22, 2953},
      {"an unpaired surrogate in UTF-8", std::u16string(u"a") + char16_t(0xD800) + u"b",
       velmar::qrUTF8NoBOM, velmar::qmByte, velmar::qrUTF8NoBOM, 0, 1, 5, 2953},
      {"the byte order mark counts", u"A", velmar::qrUTF8BOM, velmar::qmByte, velmar::qrUTF8BOM, 0,
       0, 4, 2953},
      {"automatic alphanumeric", u"HELLO 42", velmar::qrAuto, velmar::qmAlphanumeric,
       velmar::qrAuto, 0, 0, 8, 4296},
      {"automatic Latin-1", u"Grüße", velmar::qrAuto, velmar::qmByte, velmar::qrISO88591, 0, 0, 5,
       2953},
      {"automatic Shift-JIS", u"日本", velmar::qrAuto, velmar::qmByte, velmar::qrShiftJIS, 0, 0, 4,
       2953},
      {"optimal: what fits depends on the split", u"a\uD55Cb", velmar::qrOptimal, velmar::qmByte,
       velmar::qrOptimal, 0, 1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TVelmarQRCode code = Encoded(c.text, c.encoding);
    const velmar::TSymbolFacts& f = code.Facts();
    EXPECT_TRUE(code.HasSymbol());
    EXPECT_EQ(f.Mode, c.mode);
    // For automatic encoding this names the character set picked for byte mode, but it stays
    // automatic when the text went in as alphanumeric.
    EXPECT_EQ(f.Encoding, c.effective);
    EXPECT_EQ(f.DroppedCharacters, c.dropped);
    EXPECT_EQ(f.ReplacedCharacters, c.replaced);
    EXPECT_EQ(f.PayloadSize, c.size);
    EXPECT_EQ(f.PayloadCapacity, c.capacity);
    // The side formula turned round: 33 rows less 8 of quiet zone and 17 is 8, so version 2.
    EXPECT_EQ(f.Version, (code.Rows() - 8 - 17) / 4);
    EXPECT_GE(f.MaskPattern, 0);
    EXPECT_LE(f.MaskPattern, 7);
  }
}

// Capacities of a version-40 symbol (ISO/IEC 18004, Table 7), one past each
// is refused: the record stays invalid and says what did not fit.
TEST(SymbolFacts, LargestSymbolAtEveryLevel) {
  struct Case {
    TErrorCorrectionLevel level;
    int bytes, alphanumeric, digits, dataCodewords;
  };
  // The byte capacity is 3 below the data codewords because the header takes 20 bits. At level L,
  // 20 + 8 x 2953 = 23644 bits fit into 8 x 2956 = 23648.
  const Case cases[] = {
      {TErrorCorrectionLevel::L(), 2953, 4296, 7089, 2956},
      {TErrorCorrectionLevel::M(), 2331, 3391, 5596, 2334},
      {TErrorCorrectionLevel::Q(), 1663, 2420, 3993, 1666},
      {TErrorCorrectionLevel::H(), 1273, 1852, 3057, 1276},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level.Name());
    const struct {
      char16_t fill;
      velmar::TQRCodeEncoding encoding;
      int capacity;
    } modes[] = {{u'a', velmar::qrShiftJIS, c.bytes},
                 {u'A', velmar::qrAlphanumeric, c.alphanumeric},
                 {u'7', velmar::qrNumeric, c.digits}};
    for (const auto& m : modes) {
      SCOPED_TRACE(m.capacity);
      // The same text at exactly the capacity and one character longer, so the limit is tested
      // from both sides.
      for (int n : {m.capacity, m.capacity + 1}) {
        velmar::TEncoder encoder;
        velmar::TQRCode record;
        encoder.BuildSymbol(std::u16string(static_cast<size_t>(n), m.fill), m.encoding, c.level,
                            record);
        const bool fits = n == m.capacity;
        EXPECT_EQ(record.IsValid(), fits);
        EXPECT_EQ(encoder.EncoderError(), !fits);
        EXPECT_EQ(record.Matrix() != nullptr, fits);
        // A refused text leaves version and codeword count at -1, yet the payload size, capacity
        // and bit counts below are still filled in, so a caller can tell by how much it missed.
        EXPECT_EQ(record.Version(), fits ? 40 : -1);
        EXPECT_EQ(record.NumDataBytes(), fits ? c.dataCodewords : -1);
        EXPECT_EQ(record.Facts().Version, fits ? 40 : -1);
        EXPECT_EQ(record.Facts().PayloadSize, n);
        EXPECT_EQ(record.Facts().PayloadCapacity, m.capacity);
        EXPECT_EQ(record.Facts().CapacityBits, 8 * c.dataCodewords);
        EXPECT_EQ(record.Facts().DataBits <= record.Facts().CapacityBits, fits);
        if (m.encoding == velmar::qrShiftJIS) {
          // Mode indicator of 4 bits, a 16-bit length as large versions use, then 8 bits per byte.
          // One byte too many at level L gives 23652 bits.
          EXPECT_EQ(record.Facts().DataBits, 4 + 16 + 8 * n);
        }
      }
    }
  }
}

TEST(SymbolFacts, TooLongTextLeavesTheQuietZoneAndSaysWhy) {
  // Each kana takes two bytes in Shift-JIS, so 1477 of them make 2954, one more than fits.
  const TVelmarQRCode code = Encoded(std::u16string(1477, u'あ'), velmar::qrShiftJIS);
  EXPECT_FALSE(code.HasSymbol());
  EXPECT_EQ(code.Rows(), 8);
  EXPECT_EQ(code.Facts().Version, -1);
  EXPECT_EQ(code.Facts().MaskPattern, -1);
  EXPECT_EQ(code.Facts().PayloadSize, 2954);
  EXPECT_EQ(code.Facts().PayloadCapacity, 2953);
}

TEST(SymbolFacts, LevelSetterEncodesOnceAndChangesTheSymbol) {
  // 17 bytes: version 1 at level L, which holds 14 at M, 11 at Q, 7 at H.
  const std::u16string text = u"abcdefghijklmnopq";
  TVelmarQRCode code;
  EXPECT_EQ(code.ECLevel().Bits(), TErrorCorrectionLevel::L().Bits());
  code.SetData(text);
  EXPECT_EQ(code.Rows(), 21 + 8);
  const int before = code.RegenerationCount();

  code.SetECLevel(TErrorCorrectionLevel::L());  // unchanged: nothing to do
  EXPECT_EQ(code.RegenerationCount(), before);
  TErrorCorrectionLevel bogus;
  // Level bits run from 0 to 3, so 4 names no level.
  bogus.SetBits(4);
  code.SetECLevel(bogus);  // not a level: ignored
  EXPECT_EQ(code.RegenerationCount(), before);
  EXPECT_EQ(code.ECLevel().Name(), 'L');

  // Each step differs from the one before, so each must encode exactly once. The 17 bytes need
  // version 2 at M and Q, version 3 at H, and return to version 1 at L.
  const struct {
    TErrorCorrectionLevel level;
    int side;
    int capacity;
  } steps[] = {{TErrorCorrectionLevel::M(), 25, 2331},
               {TErrorCorrectionLevel::Q(), 25, 1663},
               {TErrorCorrectionLevel::H(), 29, 1273},
               {TErrorCorrectionLevel::L(), 21, 2953}};
  int expected = before;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.level.Name());
    code.SetECLevel(s.level);
    EXPECT_EQ(code.RegenerationCount(), ++expected);
    EXPECT_EQ(code.ECLevel().Name(), s.level.Name());
    EXPECT_EQ(code.Rows(), s.side + 8);
    // The capacity is that of version 40 at this level, not of the small symbol in use.
    EXPECT_EQ(code.Facts().PayloadCapacity, s.capacity);
  }
}

TEST(SymbolFacts, OptimalTooLongGivesItsBitsAndTheCapacity) {
  // 1818 kanji in Kanji mode: 4 + 12 + 13 * 1818 bits against 8 * 2956.
  const TVelmarQRCode code = Encoded(std::u16string(1818, u'漢'), velmar::qrOptimal);
  EXPECT_FALSE(code.HasSymbol());
  EXPECT_EQ(code.Facts().DataBits, 23650);
  EXPECT_EQ(code.Facts().CapacityBits, 23648);
  // The size counts two bytes for each kanji, although Kanji mode spends only 13 bits on it.
  EXPECT_EQ(code.Facts().PayloadSize, 2 * 1818);
  const TVelmarQRCode fits = Encoded(std::u16string(1817, u'漢'), velmar::qrOptimal);
  EXPECT_TRUE(fits.HasSymbol());
  EXPECT_EQ(fits.Facts().Version, 40);
  EXPECT_EQ(fits.Facts().Mode, velmar::qmKanji);
  // One kanji less brings 23637 bits, 11 below the capacity, whereas 1818 were 2 bits over.
  EXPECT_EQ(fits.Facts().DataBits, 23650 - 13);
}
