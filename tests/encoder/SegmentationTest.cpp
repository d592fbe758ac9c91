// The optimal split of a text into numeric, alphanumeric, Kanji and byte
// segments: the standard's Kanji example, hand-worked splits, an exhaustive
// search on short texts, and peers' symbols read back bit by bit
// (libqrencode with its split, segno) on random mixed texts. Every symbol of
// ours is read by zbar, and by the test's own bit stream reader.
#include <gtest/gtest.h>
#include <qrencode.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CodewordTestUtil.h"
#include "EncoderStages.h"
#include "Segmentation.h"
#include "SymbolReader.h"
#include "VelmarQRCode.h"
#include "VersionTable.h"
#include "ZbarDecode.h"

using velmar::TErrorCorrectionLevel;
using velmar::TMode;

namespace {

using Bytes = std::vector<uint8_t>;

char ModeLetter(TMode mode) {
  switch (mode) {
    case velmar::qmNumeric:
      return 'N';
    case velmar::qmAlphanumeric:
      return 'A';
    case velmar::qmKanji:
      return 'K';
    case velmar::qmByte:
      return 'B';
    default:
      return '?';
  }
}

// "N10 K3": each segment's mode and count field.
std::string Describe(const velmar::TSegmentation& s) {
  std::string out;
  for (const velmar::TSegment& seg : s.Segments) {
    if (!out.empty()) out += ' ';
    out += ModeLetter(seg.Mode);
    out += std::to_string(seg.Count);
  }
  return out;
}

// The same, from segments read back out of a symbol.
std::string Describe(const std::vector<tavrik_test::ReadSegment>& segments) {
  std::string out;
  for (const auto& seg : segments) {
    const char letter = seg.mode == 1   ? 'N'
                        : seg.mode == 2 ? 'A'
                        : seg.mode == 8 ? 'K'
                        : seg.mode == 4 ? 'B'
                                        : '?';
    if (!out.empty()) out += ' ';
    out += letter;
    out += std::to_string(seg.count);
  }
  return out;
}

std::vector<uint8_t> DarkCells(const velmar::TByteMatrix& m) {
  std::vector<uint8_t> dark(static_cast<size_t>(m.Width() * m.Height()));
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x)
      dark[static_cast<size_t>(y * m.Width() + x)] = m.Get(x, y) == 1;
  return dark;
}

std::optional<Bytes> Zbar(const velmar::TByteMatrix& m) {
  return tavrik_test::DecodeSingle(
      tavrik_test::Render(m.Width(), 4, 3, [&](int x, int y) { return m.Get(x, y) == 1; }));
}

int64_t DataCapacityBits(int version, const TErrorCorrectionLevel& level) {
  const auto v = velmar::TVersion::GetVersionForNumber(version);
  return 8 * int64_t{v->GetTotalCodewords() - v->GetECBlocksForLevel(level).GetTotalECCodewords()};
}

// Random texts made of runs from character classes, so that splitting is a
// real question. Every character is in both code page 932 and Python's
// shift_jis, with the same bytes.
std::u16string MixedText(std::mt19937& rng, int maxChars) {
  static const std::u16string kClasses[] = {
      u"0123456789",
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:",
      u"abcdefghijklmnopqrstuvwxyz!#&()=?@_",
      u"あいうえおかきくけこさしすせそたちつてとなにぬねのはまやらわをん",
      u"アイウエオカキクケコサシスセソタチツテトナニヌネノハマヤラワヲン",
      u"東京都千代田区大阪日本語漢字注文番号様株式会社点茗漾燹騾熙",
      u"ｱｲｳｴｵｶｷｸｹｺﾀﾁﾂﾃﾄﾞﾟ",
      u"ＡＢＣ０１２（）「」、。",
  };
  std::uniform_int_distribution<int> cls(0, 7);
  std::uniform_int_distribution<int> run(1, 12);
  const int target = std::uniform_int_distribution<int>(1, maxChars)(rng);
  std::u16string text;
  while (static_cast<int>(text.size()) < target) {
    const std::u16string& pool = kClasses[cls(rng)];
    for (int n = run(rng); n > 0 && static_cast<int>(text.size()) < target; --n)
      text.push_back(pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)]);
  }
  return text;
}

}  // namespace

