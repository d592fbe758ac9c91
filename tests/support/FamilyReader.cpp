/*
 * Turns a grid of dark and light modules into codewords, segments and data for two smaller
 * relatives of QR Code. Both public readers go the same way: match the format word, check the size
 * it names, map the function modules, collect the rest with ReadZigzag, check the blocks with
 * SyndromesZero, then hand the data bits and a SegmentGrammar to ReadSegments. The format word
 * comes first because version and level steer the later steps. A failed step sets error and
 * returns at once, but a failed Reed-Solomon check only shows in errorCorrectionOk.
 */
#include "FamilyReader.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace tavrik_test {

namespace {

using velmar::TErrorCorrectionLevel;

// Remainder of value, shifted up by degree bits, after binary polynomial division by generator;
// the shifted value must stay below bit 31. Set bits are cleared from the top down to bit degree.
// Bch(1, 0x537, 10) starts from 0x400 and gives 0x400 ^ 0x537 = 0x137.
int Bch(int value, int generator, int degree) {
  int v = value << degree;
  for (int bit = 30; bit >= degree; --bit)
    if ((v >> bit) & 1) v ^= generator << (bit - degree);
  return v;
}

// GF(256) with QR's polynomial, naively: no tables shared with the library.
int GfMultiply(int a, int b) {
  int product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= a;
    a <<= 1;
    if (a & 0x100) a ^= 0x11D;
  }
  return product;
}

// Whether the codeword polynomial (data then error correction, highest
// power first) vanishes at alpha^0 .. alpha^(ec - 1).
bool SyndromesZero(const std::vector<uint8_t>& block, int ec) {
  int root = 1;
  for (int i = 0; i < ec; ++i, root = GfMultiply(root, 2)) {
    int value = 0;
    // Horner's rule, so the block's first codeword gets the highest power; root runs through 1, 2,
    // 4 and on, one power per error-correction codeword.
    for (uint8_t c : block) value = GfMultiply(value, root) ^ c;
    if (value != 0) return false;
  }
  return true;
}

// Bits read from a symbol, first bit first.
using Bits = std::vector<uint8_t>;

// Data modules in the two-column zig-zag, first pair's right column
// firstRight, upwards first, right cell before left.
Bits ReadZigzag(int width, int height, int firstRight, const std::vector<bool>& function,
                const std::vector<uint8_t>& dark, const std::function<bool(int, int)>& masked) {
  Bits bits;
  bool upward = true;
  for (int right = firstRight; right >= 1; right -= 2, upward = !upward)
    for (int step = 0; step < height; ++step) {
      const int y = upward ? height - 1 - step : step;
      for (int x = right; x >= right - 1; --x) {
        const size_t i = static_cast<size_t>(y * width + x);
        // A function module takes no bit, so one wrong cell in the map shifts the bits after it.
        if (function[i]) continue;
        bits.push_back(static_cast<uint8_t>((dark[i] != 0) != masked(x, y) ? 1 : 0));
      }
    }
  return bits;
}

// Takes count bytes starting at bit from, highest bit first; from need not be a multiple of 8, and
// bits past the end count as zero.
std::vector<uint8_t> ToBytes(const Bits& bits, int from, int count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count), 0);
  for (int i = 0; i < count * 8; ++i) {
    const size_t at = static_cast<size_t>(from + i);
    if (at < bits.size() && bits[at]) bytes[static_cast<size_t>(i / 8)] |= 0x80 >> (i % 8);
  }
  return bytes;
}

void TakeSegments(ReadStream Read, FamilySymbol& out) {
  out.error = Read.error;
  out.segments = std::move(Read.segments);
  out.bits = Read.bits;
  out.bytes = std::move(Read.bytes);
  out.padding = Read.padding;
}

// Only the count-width callbacks use this, and ReadSegmentBody calls them for modes 1, 2, 4 and 8
// alone, so the default stands for 8.
velmar::TMode ModeOfNumber(int number) {
  switch (number) {
    case 1:
      return velmar::qmNumeric;
    case 2:
      return velmar::qmAlphanumeric;
    case 4:
      return velmar::qmByte;
    default:
      return velmar::qmKanji;
  }
}

}  // namespace

