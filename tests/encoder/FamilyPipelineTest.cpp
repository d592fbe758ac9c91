// Micro QR and rMQR through the whole pipeline: text, option, level and
// family in, the smallest size that holds the text out, module for module
// what zint makes with the same size and mask, read back by our own reader
// (zbar reads neither family).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FamilyReader.h"
#include "FamilyTestUtil.h"
#include "VelmarQRCode.h"

using family_test::TextFor;
using velmar::TErrorCorrectionLevel;
using velmar::TMode;
using velmar::TQRCode;
using velmar::TSymbolFamily;
using velmar::TSymbolRequest;

namespace {

struct Built {
  TQRCode record;
  bool error = false;
};

void Build(const std::u16string& text, velmar::TQRCodeEncoding option,
           const TErrorCorrectionLevel& level, const TSymbolRequest& request, Built& out) {
  velmar::TEncoder encoder;
  encoder.BuildSymbol(text, option, level, request, out.record);
  out.error = encoder.EncoderError();
}

using tavrik_test::LevelNamed;

// The option that writes the mode as one segment.
velmar::TQRCodeEncoding OptionFor(TMode mode) {
  switch (mode) {
    case velmar::qmNumeric:
      return velmar::qrNumeric;
    case velmar::qmAlphanumeric:
      return velmar::qrAlphanumeric;
    case velmar::qmByte:
      return velmar::qrISO88591;
    default:
      return velmar::qrOptimal;  // kanji text: one Kanji segment
  }
}

// The most characters of the mode the size holds at the level.
int Capacity(TSymbolFamily family, int version, char level, TMode mode) {
  for (int n = 1;; ++n) {
    TSymbolRequest request;
    request.Family = family;
    request.Version = version;
    Built b;
    Build(TextFor(mode, n, 0), OptionFor(mode), LevelNamed(level), request, b);
    if (b.record.Matrix() == nullptr) return n - 1;
  }
}

// zint's arguments for the size and level; Mask -1 lets zint choose the mask
// by the standard's evaluation, as we do.
std::string ZintArgs(TSymbolFamily family, int version, char level, int mask) {
  if (family == velmar::sfMicroQR) {
    const int secure = level == 'L' ? 1 : level == 'M' ? 2 : 3;
    return "-b MICROQR --vers=" + std::to_string(version) +
           (version > 1 ? " --secure=" + std::to_string(secure) : "") +
           (mask >= 0 ? " --mask=" + std::to_string(mask) : "");
  }
  return "-b RMQR --vers=" + std::to_string(version) + " --secure=" + (level == 'M' ? "2" : "4");
}

tavrik_test::FamilySymbol Read(const velmar::TByteMatrix& m, TSymbolFamily family) {
  return family == velmar::sfMicroQR
             ? tavrik_test::ReadMicroQrSymbol(m.Width(), family_test::DarkCells(m))
             : tavrik_test::ReadRmqrSymbol(m.Width(), m.Height(), family_test::DarkCells(m));
}

struct SizeCase {
  TSymbolFamily family;
  int version;
  char level;
  TMode mode;
};

std::vector<SizeCase> EverySizeLevelAndMode() {
  std::vector<SizeCase> cases;
  const TMode modes[] = {velmar::qmNumeric, velmar::qmAlphanumeric, velmar::qmByte,
                         velmar::qmKanji};
  for (int v = 1; v <= 4; ++v)
    for (char level : {'L', 'M', 'Q'})
      for (TMode mode : modes)
        if (velmar::SymbolHasLevel(velmar::sfMicroQR, v, LevelNamed(level)) &&
            (mode == velmar::qmNumeric || (mode == velmar::qmAlphanumeric && v >= 2) || v >= 3))
          cases.push_back({velmar::sfMicroQR, v, level, mode});
  for (int v = 1; v <= 32; ++v)
    for (char level : {'M', 'H'})
      for (TMode mode : modes) cases.push_back({velmar::sfRMQR, v, level, mode});
  return cases;
}

}  // namespace