TEST(Segmentation, KanjiExampleFromTheStandard) {
  // ISO/IEC 18004, 7.4.6: "点茗" (Shift-JIS 935F E4AA) in Kanji mode at version 1.
  const Bytes sjis = velmar::ToShiftJIS(u"点茗");
  ASSERT_EQ(codeword_test::Hex(sjis), "93 5F E4 AA");
  const velmar::TSegmentation split = velmar::SegmentShiftJIS(sjis, 0);
  EXPECT_EQ(Describe(split), "K2");
  EXPECT_EQ(split.Bits, 4 + 8 + 26);

  velmar::TEncoderStages stages;
  velmar::TBitArray bits;
  stages.AppendSegments(velmar::SegmentListOf(stages, sjis, split), 1, bits);
  EXPECT_FALSE(stages.EncoderError());
  EXPECT_EQ(codeword_test::BitString(bits),
            codeword_test::Ungroup("1000 00000010 0110110011111 1101010101010"));

  // Pairs outside both Kanji ranges (IBM extension FA40, NEC row 13's 8740
  // is inside) and odd lengths are refused without a bit.
  velmar::TBitArray none;
  const uint8_t outside[] = {0xFA, 0x40};
  const uint8_t odd[] = {0x93, 0x5F, 0x93};
  EXPECT_FALSE(velmar::AppendKanjiBits(outside, 2, none));
  EXPECT_FALSE(velmar::AppendKanjiBits(odd, 3, none));
  EXPECT_EQ(none.GetSize(), 0);
  const uint8_t nec[] = {0x87, 0x40, 0xEB, 0xBF};  // 6 * C0 = 1152, and the last value, 8191
  EXPECT_TRUE(velmar::AppendKanjiBits(nec, 4, none));
  EXPECT_EQ(codeword_test::BitString(none),
            "0010010000000"
            "1111111111111");
}

TEST(Segmentation, SplitsOfHandWorkedTexts) {
  struct Case {
    std::u16string text;
    int range;
    std::string split;
    int64_t bits;
  };
  // Bits per segment: 4 + count field (versions 1-9: N 10, A 9, B 8, K 8;
  // 27-40: N 14, A 13, B 16, K 12) + data.
  const Case cases[] = {
      // Digits then kana: 48 + 51.
      {u"0123456789あいう", 0, "N10 K3", 99},
      // Two Kanji after a URL save 6 bits in Kanji mode; a new segment costs 12.
      {u"https://example.jp/東京", 0, "B23", 196},
      {u"https://example.jp/東京都千代田区", 0, "B19 K7", 164 + 103},
      // An order number: the digits pay for their own segment (87 < 90).
      {u"ORDER-20240611山田太郎", 0, "A6 N8 K4", 46 + 41 + 64},
      {u"123456789012ABC", 0, "N12 A3", 54 + 30},
      // Short alternating runs: switching never pays.
      {u"AB12CD", 0, "A6", 46},
      {u"あaいbうc", 0, "B9", 84},
      {u"ｶﾀｶﾅ漢字", 0, "B8", 76},
      // Double-byte but outside the Kanji ranges (IBM extension).
      {u"ⅰⅱⅲ", 0, "B6", 60},
      {u"ｱｲｳ1234", 0, "B3 N4", 36 + 28},
      // Six digits pay for two segments at versions 1-9 (26 bits of
      // headers, 28 saved) but not with the wider fields of 27-40 (38).
      {u"abc123456def", 0, "B3 N6 B3", 106},
      {u"abc123456def", 2, "B12", 116},
      {u"", 0, "", 0},  // no segment at all: the terminator alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << codeword_test::Hex(velmar::ToUTF8(c.text)));
    const Bytes sjis = velmar::ToShiftJIS(c.text);
    const velmar::TSegmentation split = velmar::SegmentShiftJIS(sjis, c.range);
    EXPECT_EQ(Describe(split), c.split);
    EXPECT_EQ(split.Bits, c.bits);
    if (c.range != 0) continue;

    // These texts fit version 1-9 symbols, which carry the same split:
    // read back bit by bit, and by zbar.
    velmar::TEncoder encoder;
    velmar::TQRCode record;
    encoder.BuildSymbol(c.text, velmar::qrOptimal, TErrorCorrectionLevel::L(), record);
    ASSERT_NE(record.Matrix(), nullptr);
    EXPECT_LE(record.Version(), 9);
    const tavrik_test::ReadSymbol read =
        tavrik_test::ReadQrSymbol(record.Matrix()->Width(), DarkCells(*record.Matrix()));
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(Describe(read.segments), c.split);
    EXPECT_EQ(read.bits, c.bits);
    const auto zbar = Zbar(*record.Matrix());
    ASSERT_TRUE(zbar.has_value());
    EXPECT_EQ(*zbar, sjis);
  }
}

