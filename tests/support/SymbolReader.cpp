/*
 * Recovers the segments and data of a QR Code symbol from its module grid. ReadQrSymbol takes mask
 * and level from the format word, uses FunctionModules to find the cells that carry data, unmasks
 * them with MaskBit into codewords, puts the data blocks back in order and leaves the bit stream
 * to ReadSegments. Codeword totals and block layout come from the library's version table.
 * Error-correction codewords are collected but not checked, and a failure along the way sets error
 * and returns early.
 */
#include "SymbolReader.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "VelmarQREncoder.h"
#include "VersionTable.h"

namespace tavrik_test {

namespace {

// Bch(2, 0x537, 10) shifts to 0x800, XORs 0x537 << 1 = 0xA6E and leaves 0x26E, the ten check bits.
int Bch(int value, int generator, int degree) {
  int v = value << degree;
  for (int bit = 30; bit >= degree; --bit)
    if ((v >> bit) & 1) v ^= generator << (bit - degree);
  return v;
}

// True where the mask inverts the module in column x, row y. Mask 5 at column 2, row 3 has 6 % 2 +
// 6 % 3 = 0, so that module is inverted.
bool MaskBit(int mask, int x, int y) {
  switch (mask) {
    case 0:
      return (x + y) % 2 == 0;
    case 1:
      return y % 2 == 0;
    case 2:
      return x % 3 == 0;
    case 3:
      return (x + y) % 3 == 0;
    case 4:
      return (x / 3 + y / 2) % 2 == 0;
    case 5:
      return x * y % 2 + x * y % 3 == 0;
    case 6:
      return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
      return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

// Modules that carry no data: finders with separators and format areas,
// timing, alignment patterns, version areas.
std::vector<bool> FunctionModules(int version) {
  const int n = 4 * version + 17;
  std::vector<bool> f(static_cast<size_t>(n * n), false);
  auto mark = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        if (x >= 0 && y >= 0 && x < n && y < n) f[static_cast<size_t>(y * n + x)] = true;
  };
  mark(0, 0, 9, 9);
  mark(n - 8, 0, 8, 9);
  mark(0, n - 8, 9, 8);
  mark(6, 0, 1, n);
  mark(0, 6, n, 1);
  if (version >= 2) {
    // ISO/IEC 18004 Annex E: evenly spaced from the far edge, the first at 6.
    const int count = version / 7 + 2;
    // Version 7 has count 3 and step (28 + 6 + 1) / 4 * 2 = 16, which gives centres 6, 22 and 38.
    // For version 32 the formula would give 28, hence the exception.
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> centres{6};
    for (int i = count - 2; i >= 0; --i) centres.push_back(n - 7 - i * step);
    for (size_t i = 0; i < centres.size(); ++i)
      for (size_t j = 0; j < centres.size(); ++j) {
        // Three corners of the grid of centres are taken by finders; the fourth keeps its pattern,
        // the only one in version 2.
        const bool corner = (i == 0 && j == 0) || (i == 0 && j + 1 == centres.size()) ||
                            (i + 1 == centres.size() && j == 0);
        if (!corner) mark(centres[i] - 2, centres[j] - 2, 5, 5);
      }
  }
  if (version >= 7) {
    mark(n - 11, 0, 3, 6);
    mark(0, n - 11, 6, 3);
  }
  return f;
}

}  // namespace

ReadSymbol ReadQrSymbol(int side, const std::vector<uint8_t>& dark) {
  ReadSymbol out;
  if (side < 21 || side > 177 || (side - 17) % 4 != 0 ||
      dark.size() != static_cast<size_t>(side * side)) {
    out.error = "not a symbol size";
    return out;
  }
  const int n = side;
  out.version = (n - 17) / 4;
  auto at = [&](int x, int y) { return dark[static_cast<size_t>(y * n + x)] != 0 ? 1 : 0; };

  // Format word, first copy (bit 0 at column 8, row 0), matched exactly.
  constexpr int kFirst[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                 {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
  int word = 0;
  for (int i = 0; i < 15; ++i) word |= at(kFirst[i][0], kFirst[i][1]) << i;
  for (int data = 0; data < 32; ++data) {
    if (((data << 10 | Bch(data, 0x537, 10)) ^ 0x5412) == word) {
      // Data 13, binary 01101, means level bits 1 and mask 5.
      out.levelBits = data >> 3;
      out.mask = data & 7;
    }
  }
  if (out.mask < 0) {
    out.error = "no format word";
    return out;
  }

  // Data modules in placement order: two-column strips from the right,
  // alternately upwards and downwards, skipping the vertical timing column.
  const std::vector<bool> function = FunctionModules(out.version);
  const auto version = velmar::TVersion::GetVersionForNumber(out.version);
  velmar::TErrorCorrectionLevel level;
  level.SetBits(out.levelBits);
  const int total = version->GetTotalCodewords();
  std::vector<uint8_t> codewords(static_cast<size_t>(total), 0);
  int bit = 0;
  for (int right = n - 1; right >= 1; right -= 2) {
    // Moving on by one column keeps the pairs 5/4, 3/2 and 1/0 whole beyond the timing column.
    if (right == 6) right = 5;
    for (int vert = 0; vert < n; ++vert)
      for (int j = 0; j < 2; ++j) {
        const int x = right - j;
        // n - 1 is a multiple of 4, so the first strip runs upwards and each step of two columns
        // flips the test; the shift from 6 to 5 leaves its result as it was.
        const bool upward = ((right + 1) & 2) == 0;
        const int y = upward ? n - 1 - vert : vert;
        // Modules left after the last codeword are passed over, so bit stops at total * 8.
        if (function[static_cast<size_t>(y * n + x)] || bit >= total * 8) continue;
        const int value = at(x, y) ^ (MaskBit(out.mask, x, y) ? 1 : 0);
        codewords[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(value << (7 - bit % 8));
        ++bit;
      }
  }
  if (bit != total * 8) {
    out.error = "too few data modules";
    return out;
  }

  // Blocks: the shorter ones first, each with one data codeword less.
  const velmar::TECBlocks& blocks = version->GetECBlocksForLevel(level);
  const int numBlocks = blocks.GetNumBlocks();
  // 134 codewords in 4 blocks with 18 for error correction each give shortData 33 - 18 = 15 and
  // numShort 4 - 2 = 2: two blocks of 15, then two of 16.
  const int shortData = total / numBlocks - blocks.GetECCodewordsPerBlock();
  const int numShort = numBlocks - total % numBlocks;
  std::vector<std::vector<uint8_t>> data(static_cast<size_t>(numBlocks));
  size_t k = 0;
  for (int i = 0; i <= shortData; ++i)
    for (int b = 0; b < numBlocks; ++b)
      if (i < shortData || b >= numShort) data[static_cast<size_t>(b)].push_back(codewords[k++]);
  std::vector<uint8_t> stream;
  for (const auto& block : data) stream.insert(stream.end(), block.begin(), block.end());

  std::vector<uint8_t> bits;
  for (uint8_t c : stream)
    for (int b = 7; b >= 0; --b) bits.push_back(static_cast<uint8_t>((c >> b) & 1));
  const int range = out.version <= 9 ? 0 : out.version <= 26 ? 1 : 2;
  SegmentGrammar g;
  g.indicatorBits = 4;
  // QR Code's indicators are the mode numbers themselves, with 0 as the terminator.
  g.modeOf = [](int indicator) { return indicator; };
  // Count-field widths for versions 1-9, 10-26, 27-40.
  g.countBits = [range](int mode) {
    static constexpr int kNumeric[3] = {10, 12, 14};
    static constexpr int kAlpha[3] = {9, 11, 13};
    static constexpr int kByte[3] = {8, 16, 16};
    static constexpr int kKanji[3] = {8, 10, 12};
    return mode == 1   ? kNumeric[range]
           : mode == 2 ? kAlpha[range]
           : mode == 4 ? kByte[range]
                       : kKanji[range];
  };
  g.terminatorBits = 4;
  ReadStream read = ReadSegments(bits, g);
  // Segments read before an error are handed on with it; read.padding is not.
  out.error = read.error;
  out.segments = std::move(read.segments);
  out.bits = read.bits;
  out.bytes = std::move(read.bytes);
  out.sequencePosition = read.sequencePosition;
  out.sequenceTotal = read.sequenceTotal;
  out.sequenceParity = read.sequenceParity;
  out.fnc1First = read.fnc1First;
  return out;
}

}  // namespace tavrik_test
