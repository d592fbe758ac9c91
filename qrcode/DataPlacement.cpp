// The codeword bits in the two-column zig-zag of ISO/IEC 18004, inverted
// where the data mask says so, and BuildMatrix, which runs every step.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "BitArray.h"
#include "MatrixUtil.h"

namespace velmar {

namespace {

// A pair of adjacent cells read as one 16-bit value: the left cell is the
// low byte on little-endian hosts; swap on big-endian ones.
constexpr uint16_t LittleEndianPair(uint16_t v) {
  if constexpr (std::endian::native == std::endian::big)
    return static_cast<uint16_t>((v >> 8) | (v << 8));
  return v;
}

// Mask conditions with row i = Y and column j = X. kAll inverts every cell
// (any mask number outside 0..7 but -1), kNone inverts nothing (-1).
constexpr int kAll = 8;
constexpr int kNone = -1;

template <int M>
constexpr bool MaskBit(int32_t x, int32_t y) {
  if constexpr (M == kAll) return true;
  if constexpr (M == kNone) return false;
  return DataMaskBit(M, x, y);
}

// The codeword bits as bytes, bit i of the stream at bit i % 8 of byte
// i / 8, followed by zeros: reading past the last bit gives 0, which is what
// the cells after the last bit receive. Small enough for the stack up to
// version 40; larger matrices, which only tests build, use the heap.
class PaddedBits {
 public:
  PaddedBits(const TBitArray& bits, int64_t cells) {
    // Room for every cell plus one 8-byte read beyond the last.
    const size_t bytes = static_cast<size_t>(cells / 8) + 16;
    if (bytes <= sizeof inline_) {
      data_ = inline_;
    } else {
      heap_.resize(bytes);
      data_ = heap_.data();
    }
    // Only the bits that can reach a cell are copied.
    const int64_t used = std::min<int64_t>(bits.GetSize(), cells + 64);
    const size_t full = static_cast<size_t>(used / 8);
    const uint32_t* words = bits.WordData();
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(data_, words, full);
    } else {
      for (size_t j = 0; j < full; ++j)
        data_[j] = static_cast<uint8_t>(words[j / 4] >> (8 * (j % 4)));
    }
    size_t j = full;
    if (used % 8 != 0) {
      const auto last = static_cast<uint8_t>(words[full / 4] >> (8 * (full % 4)));
      data_[j++] = static_cast<uint8_t>(last & ((1U << (used % 8)) - 1U));
    }
    std::memset(data_ + j, 0, bytes - j);
  }
  PaddedBits(const PaddedBits&) = delete;
  PaddedBits& operator=(const PaddedBits&) = delete;

  const uint8_t* Data() const { return data_; }

 private:
  uint8_t* data_;
  uint8_t inline_[4096];
  std::vector<uint8_t> heap_;
};

// The bit at position i of padded bits.
inline uint32_t OneBit(const uint8_t* bits, int64_t i) { return (bits[i >> 3] >> (i & 7)) & 1U; }

// Bits i and i + 1, the first as bit 0.
inline uint32_t TwoBits(const uint8_t* bits, int64_t i) {
  uint16_t v;
  std::memcpy(&v, bits + (i >> 3), sizeof v);
  if constexpr (std::endian::native == std::endian::big)
    v = static_cast<uint16_t>((v >> 8) | (v << 8));
  return (static_cast<uint32_t>(v) >> (i & 7)) & 3U;
}

// Mask bits of the two columns of a pair for every row, as the pair's two
// cells lie in memory: the left cell (x - 1) in the low byte, the right cell
// (x) in the high byte, each byte 0 or 1. Every mask condition repeats every
// 12 rows (y and 1, y mod 3, (y div 2) and 1) and every 6 columns (x and 1,
// x mod 3, (x div 3) and 1), so there are six distinct pair columns, one per
// x mod 6, each twelve rows computed and repeated.
struct PairTwelve {
  uint16_t Rows[6][12];
};

// Column c + 6 stands for x, c + 5 for x - 1 (never negative); worked out
// by the compiler, like the other constant patterns.
template <int M>
constexpr PairTwelve MakePairTwelve() {
  PairTwelve t{};
  for (int32_t c = 0; c < 6; ++c)
    for (int32_t k = 0; k < 12; ++k)
      t.Rows[c][k] = LittleEndianPair(static_cast<uint16_t>((MaskBit<M>(c + 6, k) ? 0x100 : 0) |
                                                            (MaskBit<M>(c + 5, k) ? 1 : 0)));
  return t;
}

// The tables of no mask, masks 0 to 7, and every cell inverted. Place
// takes one as data, not as a template argument: one placement in the
// program instead of ten that differ in a constant address.
constexpr PairTwelve kPairTwelves[10] = {
    MakePairTwelve<kNone>(), MakePairTwelve<0>(),   MakePairTwelve<1>(), MakePairTwelve<2>(),
    MakePairTwelve<3>(),     MakePairTwelve<4>(),   MakePairTwelve<5>(), MakePairTwelve<6>(),
    MakePairTwelve<7>(),     MakePairTwelve<kAll>()};

class PairMasks {
 public:
  PairMasks(const PairTwelve& Twelve, int32_t n) {
    const size_t rows = static_cast<size_t>(n) + 12;  // n rounded up to 12
    uint16_t* all = inline_[0];
    if (rows > kInlineRows) {
      heap_.resize(6 * rows);
      all = heap_.data();
    }
    for (int32_t c = 0; c < 6; ++c) {
      uint16_t* column = all + static_cast<size_t>(c) * (rows > kInlineRows ? rows : kInlineRows);
      for (int32_t y = 0; y < n; y += 12)
        std::memcpy(column + y, Twelve.Rows[c], sizeof Twelve.Rows[c]);
      columns_[c] = column;
    }
  }
  PairMasks(const PairMasks&) = delete;
  PairMasks& operator=(const PairMasks&) = delete;