// Against every assignment of a mode to each character of short texts: the
// split is never longer than the best of them, and its bits are what its
// own segments cost.
TEST(Segmentation, NoSplitOfShortTextsIsShorter) {
  struct Char {
    char16_t c;
    bool numeric, alphanumeric, kanji;
    int bytes;
  };
  // Digits four times over: runs long enough for whole groups.
  const Char pool[] = {{u'0', true, true, false, 1},   {u'1', true, true, false, 1},
                       {u'7', true, true, false, 1},   {u'9', true, true, false, 1},
                       {u'A', false, true, false, 1},  {u' ', false, true, false, 1},
                       {u'a', false, false, false, 1}, {u'ｱ', false, false, false, 1},
                       {u'あ', false, false, true, 2}, {u'漢', false, false, true, 2},
                       {u'ⅰ', false, false, false, 2}};
  constexpr int kWidth[3][4] = {{10, 9, 8, 8}, {12, 11, 16, 10}, {14, 13, 16, 12}};  // N A B K
  auto data = [](int mode, int64_t n, int64_t bytes) -> int64_t {
    switch (mode) {
      case 0:
        return 10 * (n / 3) + (n % 3 == 0 ? 0 : n % 3 == 1 ? 4 : 7);
      case 1:
        return 11 * (n / 2) + 6 * (n % 2);
      case 2:
        return 8 * bytes;
      default:
        return 13 * n;
    }
  };
  std::mt19937 rng(17);
  for (int t = 0; t < 150; ++t) {
    const int n = std::uniform_int_distribution<int>(1, 8)(rng);
    std::vector<Char> chars;
    std::u16string text;
    for (int i = 0; i < n; ++i) {
      chars.push_back(pool[std::uniform_int_distribution<size_t>(0, std::size(pool) - 1)(rng)]);
      text.push_back(chars.back().c);
    }
    const Bytes sjis = velmar::ToShiftJIS(text);
    for (int range = 0; range < 3; ++range) {
      int64_t best = INT64_MAX;
      std::vector<int> mode(static_cast<size_t>(n), 0);
      for (int code = 0; code < (1 << (2 * n)); ++code) {
        bool ok = true;
        for (int i = 0; i < n && ok; ++i) {
          mode[static_cast<size_t>(i)] = (code >> (2 * i)) & 3;
          const Char& ch = chars[static_cast<size_t>(i)];
          const int m = mode[static_cast<size_t>(i)];
          ok = (m == 0 && ch.numeric) || (m == 1 && ch.alphanumeric) || m == 2 ||
               (m == 3 && ch.kanji);
        }
        if (!ok) continue;
        int64_t bits = 0;
        for (int i = 0; i < n;) {
          int j = i;
          int64_t bytes = 0;
          while (j < n && mode[static_cast<size_t>(j)] == mode[static_cast<size_t>(i)])
            bytes += chars[static_cast<size_t>(j++)].bytes;
          const int m = mode[static_cast<size_t>(i)];
          bits += 4 + kWidth[range][m] + data(m, j - i, bytes);
          i = j;
        }
        best = std::min(best, bits);
      }
      const velmar::TSegmentation split = velmar::SegmentShiftJIS(sjis, range);
      SCOPED_TRACE(testing::Message() << "text " << codeword_test::Hex(velmar::ToUTF8(text))
                                      << ", range " << range << ", split " << Describe(split));
      EXPECT_EQ(split.Bits, best);
      int64_t own = 0;
      int32_t offset = 0;
      for (const velmar::TSegment& s : split.Segments) {
        EXPECT_EQ(s.Offset, offset);
        offset += s.Length;
        const int m = s.Mode == velmar::qmNumeric        ? 0
                      : s.Mode == velmar::qmAlphanumeric ? 1
                      : s.Mode == velmar::qmByte         ? 2
                                                         : 3;
        own += 4 + kWidth[range][m] + data(m, s.Count, s.Length);
      }
      EXPECT_EQ(offset, static_cast<int32_t>(sjis.size()));
      EXPECT_EQ(own, split.Bits);
    }
  }
}

