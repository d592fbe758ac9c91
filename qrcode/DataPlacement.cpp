// The codeword bits in the two-column zig-zag of ISO/IEC 18004, inverted
// where the data mask says so, and BuildMatrix, which runs every step.
#include "VelmarQREncoder.h"

namespace velmar {

namespace {

// Mask conditions with row i = Y and column j = X. kAll inverts every cell
// (any mask number outside 0..7 but -1), kNone inverts nothing (-1).
constexpr int kAll = 8;
constexpr int kNone = -1;

template <int M>
inline bool MaskBit(int32_t x, int32_t y) {
  if constexpr (M == 0) return ((x + y) & 1) == 0;
  if constexpr (M == 1) return (y & 1) == 0;
  if constexpr (M == 2) return x % 3 == 0;
  if constexpr (M == 3) return (x + y) % 3 == 0;
  if constexpr (M == 4) return (((x / 3) + (y / 2)) & 1) == 0;
  if constexpr (M == 5) return ((x * y) % 3) + ((x * y) & 1) == 0;
  if constexpr (M == 6) return ((((x * y) % 3) + ((x * y) & 1)) & 1) == 0;
  if constexpr (M == 7) return ((((x * y) % 3) + ((x + y) & 1)) & 1) == 0;
  if constexpr (M == kAll) return true;
  return false;
}

// Every mask condition repeats every 12 rows (y and 1, y mod 3, (y div 2)
// and 1): bit k of a column's pattern is the mask bit of (x, k), and serves
// every row y with y mod 12 = k.
template <int M>
inline uint32_t ColumnPattern(int32_t x) {
  uint32_t pattern = 0;
  for (int32_t k = 0; k < 12; ++k) pattern |= static_cast<uint32_t>(MaskBit<M>(x, k)) << k;
  return pattern;
}

// Returns the number of bits taken.
template <int M>
int32_t Place(const TBitArray& bits, TByteMatrix& matrix) {
  const int32_t n = matrix.Width();
  const int32_t size = bits.GetSize();
  const uint32_t* words = bits.Words().data();
  uint8_t* const cells = matrix.Row(0);
  int32_t next = 0;
  // Takes the next bit, or 0 once the bits run out.
  auto take = [&]() -> uint32_t {
    if (next >= size) return 0;
    const uint32_t bit = (words[next >> 5] >> (next & 31)) & 1U;
    ++next;
    return bit;
  };
  int32_t step = -1;  // upward first
  int32_t y = n - 1;
  for (int32_t x = n - 1; x > 0; x -= 2) {
    if (x == 6) x = 5;  // the vertical timing column never takes data
    const uint32_t right = ColumnPattern<M>(x);
    const uint32_t left = ColumnPattern<M>(x - 1);
    int32_t k = y % 12;  // y mod 12, moved along with y
    for (; y >= 0 && y < n; y += step) {
      uint8_t* cell = cells + static_cast<ptrdiff_t>(y) * n + x;
      if (cell[0] == TByteMatrix::Empty) cell[0] = static_cast<uint8_t>(take() ^ ((right >> k) & 1U));
      if (cell[-1] == TByteMatrix::Empty) cell[-1] = static_cast<uint8_t>(take() ^ ((left >> k) & 1U));
      k += step;
      if (k < 0) k = 11;
      if (k > 11) k = 0;
    }
    step = -step;
    y += step;  // back onto the edge row just left
  }
  return next;
}

}  // namespace

bool TMaskUtil::GetDataMaskBit(int32_t MaskPattern, int32_t X, int32_t Y) {
  switch (MaskPattern) {
    case 0: return MaskBit<0>(X, Y);
    case 1: return MaskBit<1>(X, Y);
    case 2: return MaskBit<2>(X, Y);
    case 3: return MaskBit<3>(X, Y);
    case 4: return MaskBit<4>(X, Y);
    case 5: return MaskBit<5>(X, Y);
    case 6: return MaskBit<6>(X, Y);
    case 7: return MaskBit<7>(X, Y);
    default: return true;
  }
}

void TMatrixUtil::PlaceDataBits(const TBitArray& DataBits, int32_t MaskPattern,
                                TByteMatrix& Matrix) {
  if (Matrix.Width() != Matrix.Height()) {
    FMatrixUtilError = true;
    return;
  }
  int32_t taken = 0;
  switch (MaskPattern) {
    case kNone: taken = Place<kNone>(DataBits, Matrix); break;
    case 0: taken = Place<0>(DataBits, Matrix); break;
    case 1: taken = Place<1>(DataBits, Matrix); break;
    case 2: taken = Place<2>(DataBits, Matrix); break;
    case 3: taken = Place<3>(DataBits, Matrix); break;
    case 4: taken = Place<4>(DataBits, Matrix); break;
    case 5: taken = Place<5>(DataBits, Matrix); break;
    case 6: taken = Place<6>(DataBits, Matrix); break;
    case 7: taken = Place<7>(DataBits, Matrix); break;
    default: taken = Place<kAll>(DataBits, Matrix); break;
  }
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
