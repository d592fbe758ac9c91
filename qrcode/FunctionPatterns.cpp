// The matrix builder's first steps: empty every cell, then lay the finder
// patterns with their separators, the dark module, the alignment patterns
// and the timing patterns.
#include <cstring>

#include "MatrixUtil.h"
#include "VersionTable.h"

namespace velmar {

namespace {

constexpr uint8_t kFinderPattern[7 * 7] = {
    1, 1, 1, 1, 1, 1, 1,  //
    1, 0, 0, 0, 0, 0, 1,  //
    1, 0, 1, 1, 1, 0, 1,  //
    1, 0, 1, 1, 1, 0, 1,  //
    1, 0, 1, 1, 1, 0, 1,  //
    1, 0, 0, 0, 0, 0, 1,  //
    1, 1, 1, 1, 1, 1, 1,  //
};

constexpr uint8_t kAlignmentPattern[5 * 5] = {
    1, 1, 1, 1, 1,  //
    1, 0, 0, 0, 1,  //
    1, 0, 1, 0, 1,  //
    1, 0, 0, 0, 1,  //
    1, 1, 1, 1, 1,  //
};

constexpr uint8_t kSeparator[8] = {0, 0, 0, 0, 0, 0, 0, 0};

bool IsUnset(int32_t Value) { return Value == -1; }

// One row of a block: each cell must still be empty; at the first that is
// not, the row stops there and false is returned.
bool PlaceRow(uint8_t* Row, int32_t W, const uint8_t* Cells) {
  for (int32_t dx = 0; dx < W; ++dx) {
    if (Row[dx] != TByteMatrix::Empty) return false;
    Row[dx] = Cells[dx];
  }
  return true;
}

// The rows of a block W cells wide: a row found wholly empty is copied at
// once; otherwise it is placed cell by cell up to its first occupied cell.
// Whether the W cells at P are all empty (the empty mark is all ones), read
// in whole words straight from the row: W cells gathered into one word on
// the stack would be read back before the partial stores are forwarded.
template <int W>
bool AllEmpty(const uint8_t* P) {
  if constexpr (W == 8) {
    uint64_t v;
    std::memcpy(&v, P, sizeof v);
    return v == ~uint64_t{0};
  } else if constexpr (W >= 4) {
    uint32_t head, tail;  // overlapping when W < 8
    std::memcpy(&head, P, sizeof head);
    std::memcpy(&tail, P + W - 4, sizeof tail);
    return (head & tail) == ~uint32_t{0};
  } else {
    bool empty = true;
    for (int dx = 0; dx < W; ++dx) empty &= P[dx] == TByteMatrix::Empty;
    return empty;
  }
}

template <int W>
bool PlaceRows(uint8_t* At, ptrdiff_t Stride, int32_t H, const uint8_t* Cells) {
  static_assert(W <= 8);
  for (int32_t dy = 0; dy < H; ++dy, At += Stride, Cells += W) {
    if (!AllEmpty<W>(At)) return PlaceRow(At, W, Cells);
    std::memcpy(At, Cells, W);
  }
  return true;
}

}  // namespace

void TMatrixUtil::ResetMatrix(TByteMatrix& Matrix) { Matrix.Clear(TByteMatrix::Empty); }

void TMatrixUtil::PlaceFunctionPatterns(int32_t Version, TByteMatrix& Matrix) {
  PlaceFindersAndSeparators(Matrix);
  PlaceDarkModule(Matrix);
  PlaceAlignmentPatterns(Version, Matrix);
  PlaceTimingPatterns(Matrix);
}

// A fixed block goes only onto empty cells; the first occupied cell is a
// fault, and the rest of that block is abandoned.
void TMatrixUtil::PlaceBlock(int32_t X, int32_t Y, int32_t W, int32_t H, const uint8_t* Cells,
                             TByteMatrix& Matrix) {
  if (X >= 0 && Y >= 0 && X + W <= Matrix.Width() && Y + H <= Matrix.Height()) {
    // Wholly inside, as every block of a symbol is: rows read directly, in
    // the widths the symbol's blocks have.
    uint8_t* at = Matrix.Row(Y) + X;
    const ptrdiff_t stride = Matrix.Width();
    bool placed = true;
    switch (W) {
      case 1:
        placed = PlaceRows<1>(at, stride, H, Cells);
        break;
      case 5:
        placed = PlaceRows<5>(at, stride, H, Cells);
        break;
      case 7:
        placed = PlaceRows<7>(at, stride, H, Cells);
        break;
      case 8:
        placed = PlaceRows<8>(at, stride, H, Cells);
        break;
      default:
        for (int32_t dy = 0; dy < H && placed; ++dy)
          placed = PlaceRow(at + dy * stride, W, Cells + dy * W);
        break;
    }
    if (!placed) FMatrixUtilError = true;
    return;
  }
  for (int32_t dy = 0; dy < H; ++dy) {
    for (int32_t dx = 0; dx < W; ++dx) {
      if (!IsUnset(Matrix.Get(X + dx, Y + dy))) {
        FMatrixUtilError = true;
        return;
      }
      Matrix.SetInteger(X + dx, Y + dy, Cells[dy * W + dx]);
    }
  }
}

void TMatrixUtil::PlaceFindersAndSeparators(TByteMatrix& Matrix) {
  const int32_t n = Matrix.Width();
  PlaceBlock(0, 0, 7, 7, kFinderPattern, Matrix);
  PlaceBlock(n - 7, 0, 7, 7, kFinderPattern, Matrix);
  PlaceBlock(0, n - 7, 7, 7, kFinderPattern, Matrix);
  PlaceBlock(0, 7, 8, 1, kSeparator, Matrix);
  PlaceBlock(n - 8, 7, 8, 1, kSeparator, Matrix);
  PlaceBlock(0, n - 8, 8, 1, kSeparator, Matrix);
  PlaceBlock(7, 0, 1, 7, kSeparator, Matrix);
  PlaceBlock(n - 8, 0, 1, 7, kSeparator, Matrix);
  PlaceBlock(7, n - 7, 1, 7, kSeparator, Matrix);
}

void TMatrixUtil::PlaceDarkModule(TByteMatrix& Matrix) {
  const int32_t n = Matrix.Height();
  if (Matrix.Get(8, n - 8) == 0) {
    FMatrixUtilError = true;
    return;
  }
  Matrix.SetInteger(8, n - 8, 1);
}

void TMatrixUtil::PlaceAlignmentPatterns(int32_t Version, TByteMatrix& Matrix) {
  if (Version < 2) return;
  const int16_t* centers = AlignmentCentersRow(Version);
  for (int32_t i = 0; i < 7; ++i) {
    const int32_t y = centers[i];
    if (y < 0) continue;
    for (int32_t j = 0; j < 7; ++j) {
      const int32_t x = centers[j];
      if (x < 0) continue;
      // Centres on a finder pattern are already taken and are skipped.
      if (IsUnset(Matrix.Get(x, y))) PlaceBlock(x - 2, y - 2, 5, 5, kAlignmentPattern, Matrix);
    }
  }
}

void TMatrixUtil::PlaceTimingPatterns(TByteMatrix& Matrix) {
  const int32_t n = Matrix.Width();
  for (int32_t i = 8; i < n - 8; ++i) {
    const int32_t bit = (i + 1) % 2;
    if (IsUnset(Matrix.Get(i, 6))) Matrix.SetInteger(i, 6, bit);
    if (IsUnset(Matrix.Get(6, i))) Matrix.SetInteger(6, i, bit);
  }
}

}  // namespace velmar
