// Helpers for the Micro QR and rMQR tests: texts that only one mode can
// carry, their segment bits as a family writes them, the most characters a
// size holds, and zint's symbols (zint --dump) read into a module grid.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BitArray.h"
#include "EncoderStages.h"
#include "Segmentation.h"
#include "VelmarQRCode.h"
#include "VelmarQREncoder.h"

namespace family_test {

using velmar::TMode;

inline const char* ModeName(TMode mode) {
  switch (mode) {
    case velmar::qmNumeric:
      return "numeric";
    case velmar::qmAlphanumeric:
      return "alphanumeric";
    case velmar::qmByte:
      return "byte";
    default:
      return "kanji";
  }
}

// Data bits of Count characters in the mode.
inline int DataBitsOf(TMode mode, int count) {
  switch (mode) {
    case velmar::qmNumeric:
      return 10 * (count / 3) + (count % 3 == 0 ? 0 : count % 3 == 1 ? 4 : 7);
    case velmar::qmAlphanumeric:
      return 11 * (count / 2) + 6 * (count % 2);
    case velmar::qmByte:
      return 8 * count;
    default:
      return 13 * count;
  }
}

// The most characters one segment of the mode carries in CapacityBits, with
// the indicator and count widths given; a full count field stops it too.
inline int MostCharacters(TMode mode, int indicatorBits, int countBits, int capacityBits,
                          bool* countLimited = nullptr) {
  int n = 0;
  while (indicatorBits + countBits + DataBitsOf(mode, n + 1) <= capacityBits) ++n;
  const int countMax = (1 << countBits) - 1;
  if (countLimited) *countLimited = n > countMax;
  return std::min(n, countMax);
}

// A text of Count characters that only the mode carries well, so that every
// encoder writes it as one segment of that mode: digits, capital letters,
// lower-case letters, Kanji (13 bits each in Kanji mode, 16 in byte mode).
inline std::u16string TextFor(TMode mode, int count, int seed) {
  static const std::u16string kKanji = u"漢字日本語東京大阪名古屋札幌福岡神戸横浜京都電話番号";
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    const int k = i * 7 + seed;
    switch (mode) {
      case velmar::qmNumeric:
        text += static_cast<char16_t>(u'0' + k % 10);
        break;
      case velmar::qmAlphanumeric:
        text += static_cast<char16_t>(u'A' + k % 26);
        break;
      case velmar::qmByte:
        text += static_cast<char16_t>(u'a' + k % 26);
        break;
      default:
        text += kKanji[static_cast<size_t>(k) % kKanji.size()];
        break;
    }
  }
  return text;
}

inline std::string Utf8(const std::u16string& text) {
  const std::vector<uint8_t> bytes = velmar::ToUTF8(text);
  return {bytes.begin(), bytes.end()};
}

// One segment: the indicator, the count field, then the data bits written
// by the library's stage functions.
inline velmar::TBitArray SegmentBits(TMode mode, int indicator, int indicatorBits, int countBits,
                                     const std::u16string& text) {
  velmar::TBitArray bits;
  if (indicatorBits > 0) bits.AppendBits(indicator, indicatorBits);
  velmar::TEncoderStages stages;
  switch (mode) {
    case velmar::qmNumeric:
      bits.AppendBits(static_cast<int32_t>(text.size()), countBits);
      stages.AppendNumericBits(text, bits);
      break;
    case velmar::qmAlphanumeric:
      bits.AppendBits(static_cast<int32_t>(text.size()), countBits);
      stages.AppendAlphanumericBits(text, bits);
      break;
    case velmar::qmByte:
      bits.AppendBits(static_cast<int32_t>(text.size()), countBits);
      stages.AppendByteBits(text, bits, velmar::qrISO88591);
      break;
    default: {
      const std::vector<uint8_t> sjis = velmar::ToShiftJIS(text);
      bits.AppendBits(static_cast<int32_t>(sjis.size() / 2), countBits);
      EXPECT_TRUE(velmar::AppendKanjiBits(sjis.data(), static_cast<int32_t>(sjis.size()), bits));
      break;
    }
  }
  return bits;
}

// The bytes the reader gives back for a text: ASCII, or Shift-JIS.
inline std::vector<uint8_t> ReadBytesOf(TMode mode, const std::u16string& text) {
  if (mode == velmar::qmKanji) return velmar::ToShiftJIS(text);
  return {text.begin(), text.end()};
}

struct Grid {
  bool ok = false;  // zint made a symbol
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dark;  // dark[y * width + x]
};

// zint's symbol for Utf8Text with the arguments given (symbology, size,
// level, mask), read from --dump: one line per row, the modules in hex,
// most significant bit first; Width says how many bits of a line count.
inline Grid Zint(const std::string& args, const std::string& utf8Text, int width) {
  Grid grid;
  const std::string command = "zint " + args + " --dump -d '" + utf8Text + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return grid;
  std::string all;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) all.append(buffer, got);
  const int status = pclose(pipe);
  if (status != 0) return grid;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line;
    for (size_t i = start; i < end; ++i)
      if (all[i] != ' ') line += all[i];
    start = end + 1;
    if (line.empty()) continue;
    if (static_cast<int>(line.size()) * 4 < width) return grid;
    for (int x = 0; x < width; ++x) {
      const int nibble = std::stoi(line.substr(static_cast<size_t>(x / 4), 1), nullptr, 16);
      grid.dark.push_back(static_cast<uint8_t>((nibble >> (3 - x % 4)) & 1));
    }
    ++grid.height;
  }
  grid.width = width;
  grid.ok = grid.height > 0;
  return grid;
}

inline std::vector<uint8_t> DarkCells(const velmar::TByteMatrix& m) {
  std::vector<uint8_t> dark;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) dark.push_back(m.Get(x, y) == 1 ? 1 : 0);
  return dark;
}

inline int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

}  // namespace family_test