  // The masks of the pair whose right column is x, indexed by row.
  const uint16_t* ForPair(int32_t x) const { return columns_[x % 6]; }

 private:
  static constexpr size_t kInlineRows = 192;  // version 40 is 177
  uint16_t inline_[6][kInlineRows];
  std::vector<uint16_t> heap_;
  const uint16_t* columns_[6];
};

// Two bits as the cells of a pair: the first (bit 0) goes to the right cell.
constexpr uint16_t kPairOfBits[4] = {0x0000, 0x0100, 0x0001, 0x0101};

// Returns the number of bits taken.
int32_t Place(const TBitArray& bits, const PairTwelve& twelve, TByteMatrix& matrix) {
  const int32_t n = matrix.Width();
  const int64_t cells = static_cast<int64_t>(n) * n;
  const PaddedBits padded(bits, cells);
  // Plain locals: the cell stores below could otherwise alias them.
  const uint8_t* const stream = padded.Data();
  uint8_t* const base = matrix.Row(0);
  const PairMasks pairMasks(twelve, n);
  const uint16_t* masks = nullptr;
  // Counts every cell filled; the bits run out at bits.GetSize().
  int64_t next = 0;

  // One row of a column pair: the common case, both cells empty, takes two
  // bits at once (the right cell takes the first).
  auto row = [&](int32_t x, int32_t y) {
    uint8_t* left = base + static_cast<ptrdiff_t>(y) * n + (x - 1);
    uint16_t both;
    std::memcpy(&both, left, sizeof both);
    if (both == 0xFFFF) {
      const uint32_t two = TwoBits(stream, next);
      next += 2;
      const uint16_t value = LittleEndianPair(kPairOfBits[two]);
      const uint16_t masked = static_cast<uint16_t>(value ^ masks[static_cast<size_t>(y)]);
      std::memcpy(left, &masked, sizeof masked);
      return;
    }
    const uint16_t mask = LittleEndianPair(masks[static_cast<size_t>(y)]);  // right cell high
    if (left[1] == TByteMatrix::Empty)
      left[1] = static_cast<uint8_t>(OneBit(stream, next++) ^ (mask >> 8));
    if (left[0] == TByteMatrix::Empty)
      left[0] = static_cast<uint8_t>(OneBit(stream, next++) ^ (mask & 0xFFU));
  };

  bool upward = true;
  for (int32_t x = n - 1; x > 0; x -= 2) {
    if (x == 6) x = 5;  // the vertical timing column never takes data
    masks = pairMasks.ForPair(x);
    if (upward) {
      for (int32_t y = n - 1; y >= 0; --y) row(x, y);
    } else {
      for (int32_t y = 0; y < n; ++y) row(x, y);
    }
    upward = !upward;
  }
  return static_cast<int32_t>(std::min<int64_t>(next, bits.GetSize()));
}

}  // namespace

bool TMaskUtil::GetDataMaskBit(int32_t MaskPattern, int32_t X, int32_t Y) {
  return DataMaskBit(MaskPattern, X, Y);
}

void TMatrixUtil::PlaceDataBits(const TBitArray& DataBits, int32_t MaskPattern,
                                TByteMatrix& Matrix) {
  if (Matrix.Width() != Matrix.Height()) {
    FMatrixUtilError = true;
    return;
  }
  // kNone's table first, then masks 0 to 7, then kAll's for any other.
  const size_t table = MaskPattern == kNone                  ? 0
                       : MaskPattern >= 0 && MaskPattern < 8 ? static_cast<size_t>(MaskPattern) + 1
                                                             : 9;
  const int32_t taken = Place(DataBits, kPairTwelves[table], Matrix);
  if (taken != DataBits.GetSize()) FMatrixUtilError = true;
}

void TMatrixUtil::BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel,
                              int32_t Version, int32_t MaskPattern, TByteMatrix& Matrix) {
  ResetMatrix(Matrix);
  PlaceFunctionPatterns(Version, Matrix);
  PlaceFormatInfo(ECLevel, MaskPattern, Matrix);
  PlaceVersionInfo(Version, Matrix);
  PlaceDataBits(DataBits, MaskPattern, Matrix);
}

}  // namespace velmar