// The split ignores count-field maximums because a segment one past its
// maximum takes more bits than the largest version of its class holds, even
// at level L; this checks that against the version table.
TEST(Segmentation, AnOverlongSegmentNeverFits) {
  const TErrorCorrectionLevel level = TErrorCorrectionLevel::L();
  for (int range = 0; range < velmar::kCountWidthRanges; ++range) {
    const int last = velmar::kRangeLastVersion[range];
    for (TMode mode :
         {velmar::qmNumeric, velmar::qmAlphanumeric, velmar::qmByte, velmar::qmKanji}) {
      const int64_t n = int64_t{1} << velmar::CharCountBitWidth(mode, last);  // max + 1
      const int64_t data = mode == velmar::qmNumeric        ? 10 * (n / 3) + (n % 3 == 0   ? 0
                                                                              : n % 3 == 1 ? 4
                                                                                           : 7)
                           : mode == velmar::qmAlphanumeric ? 11 * (n / 2) + 6 * (n % 2)
                           : mode == velmar::qmKanji        ? 13 * n
                                                            : 8 * n;
      EXPECT_GT(data, DataCapacityBits(last, level)) << "range " << range << ", mode " << mode;
    }
  }
}

TEST(Segmentation, KanjiCapacityAtVersion40) {
  const std::u16string kanji = u"東京都千代田区大阪日本語漢字注文番号";
  std::u16string text;
  for (int i = 0; i < 1817; ++i) text.push_back(kanji[static_cast<size_t>(i) % kanji.size()]);

  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(text, velmar::qrOptimal, TErrorCorrectionLevel::L(), record);
  ASSERT_FALSE(encoder.EncoderError());
  ASSERT_NE(record.Matrix(), nullptr);
  EXPECT_EQ(record.Version(), 40);
  EXPECT_EQ(record.Mode(), velmar::qmKanji);
  const auto read = Zbar(*record.Matrix());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, velmar::ToShiftJIS(text));

  text.push_back(u'字');
  velmar::TEncoder full;
  velmar::TQRCode none;
  full.BuildSymbol(text, velmar::qrOptimal, TErrorCorrectionLevel::L(), none);
  EXPECT_TRUE(full.EncoderError());
  EXPECT_EQ(none.Matrix(), nullptr);
  const velmar::TOptimalPlan plan = velmar::PlanOptimal(text, TErrorCorrectionLevel::L());
  EXPECT_EQ(plan.Version, 0);
  EXPECT_EQ(plan.Capacity, 8 * 2956);
}