TErrorCorrectionLevel LevelNamed(char name) {
  switch (name) {
    case 'L':
      return TErrorCorrectionLevel::L();
    case 'Q':
      return TErrorCorrectionLevel::Q();
    case 'H':
      return TErrorCorrectionLevel::H();
    default:
      return TErrorCorrectionLevel::M();
  }
}

FamilySymbol ReadMicroQrSymbol(int side, const std::vector<uint8_t>& dark) {
  FamilySymbol out;
  if (side < 11 || side > 17 || side % 2 == 0 || dark.size() != static_cast<size_t>(side * side)) {
    out.error = "not a Micro QR size";
    return out;
  }
  const int n = side;
  auto at = [&](int x, int y) { return dark[static_cast<size_t>(y * n + x)] != 0 ? 1 : 0; };

  // Format word: bits 0-7 down column 8 from row 1, bits 8-14 leftwards
  // along row 8 from column 7; matched exactly.
  int word = 0;
  for (int i = 0; i < 15; ++i) word |= (i < 8 ? at(8, 1 + i) : at(15 - i, 8)) << i;
  // Indexed by the top three of the five data bits; the lower two are the mask. Data 13, binary
  // 01101, gives entry 3, version 3 level L, with mask 1.
  static constexpr struct {
    int version;
    char level;
  } kSymbolNumbers[8] = {{1, 'L'}, {2, 'L'}, {2, 'M'}, {3, 'L'},
                         {3, 'M'}, {4, 'L'}, {4, 'M'}, {4, 'Q'}};
  for (int data = 0; data < 32; ++data)
    if (((data << 10 | Bch(data, 0x537, 10)) ^ 0x4445) == word) {
      out.version = kSymbolNumbers[data >> 2].version;
      out.level = kSymbolNumbers[data >> 2].level;
      out.mask = data & 3;
    }
  if (out.mask < 0) {
    out.error = "no format word";
    return out;
  }
  if (2 * out.version + 9 != n) {
    out.error = "format word names another size";
    return out;
  }

  // Finder with separator and format cells fill the top-left 9 x 9 (with
  // the two timing cells at its far ends); timing runs along row 0 and
  // column 0.
  std::vector<bool> function(static_cast<size_t>(n * n), false);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      function[static_cast<size_t>(y * n + x)] = (x <= 8 && y <= 8) || x == 0 || y == 0;
  const int mask = out.mask;
  // Starting at the even column n - 1, the pairs end with columns 2 and 1, so column 0, all
  // timing, is not visited.
  const Bits bits = ReadZigzag(n, n, n - 1, function, dark, [mask](int x, int y) {
    switch (mask) {
      case 0:
        return y % 2 == 0;
      case 1:
        return (y / 2 + x / 3) % 2 == 0;
      case 2:
        return (x * y % 2 + x * y % 3) % 2 == 0;
      default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
  });

  const TErrorCorrectionLevel level = LevelNamed(out.level);
  const velmar::TFamilyDescription& micro = *velmar::DescriptionOf(velmar::sfMicroQR);
  const int total = micro.TotalCodewords(out.version);
  // Versions 1 and 3 have a last data codeword of four bits. An 11 x 11 symbol leaves 121 - 85 =
  // 36 modules, which is 5 codewords less 4 bits.
  const bool half = out.version == 1 || out.version == 3;
  if (static_cast<int>(bits.size()) != 8 * total - (half ? 4 : 0)) {
    out.error = "data modules do not make the table's codewords";
    return out;
  }
  const int capacity = micro.CapacityBits(out.version, level);
  const int ec = micro.ECCodewords(out.version, level);
  const int dataCodewords = total - ec;
  out.codewords = ToBytes(bits, 0, dataCodewords);
  // ToBytes took eight bits for the four-bit codeword; the low four belong to error correction and
  // would spoil both the syndromes and the reported codeword.
  if (half) out.codewords.back() &= 0xF0;
  std::vector<uint8_t> block = out.codewords;
  // Error correction starts right after the data bits, in versions 1 and 3 in the middle of a
  // byte, hence a bit offset and not a byte index.
  const std::vector<uint8_t> ecBytes = ToBytes(bits, capacity, ec);
  block.insert(block.end(), ecBytes.begin(), ecBytes.end());
  out.errorCorrectionOk = SyndromesZero(block, ec);

  const int version = out.version;
  SegmentGrammar g;
  // Version 1 has no indicator bits: Read(0) gives 0, which modeOf turns into numeric.
  g.indicatorBits = version - 1;
  g.modeOf = [](int indicator) {
    static constexpr int kModes[4] = {1, 2, 4, 8};
    return indicator <= 3 ? kModes[indicator] : -1;
  };
  g.countBits = [&micro, version](int mode) {
    return micro.CountFieldBits(version, ModeOfNumber(mode));
  };
  g.terminatorBits = 2 * version + 1;
  TakeSegments(ReadSegments(Bits(bits.begin(), bits.begin() + capacity), g), out);
  return out;
}

FamilySymbol ReadRmqrSymbol(int width, int height, const std::vector<uint8_t>& dark) {
  FamilySymbol out;
  const int w = width;
  const int h = height;
  if (w < 27 || h < 7 || dark.size() != static_cast<size_t>(w * h)) {
    out.error = "not an rMQR size";
    return out;
  }
  auto at = [&](int x, int y) { return dark[static_cast<size_t>(y * w + x)] != 0 ? 1 : 0; };

  // Both format words: 15 bits in a 3 x 5 block (bit i at column i / 5,
  // row i % 5 of it), 3 more in a line beside it.
  int left = 0;
  int right = 0;
  for (int i = 0; i < 15; ++i) {
    left |= at(8 + i / 5, 1 + i % 5) << i;
    right |= at(w - 8 + i / 5, h - 6 + i % 5) << i;
  }
  for (int i = 0; i < 3; ++i) {
    left |= at(11, 1 + i) << (15 + i);
    right |= at(w - 5 + i, h - 6) << (15 + i);
  }
  int leftData = -1;
  int rightData = -1;
  for (int data = 0; data < 64; ++data) {
    const int word = data << 12 | Bch(data, 0x1F25, 12);
    if ((word ^ 0x1FAB2) == left) leftData = data;
    if ((word ^ 0x20A7B) == right) rightData = data;
  }
  if (leftData < 0 || leftData != rightData) {
    out.error = "no format word, or the two sides disagree";
    return out;
  }
  // The low five bits count versions from 0 and bit 5 is the level: 37 means version 6, level H.
  out.version = (leftData & 31) + 1;
  out.level = (leftData & 32) != 0 ? 'H' : 'M';
  out.mask = 0;
  const velmar::TFamilyDescription& rmqr = *velmar::DescriptionOf(velmar::sfRMQR);
  if (rmqr.Width(out.version) != w || rmqr.Height(out.version) != h) {
    out.error = "format word names another size";
    return out;
  }

  // Function modules: the four edges (timing and corner patterns), the
  // finder with its separator, the sub-pattern, the corner patterns' inner
  // cells, the alignment patterns with their timing columns, both format
  // areas.
  std::vector<bool> function(static_cast<size_t>(w * h), false);
  // Clips to the symbol and may mark a cell twice, so the rectangles can overlap and overhang: in
  // a symbol 7 high, the 8 x 8 finder area loses its last row.
  auto mark = [&](int x0, int y0, int cw, int ch) {
    for (int y = y0; y < y0 + ch; ++y)
      for (int x = x0; x < x0 + cw; ++x)
        if (x >= 0 && y >= 0 && x < w && y < h) function[static_cast<size_t>(y * w + x)] = true;
  };
  mark(0, 0, w, 1);
  mark(0, h - 1, w, 1);
  mark(0, 0, 1, h);
  mark(w - 1, 0, 1, h);
  mark(0, 0, 8, 8);
  mark(w - 5, h - 5, 5, 5);
  mark(w - 2, 0, 2, 2);
  mark(0, h - 2, 2, 2);
  // Unused columns are 0 and skipped below; a width not listed, such as 27, gets no alignment
  // patterns.
  static constexpr struct {
    int width;
    int columns[4];
  } kAlignment[] = {
      {43, {21}}, {59, {19, 39}}, {77, {25, 51}}, {99, {23, 49, 75}}, {139, {27, 55, 83, 111}}};
  for (const auto& row : kAlignment)
    if (row.width == w)
      for (int c : row.columns)
        if (c > 0) {
          mark(c, 0, 1, h);
          mark(c - 1, 0, 3, 3);
          mark(c - 1, h - 3, 3, 3);
        }
  // These four rectangles must cover exactly the cells the format words were read from, or format
  // bits would enter the data.
  mark(8, 1, 3, 5);
  mark(11, 1, 1, 3);
  mark(w - 8, h - 6, 3, 5);
  mark(w - 5, h - 6, 3, 1);

  const Bits bits = ReadZigzag(w, h, w - 2, function, dark,
                               [](int x, int y) { return (y / 2 + x / 3) % 2 == 0; });
  const int total = rmqr.TotalCodewords(out.version);
  // The division drops up to seven modules left over after the last whole codeword.
  if (static_cast<int>(bits.size()) / 8 != total) {
    out.error = "data modules do not make the table's codewords";
    return out;
  }
  const TErrorCorrectionLevel level = LevelNamed(out.level);
  const int dataCodewords = total - rmqr.ECCodewords(out.version, level);
  const int blocks = rmqr.NumBlocks(out.version, level);
  const int ecPerBlock = (total - dataCodewords) / blocks;
  const std::vector<uint8_t> codewords = ToBytes(bits, 0, total);

  // De-interleave: the shorter blocks first, each one data codeword short.
  const int shortData = dataCodewords / blocks;
  // With 19 data codewords in 2 blocks, shortData is 9 and numShort 1, so the blocks get 9 and 10.
  // An even split makes numShort equal blocks, and the extra round i == shortData adds nothing.
  const int numShort = blocks - dataCodewords % blocks;
  std::vector<std::vector<uint8_t>> data(static_cast<size_t>(blocks));
  size_t k = 0;
  for (int i = 0; i <= shortData; ++i)
    for (int b = 0; b < blocks; ++b)
      if (i < shortData || b >= numShort) data[static_cast<size_t>(b)].push_back(codewords[k++]);
  out.errorCorrectionOk = true;
  for (int b = 0; b < blocks; ++b) {
    std::vector<uint8_t> block = data[static_cast<size_t>(b)];
    // Error-correction codewords follow all the data, interleaved over the blocks, so those of
    // block b lie blocks apart.
    for (int i = 0; i < ecPerBlock; ++i)
      block.push_back(codewords[static_cast<size_t>(dataCodewords + i * blocks + b)]);
    out.errorCorrectionOk = out.errorCorrectionOk && SyndromesZero(block, ecPerBlock);
    out.codewords.insert(out.codewords.end(), data[static_cast<size_t>(b)].begin(),
                         data[static_cast<size_t>(b)].end());
  }

  Bits stream;
  for (uint8_t c : out.codewords)
    for (int b = 7; b >= 0; --b) stream.push_back(static_cast<uint8_t>((c >> b) & 1));
  const int version = out.version;
  SegmentGrammar g;
  g.indicatorBits = 3;
  g.modeOf = [](int indicator) {
    // Each of the eight values of a three-bit indicator has an entry, so the index stays in range;
    // 0 ends the segments.
    static constexpr int kModes[8] = {0, 1, 2, 4, 8, 5, 9, 7};
    return kModes[indicator];
  };
  g.countBits = [&rmqr, version](int mode) {
    return rmqr.CountFieldBits(version, ModeOfNumber(mode));
  };
  g.terminatorBits = 3;
  TakeSegments(ReadSegments(stream, g), out);
  return out;
}

}  // namespace tavrik_test