// A text at a size's capacity takes that size when fixed, and zint's symbol
// of that size and mask is the same module for module; one character more
// does not fit it. Every symbol reads back whole, its error correction and
// padding as the standard writes them.
TEST(FamilyPipeline, EverySizeLevelAndModeAtItsCapacityMatchesZint) {
  for (const SizeCase& c : EverySizeLevelAndMode()) {
    const std::string size = velmar::SymbolSizeName(c.family, c.version);
    SCOPED_TRACE(testing::Message()
                 << size << "-" << c.level << " " << family_test::ModeName(c.mode));
    const int capacity = Capacity(c.family, c.version, c.level, c.mode);
    ASSERT_GT(capacity, 0);
    const std::u16string text = TextFor(c.mode, capacity, c.version);
    TSymbolRequest request;
    request.Family = c.family;
    request.Version = c.version;
    Built b;
    Build(text, OptionFor(c.mode), LevelNamed(c.level), request, b);
    ASSERT_FALSE(b.error);
    const velmar::TByteMatrix& m = *b.record.Matrix();
    EXPECT_TRUE(b.record.IsValid());
    EXPECT_EQ(b.record.Family(), c.family);
    EXPECT_EQ(m.Width(), velmar::SymbolWidth(c.family, c.version));
    EXPECT_EQ(m.Height(), velmar::SymbolHeight(c.family, c.version));
    EXPECT_EQ(b.record.Facts().Width, m.Width());
    EXPECT_EQ(b.record.Facts().Height, m.Height());

    const tavrik_test::FamilySymbol read = Read(m, c.family);
    ASSERT_EQ(read.error, "");
    EXPECT_TRUE(read.errorCorrectionOk);
    EXPECT_EQ(read.padding, "");
    EXPECT_EQ(read.version, c.version);
    EXPECT_EQ(read.mask, b.record.MaskPattern());
    EXPECT_EQ(read.bytes, family_test::ReadBytesOf(c.mode, text));
    ASSERT_EQ(read.segments.size(), 1u);

    // The mask unpinned: zint's evaluation must choose ours.
    const family_test::Grid zint = family_test::Zint(ZintArgs(c.family, c.version, c.level, -1),
                                                     family_test::Utf8(text), m.Width());
    ASSERT_TRUE(zint.ok);
    EXPECT_EQ(family_test::Differing(family_test::DarkCells(m), zint.dark), 0);

    Built more;
    Build(TextFor(c.mode, capacity + 1, c.version), OptionFor(c.mode), LevelNamed(c.level), request,
          more);
    EXPECT_TRUE(more.error);
    EXPECT_EQ(more.record.Matrix(), nullptr);
  }
}

// Left to choose, Micro QR takes the smallest size that has the level and
// the mode and holds the text; rMQR the smallest area (the lower height
// between equals), as zint does; a fixed rMQR height the narrowest width.
TEST(FamilyPipeline, TheSmallestSizeIsChosenAsZintChoosesIt) {
  // Micro QR, numeric at level L: M1 holds 5 digits, M2 10, M3 23, M4 35.
  struct Micro {
    int digits;
    const char* size;
  };
  for (const Micro c : {Micro{5, "M1"}, Micro{6, "M2"}, Micro{10, "M2"}, Micro{11, "M3"},
                        Micro{23, "M3"}, Micro{24, "M4"}, Micro{35, "M4"}}) {
    TSymbolRequest request;
    request.Family = velmar::sfMicroQR;
    Built b;
    Build(TextFor(velmar::qmNumeric, c.digits, 0), velmar::qrNumeric, TErrorCorrectionLevel::L(),
          request, b);
    ASSERT_NE(b.record.Matrix(), nullptr) << c.digits;
    EXPECT_EQ(velmar::SymbolSizeName(velmar::sfMicroQR, b.record.Version()), c.size) << c.digits;
  }
  // A mode or level a size lacks passes it by: letters skip M1, byte mode
  // M1 and M2, level Q every size but M4.
  struct Skip {
    TMode mode;
    char level;
    const char* size;
  };
  for (const Skip c : {Skip{velmar::qmAlphanumeric, 'L', "M2"}, Skip{velmar::qmByte, 'L', "M3"},
                       Skip{velmar::qmNumeric, 'Q', "M4"}}) {
    TSymbolRequest request;
    request.Family = velmar::sfMicroQR;
    Built b;
    Build(TextFor(c.mode, 2, 0), OptionFor(c.mode), LevelNamed(c.level), request, b);
    ASSERT_NE(b.record.Matrix(), nullptr);
    EXPECT_EQ(velmar::SymbolSizeName(velmar::sfMicroQR, b.record.Version()), c.size);
  }

  // rMQR: zint's own choice (no --vers) for digit strings of many lengths,
  // and with the height fixed (zint's --vers 33 to 38 are heights 7 to 17).
  for (int digits : {1, 5, 12, 20, 30, 45, 60, 80, 100, 130, 160, 200, 250, 300, 361}) {
    for (int height : {0, 7, 9, 11, 13, 15, 17}) {
      SCOPED_TRACE(testing::Message() << digits << " digits, height " << height);
      TSymbolRequest request;
      request.Family = velmar::sfRMQR;
      request.Height = height;
      const std::u16string text = TextFor(velmar::qmNumeric, digits, 1);
      Built b;
      Build(text, velmar::qrNumeric, TErrorCorrectionLevel::M(), request, b);
      const std::string args = std::string("-b RMQR --secure=2") +
                               (height ? " --vers=" + std::to_string(32 + (height - 5) / 2) : "");
      if (b.record.Matrix() == nullptr) {
        // Too long for every size allowed: zint refuses it too.
        EXPECT_FALSE(family_test::Zint(args, family_test::Utf8(text), 27).ok);
        continue;
      }
      // zint's symbol read at our width: a wider or narrower one differs at
      // its right edge, a higher or lower one in its rows.
      const family_test::Grid zint =
          family_test::Zint(args, family_test::Utf8(text), b.record.Matrix()->Width());
      ASSERT_TRUE(zint.ok);
      EXPECT_EQ(zint.height, b.record.Matrix()->Height());
      EXPECT_EQ(family_test::Differing(family_test::DarkCells(*b.record.Matrix()), zint.dark), 0);
      if (height) {
        EXPECT_EQ(b.record.Matrix()->Height(), height);
      }
    }
  }
}