TEST(Segmentation, PlanCountsReplacementsAndNamesTheMode) {
  struct Case {
    std::u16string text;
    int replaced;
    TMode mode;
    int version;
  };
  const Case cases[] = {
      // Hangul and an emoji have no Shift-JIS form; the text's own '?' stays.
      {u"a한b😀c?", 2, velmar::qmByte, 1},
      {u"0123456789あいう", 0, velmar::qmKanji, 1},  // 34 data bits numeric, 39 Kanji
      {u"0123456789012あ", 0, velmar::qmNumeric, 1},
      {u"", 0, velmar::qmTerminator, 1},  // no segment, so no mode
  };
  for (const Case& c : cases) {
    const velmar::TOptimalPlan plan = velmar::PlanOptimal(c.text, TErrorCorrectionLevel::M());
    EXPECT_EQ(plan.Replaced, c.replaced);
    EXPECT_EQ(plan.Mode, c.mode);
    EXPECT_EQ(plan.Version, c.version);
    velmar::TEncoder encoder;
    velmar::TQRCode record;
    encoder.BuildSymbol(c.text, velmar::qrOptimal, TErrorCorrectionLevel::M(), record);
    EXPECT_EQ(record.Mode(), c.mode);
    ASSERT_NE(record.Matrix(), nullptr);
    const auto read = Zbar(*record.Matrix());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, velmar::ToShiftJIS(c.text));

    // The component takes the option as any other: the level-L matrix
    // inside a quiet zone of 4.
    velmar::TVelmarQRCode component;
    component.SetEncoding(velmar::qrOptimal);
    component.SetData(c.text);
    velmar::TEncoder atL;
    velmar::TQRCode recordL;
    atL.BuildSymbol(c.text, velmar::qrOptimal, TErrorCorrectionLevel::L(), recordL);
    ASSERT_NE(recordL.Matrix(), nullptr);
    const velmar::TByteMatrix& m = *recordL.Matrix();
    ASSERT_EQ(component.Rows(), m.Width() + 8);
    int differing = 0;
    for (int y = 0; y < m.Height(); ++y)
      for (int x = 0; x < m.Width(); ++x)
        differing += component.IsBlack(y + 4, x + 4) != (m.Get(x, y) == 1) ? 1 : 0;
    EXPECT_EQ(differing, 0);
  }
}

// A few hundred random mixed texts at level L. Our symbol carries the
// planned segments (read back bit by bit), zbar reads the Shift-JIS bytes
// from it, and neither libqrencode (its own split, Kanji hint) nor segno
// spends fewer bits on the same text.
TEST(Segmentation, NeverLongerThanLibqrencodeOrSegno) {
  constexpr int kTexts = 300;
  std::mt19937 rng(20261216);
  std::vector<std::u16string> texts;
  for (int i = 0; i < kTexts; ++i) texts.push_back(MixedText(rng, i < 250 ? 60 : 400));

  // segno in one process for all texts.
  // Names of this process's own: other test runs may share the folder.
  const std::string dir = testing::TempDir() + "segmentation_" + std::to_string(getpid());
  const std::string in = dir + "_texts.txt";
  const std::string out = dir + "_segno.txt";
  {
    std::ofstream f(in, std::ios::binary);
    for (const auto& t : texts) {
      const Bytes utf8 = velmar::ToUTF8(t);
      f.write(reinterpret_cast<const char*>(utf8.data()),
              static_cast<std::streamsize>(utf8.size()));
      f << '\n';
    }
  }
  const std::string command =
      std::string("/usr/bin/python3 ") + TAVRIK_SEGNO_SCRIPT + " " + in + " " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream segno(out);

  const TErrorCorrectionLevel level = TErrorCorrectionLevel::L();
  int fewerThanQrencode = 0, fewerThanSegno = 0, smallerThanQrencode = 0, smallerThanSegno = 0;
  int64_t ours = 0, qrencodeTotal = 0, segnoTotal = 0;
  for (const std::u16string& text : texts) {
    const Bytes sjis = velmar::ToShiftJIS(text);
    SCOPED_TRACE(testing::Message() << "text " << codeword_test::Hex(velmar::ToUTF8(text)));

    velmar::TEncoder encoder;
    velmar::TQRCode record;
    const velmar::TOptimalPlan plan = velmar::PlanOptimal(text, level);
    encoder.BuildSymbol(text, velmar::qrOptimal, level, record);
    ASSERT_FALSE(encoder.EncoderError());
    ASSERT_NE(record.Matrix(), nullptr);
    const tavrik_test::ReadSymbol mine =
        tavrik_test::ReadQrSymbol(record.Matrix()->Width(), DarkCells(*record.Matrix()));
    ASSERT_EQ(mine.error, "");
    EXPECT_EQ(mine.version, plan.Version);
    EXPECT_EQ(Describe(mine.segments), Describe(plan.Segmentation));
    EXPECT_EQ(mine.bits, plan.Segmentation.Bits);
    EXPECT_EQ(mine.bytes, sjis);
    const auto zbar = Zbar(*record.Matrix());
    ASSERT_TRUE(zbar.has_value());
    EXPECT_EQ(*zbar, sjis);

    const std::string sjisText(sjis.begin(), sjis.end());
    QRcode* peer = QRcode_encodeString(sjisText.c_str(), 0, QR_ECLEVEL_L, QR_MODE_KANJI, 1);
    ASSERT_NE(peer, nullptr);
    std::vector<uint8_t> dark(static_cast<size_t>(peer->width * peer->width));
    for (size_t i = 0; i < dark.size(); ++i) dark[i] = peer->data[i] & 1;
    const tavrik_test::ReadSymbol theirs = tavrik_test::ReadQrSymbol(peer->width, dark);
    QRcode_free(peer);
    ASSERT_EQ(theirs.error, "");
    EXPECT_EQ(theirs.bytes, sjis);  // the reader reads a peer's symbol right
    EXPECT_LE(plan.Segmentation.Bits, theirs.bits) << "libqrencode: " << Describe(theirs.segments)
                                                   << ", ours: " << Describe(plan.Segmentation);
    EXPECT_LE(plan.Version, theirs.version);

    int side = 0;
    ASSERT_TRUE(segno >> side);
    std::vector<uint8_t> segnoDark;
    for (int y = 0; y < side; ++y) {
      std::string row;
      ASSERT_TRUE(segno >> row);
      ASSERT_EQ(static_cast<int>(row.size()), side);
      for (char c : row) segnoDark.push_back(c == '1');
    }
    const tavrik_test::ReadSymbol segnoRead = tavrik_test::ReadQrSymbol(side, segnoDark);
    ASSERT_EQ(segnoRead.error, "");
    EXPECT_EQ(segnoRead.bytes, sjis);
    EXPECT_LE(plan.Segmentation.Bits, segnoRead.bits)
        << "segno: " << Describe(segnoRead.segments) << ", ours: " << Describe(plan.Segmentation);
    EXPECT_LE(plan.Version, segnoRead.version);

    ours += plan.Segmentation.Bits;
    qrencodeTotal += theirs.bits;
    segnoTotal += segnoRead.bits;
    fewerThanQrencode += plan.Segmentation.Bits < theirs.bits;
    fewerThanSegno += plan.Segmentation.Bits < segnoRead.bits;
    smallerThanQrencode += plan.Version < theirs.version;
    smallerThanSegno += plan.Version < segnoRead.version;
  }
  std::printf(
      "\n%d mixed texts at level L: bits ours %lld, libqrencode %lld, segno %lld\n"
      "fewer bits than libqrencode in %d, than segno in %d; "
      "smaller version than libqrencode in %d, than segno in %d\n",
      kTexts, static_cast<long long>(ours), static_cast<long long>(qrencodeTotal),
      static_cast<long long>(segnoTotal), fewerThanQrencode, fewerThanSegno, smallerThanQrencode,
      smallerThanSegno);
  std::remove(in.c_str());
  std::remove(out.c_str());
}