// The optimal split works in both families with their own widths and
// modes: never more bits than zint's own split of the same text, the same
// bytes read back.
TEST(FamilyPipeline, OptimalSplitsInEachFamily) {
  struct Case {
    TSymbolFamily family;
    std::u16string text;
    char level;
  };
  const Case cases[] = {
      {velmar::sfMicroQR, u"A1234567", 'L'},
      {velmar::sfMicroQR, u"点茗12345", 'L'},
      {velmar::sfMicroQR, u"ab123456789", 'M'},
      {velmar::sfRMQR, u"ORDER-20240611山田太郎", 'M'},
      {velmar::sfRMQR, u"部品番号ABC-12345678 ロット7", 'H'},
      {velmar::sfRMQR, u"https://example.com/0123456789", 'M'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(family_test::Utf8(c.text));
    TSymbolRequest request;
    request.Family = c.family;
    Built b;
    Build(c.text, velmar::qrOptimal, LevelNamed(c.level), request, b);
    ASSERT_NE(b.record.Matrix(), nullptr);
    const tavrik_test::FamilySymbol ours = Read(*b.record.Matrix(), c.family);
    ASSERT_EQ(ours.error, "");
    EXPECT_TRUE(ours.errorCorrectionOk);
    EXPECT_EQ(ours.bytes, velmar::ToShiftJIS(c.text));
    EXPECT_EQ(ours.bits, b.record.Facts().DataBits);

    // zint at our size and mask, with its own split.
    const family_test::Grid zint =
        family_test::Zint(ZintArgs(c.family, b.record.Version(), c.level, b.record.MaskPattern()),
                          family_test::Utf8(c.text), b.record.Matrix()->Width());
    ASSERT_TRUE(zint.ok);
    const tavrik_test::FamilySymbol theirs =
        c.family == velmar::sfMicroQR
            ? tavrik_test::ReadMicroQrSymbol(zint.width, zint.dark)
            : tavrik_test::ReadRmqrSymbol(zint.width, zint.height, zint.dark);
    ASSERT_EQ(theirs.error, "");
    EXPECT_EQ(theirs.bytes, ours.bytes);
    EXPECT_LE(ours.bits, theirs.bits);
  }
}

// What a family or size cannot carry leaves no symbol, and the facts say
// what the largest symbol allowed holds.
TEST(FamilyPipeline, WhatAFamilyCannotCarryLeavesNoSymbol) {
  struct Case {
    const char* why;
    TSymbolFamily family;
    std::u16string text;
    velmar::TQRCodeEncoding option;
    char level;
    bool eci;
    bool gs1;
    int capacityVersion;
    int payloadCapacity;
  };
  const Case cases[] = {
      {"36 digits: M4 holds 35", velmar::sfMicroQR, TextFor(velmar::qmNumeric, 36, 0),
       velmar::qrNumeric, 'L', false, false, 4, 35},
      {"level H in Micro QR", velmar::sfMicroQR, u"1", velmar::qrNumeric, 'H', false, false, 4, 0},
      {"level L in rMQR", velmar::sfRMQR, u"1", velmar::qrNumeric, 'L', false, false, 32, 0},
      {"ECI in Micro QR", velmar::sfMicroQR, u"abc", velmar::qrUTF8NoBOM, 'L', true, false, 4, 0},
      {"GS1 in Micro QR", velmar::sfMicroQR, u"(01)09501101530003", velmar::qrShiftJIS, 'L', false,
       true, 4, 0},
      {"362 digits: R17x139 at M holds 361", velmar::sfRMQR, TextFor(velmar::qmNumeric, 362, 0),
       velmar::qrNumeric, 'M', false, false, 32, 361},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TSymbolRequest request;
    request.Family = c.family;
    request.ECI = c.eci;
    request.GS1 = c.gs1;
    Built b;
    Build(c.text, c.option, LevelNamed(c.level), request, b);
    EXPECT_TRUE(b.error);
    EXPECT_EQ(b.record.Matrix(), nullptr);
    EXPECT_EQ(b.record.Facts().Family, c.family);
    EXPECT_EQ(b.record.Facts().CapacityVersion, c.capacityVersion);
    if (!c.gs1) {
      EXPECT_EQ(b.record.Facts().PayloadCapacity, c.payloadCapacity);
    }
  }

  // ECI and GS1 in rMQR are fine.
  TSymbolRequest rmqr;
  rmqr.Family = velmar::sfRMQR;
  rmqr.ECI = true;
  Built eci;
  Build(u"Grüße", velmar::qrUTF8NoBOM, TErrorCorrectionLevel::M(), rmqr, eci);
  ASSERT_NE(eci.record.Matrix(), nullptr);
  const tavrik_test::FamilySymbol read = Read(*eci.record.Matrix(), velmar::sfRMQR);
  ASSERT_EQ(read.error, "");
  ASSERT_FALSE(read.segments.empty());
  EXPECT_EQ(read.segments.front().mode, 7);
  EXPECT_EQ(read.segments.front().count, 26);

  // GS1 opens with FNC1, and the separator after a field of variable length
  // (an alphanumeric '%') reads back as the group separator.
  TSymbolRequest rmqrGS1;
  rmqrGS1.Family = velmar::sfRMQR;
  rmqrGS1.GS1 = true;
  Built gs1;
  Build(u"(400)PO-2024/17(7003)2406111230", velmar::qrShiftJIS, TErrorCorrectionLevel::M(), rmqrGS1,
        gs1);
  ASSERT_NE(gs1.record.Matrix(), nullptr);
  const tavrik_test::FamilySymbol readGS1 = Read(*gs1.record.Matrix(), velmar::sfRMQR);
  ASSERT_EQ(readGS1.error, "");
  ASSERT_FALSE(readGS1.segments.empty());
  EXPECT_EQ(readGS1.segments.front().mode, 5);
  const std::string data =
      "400PO-2024/17\x1D"
      "70032406111230";
  EXPECT_EQ(readGS1.bytes, std::vector<uint8_t>(data.begin(), data.end()));
  EXPECT_EQ(readGS1.padding, "");
}

// Boost raises the level only to one the size has: an empty text fits any
// level's capacity, but M4 has no H, M1 nothing above its error detection
// (asked as L) and rMQR no Q (found by fuzz_request).
TEST(FamilyPipeline, BoostStaysWithinTheSizesLevels) {
  struct Case {
    TSymbolFamily family;
    char asked;
    char boosted;
  };
  for (const Case c : {Case{velmar::sfMicroQR, 'Q', 'Q'}, Case{velmar::sfMicroQR, 'L', 'L'},
                       Case{velmar::sfRMQR, 'M', 'H'}}) {
    TSymbolRequest request;
    request.Family = c.family;
    request.Boost = true;
    Built b;
    Build(u"", velmar::qrOptimal, LevelNamed(c.asked), request, b);
    ASSERT_NE(b.record.Matrix(), nullptr) << c.asked;
    EXPECT_EQ(b.record.ECLevel()->Name(), c.boosted);
    EXPECT_TRUE(b.record.IsValid());
  }
}

// The component draws a rectangle: Rows and Columns follow the symbol's
// height and width, each with the quiet zone.
TEST(FamilyPipeline, TheComponentTakesRectangles) {
  velmar::TVelmarQRCode component;
  TSymbolRequest request;
  request.Family = velmar::sfRMQR;
  component.SetECLevel(TErrorCorrectionLevel::M());
  component.SetQuietZone(2);
  component.SetRequest(request);
  component.SetData(u"HELLO WORLD");
  ASSERT_TRUE(component.HasSymbol());
  EXPECT_EQ(component.Rows(), 13 + 4);
  EXPECT_EQ(component.Columns(), 27 + 4);
  // The finder's corner at the top left, inside the quiet zone's edge; the
  // rightmost column of the symbol has the corner pattern's dark top.
  EXPECT_TRUE(component.IsBlack(2, 2));
  EXPECT_FALSE(component.IsBlack(1, 2));
  EXPECT_TRUE(component.IsBlack(2, 2 + 26));
  EXPECT_FALSE(component.IsBlack(2, 2 + 27));
}
