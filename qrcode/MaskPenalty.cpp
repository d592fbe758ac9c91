// The four penalty rules and the mask choice.
//
// The rules run on the matrix packed into bit rows (bit x of a row is the
// cell in column x, set for a dark cell), so that every rule compares 64
// cells per operation: runs, blocks and finder-like patterns become
// shifts, ands and population counts. Cells are expected to be 0 or 1, as
// in every finished matrix.
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

#include "VelmarQREncoder.h"

namespace velmar {

namespace {

using Word = uint64_t;

class BitRows {
 public:
  explicit BitRows(TByteMatrix& matrix)
      : w_(matrix.Width()), h_(matrix.Height()), words_((w_ + 63) / 64) {
    bits_.assign(static_cast<size_t>(h_) * static_cast<size_t>(words_), 0);
    const T2DByteArray rows = matrix.GetArray();
    for (int32_t y = 0; y < h_; ++y) {
      const uint8_t* cells = rows[y];
      Word* out = Row(y);
      for (int32_t x = 0; x < w_; ++x)
        out[x >> 6] |= static_cast<Word>(cells[x] == 1) << (x & 63);
    }
  }

  int32_t Width() const { return w_; }
  int32_t Height() const { return h_; }
  int32_t Words() const { return words_; }
  const Word* Row(int32_t y) const { return bits_.data() + static_cast<size_t>(y) * static_cast<size_t>(words_); }
  Word* Row(int32_t y) { return bits_.data() + static_cast<size_t>(y) * static_cast<size_t>(words_); }

 private:
  int32_t w_, h_, words_;
  std::vector<Word> bits_;
};

// A row-sized bit vector on the stack for the common sizes (up to 192
// columns, version 40 is 177), on the heap beyond.
class Line {
 public:
  explicit Line(int32_t words) : n_(words) {
    if (n_ > kInline) heap_.resize(static_cast<size_t>(n_));
    p_ = n_ > kInline ? heap_.data() : inline_;
    for (int32_t i = 0; i < n_; ++i) p_[i] = 0;
  }
  Line(const Line& o) : Line(o.n_) {
    for (int32_t i = 0; i < n_; ++i) p_[i] = o.p_[i];
  }
  Line& operator=(const Line& o) {
    for (int32_t i = 0; i < n_; ++i) p_[i] = o.p_[i];
    return *this;
  }
  Word& operator[](int32_t i) { return p_[i]; }
  Word operator[](int32_t i) const { return p_[i]; }
  int32_t Words() const { return n_; }

 private:
  static constexpr int32_t kInline = 3;
  int32_t n_;
  Word inline_[kInline] = {0, 0, 0};
  std::vector<Word> heap_;
  Word* p_;
};

Line Load(const Word* row, int32_t words) {
  Line l(words);
  for (int32_t i = 0; i < words; ++i) l[i] = row[i];
  return l;
}

// out[x] = a[x + k]
Line ShiftDown(const Line& a, int32_t k) {
  Line out(a.Words());
  const int32_t n = a.Words();
  const int32_t ws = k >> 6;
  const int32_t bs = k & 63;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t src = i + ws;
    Word v = src < n ? a[src] >> bs : 0;
    if (bs != 0 && src + 1 < n) v |= a[src + 1] << (64 - bs);
    out[i] = v;
  }
  return out;
}

// out[x] = a[x - k]
Line ShiftUp(const Line& a, int32_t k) {
  Line out(a.Words());
  const int32_t n = a.Words();
  const int32_t ws = k >> 6;
  const int32_t bs = k & 63;
  for (int32_t i = n - 1; i >= 0; --i) {
    const int32_t src = i - ws;
    Word v = src >= 0 ? a[src] << bs : 0;
    if (bs != 0 && src - 1 >= 0) v |= a[src - 1] >> (64 - bs);
    out[i] = v;
  }
  return out;
}

// Bits lo..hi set (empty when hi < lo).
Line Range(int32_t words, int32_t lo, int32_t hi) {
  Line out(words);
  for (int32_t x = std::max(lo, 0); x <= hi && x < 64 * words; ++x) out[x >> 6] |= Word{1} << (x & 63);
  return out;
}

template <typename F>
Line Combine(int32_t words, F f) {
  Line out(words);
  for (int32_t i = 0; i < words; ++i) out[i] = f(i);
  return out;
}

int32_t Count(const Line& a) {
  int32_t n = 0;
  for (int32_t i = 0; i < a.Words(); ++i) n += std::popcount(a[i]);
  return n;
}

// A run of L >= 5 equal cells scores L - 2: one point for every cell that
// closes five equal cells, plus two for the run's first such cell.
int32_t RunsAlongRows(const BitRows& m) {
  const int32_t words = m.Words();
  const Line valid = Range(words, 1, m.Width() - 1);
  int32_t score = 0;
  for (int32_t y = 0; y < m.Height(); ++y) {
    const Line a = Load(m.Row(y), words);
    const Line prev = ShiftUp(a, 1);
    const Line same = Combine(words, [&](int32_t i) { return ~(a[i] ^ prev[i]) & valid[i]; });
    const Line s1 = ShiftUp(same, 1), s2 = ShiftUp(same, 2), s3 = ShiftUp(same, 3);
    const Line five = Combine(words, [&](int32_t i) { return same[i] & s1[i] & s2[i] & s3[i]; });
    const Line fivePrev = ShiftUp(five, 1);
    const Line starts = Combine(words, [&](int32_t i) { return five[i] & ~fivePrev[i]; });
    score += Count(five) + 2 * Count(starts);
  }
  return score;
}

int32_t RunsAlongColumns(const BitRows& m) {
  const int32_t words = m.Words();
  const Line valid = Range(words, 0, m.Width() - 1);
  int32_t score = 0;
  // same[k] holds, per column, "cell at row y-k equals the one above it".
  Line same0(words), same1(words), same2(words), same3(words), fivePrev(words);
  for (int32_t y = 1; y < m.Height(); ++y) {
    const Word* a = m.Row(y);
    const Word* b = m.Row(y - 1);
    same3 = same2;
    same2 = same1;
    same1 = same0;
    same0 = Combine(words, [&](int32_t i) { return ~(a[i] ^ b[i]) & valid[i]; });
    if (y < 4) continue;
    const Line five = Combine(words, [&](int32_t i) { return same0[i] & same1[i] & same2[i] & same3[i]; });
    const Line starts = Combine(words, [&](int32_t i) { return five[i] & ~fivePrev[i]; });
    score += Count(five) + 2 * Count(starts);
    fivePrev = five;
  }
  return score;
}

int32_t Blocks(const BitRows& m) {
  const int32_t words = m.Words();
  const Line valid = Range(words, 0, m.Width() - 2);
  int32_t score = 0;
  for (int32_t y = 0; y + 1 < m.Height(); ++y) {
    const Line a = Load(m.Row(y), words);
    const Line b = Load(m.Row(y + 1), words);
    const Line a1 = ShiftDown(a, 1), b1 = ShiftDown(b, 1);
    const Line all = Combine(words, [&](int32_t i) {
      return ~(a[i] ^ b[i]) & ~(a[i] ^ a1[i]) & ~(b[i] ^ b1[i]) & valid[i];
    });
    score += 3 * Count(all);
  }
  return score;
}

int32_t FinderLikesAlongRows(const BitRows& m) {
  const int32_t words = m.Words();
  const int32_t w = m.Width();
  const Line patternValid = Range(words, 0, w - 7);
  const Line afterValid = Range(words, 0, w - 11);
  const Line beforeValid = Range(words, 4, w - 1);
  int32_t score = 0;
  for (int32_t y = 0; y < m.Height(); ++y) {
    const Line a = Load(m.Row(y), words);
    Line s[11] = {a, ShiftDown(a, 1), ShiftDown(a, 2), ShiftDown(a, 3), ShiftDown(a, 4),
                  ShiftDown(a, 5), ShiftDown(a, 6), ShiftDown(a, 7), ShiftDown(a, 8),
                  ShiftDown(a, 9), ShiftDown(a, 10)};
    const Line b1 = ShiftUp(a, 1), b2 = ShiftUp(a, 2), b3 = ShiftUp(a, 3), b4 = ShiftUp(a, 4);
    const Line hits = Combine(words, [&](int32_t i) {
      const Word pattern = s[0][i] & ~s[1][i] & s[2][i] & s[3][i] & s[4][i] & ~s[5][i] & s[6][i] &
                           patternValid[i];
      const Word after = ~(s[7][i] | s[8][i] | s[9][i] | s[10][i]) & afterValid[i];
      const Word before = ~(b1[i] | b2[i] | b3[i] | b4[i]) & beforeValid[i];
      return pattern & (after | before);
    });
    score += 40 * Count(hits);
  }
  return score;
}

int32_t FinderLikesAlongColumns(const BitRows& m) {
  const int32_t words = m.Words();
  const int32_t h = m.Height();
  const Line valid = Range(words, 0, m.Width() - 1);
  int32_t score = 0;
  for (int32_t y = 0; y + 6 < h; ++y) {
    auto r = [&](int32_t k, int32_t i) { return m.Row(y + k)[i]; };
    const Line hits = Combine(words, [&](int32_t i) {
      const Word pattern = r(0, i) & ~r(1, i) & r(2, i) & r(3, i) & r(4, i) & ~r(5, i) & r(6, i);
      const Word after = y + 10 < h ? ~(r(7, i) | r(8, i) | r(9, i) | r(10, i)) : 0;
      const Word before = y >= 4 ? ~(r(-1, i) | r(-2, i) | r(-3, i) | r(-4, i)) : 0;
      return pattern & (after | before) & valid[i];
    });
    score += 40 * Count(hits);
  }
  return score;
}

int32_t DarkBalance(const BitRows& m) {
  int64_t dark = 0;
  for (int32_t y = 0; y < m.Height(); ++y)
    for (int32_t i = 0; i < m.Words(); ++i) dark += std::popcount(m.Row(y)[i]);
  const int64_t total = static_cast<int64_t>(m.Width()) * m.Height();
  if (total == 0) return 0;
  const double ratio = static_cast<double>(dark) / static_cast<double>(total);
  // Round half to even, the default floating-point rounding mode.
  return static_cast<int32_t>(std::nearbyint(std::fabs(ratio * 100.0 - 50.0) / 50.0));
}

}  // namespace

int32_t TEncoder::ScoreRunsInLines(TByteMatrix& Matrix, bool Horizontal) {
  const BitRows m(Matrix);
  return Horizontal ? RunsAlongRows(m) : RunsAlongColumns(m);
}

int32_t TEncoder::ScoreRuns(TByteMatrix& Matrix) {
  const BitRows m(Matrix);
  return RunsAlongRows(m) + RunsAlongColumns(m);
}

int32_t TEncoder::ScoreBlocks(TByteMatrix& Matrix) { return Blocks(BitRows(Matrix)); }

int32_t TEncoder::ScoreFinderLikes(TByteMatrix& Matrix) {
  const BitRows m(Matrix);
  return FinderLikesAlongRows(m) + FinderLikesAlongColumns(m);
}

int32_t TEncoder::ScoreDarkBalance(TByteMatrix& Matrix) { return DarkBalance(BitRows(Matrix)); }

int32_t TEncoder::SumMaskPenalty(TByteMatrix& Matrix) {
  const BitRows m(Matrix);
  return RunsAlongRows(m) + RunsAlongColumns(m) + Blocks(m) + FinderLikesAlongRows(m) +
         FinderLikesAlongColumns(m) + DarkBalance(m);
}

int32_t TEncoder::SelectMaskPattern(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel,
                                    int32_t Version, TByteMatrix& Matrix) {
  int32_t best = -1;
  int32_t lowest = INT32_MAX;
  for (int32_t mask = 0; mask < 8; ++mask) {
    TMatrixUtil builder;
    builder.BuildMatrix(Bits, ECLevel, Version, mask, Matrix);
    const int32_t penalty = SumMaskPenalty(Matrix);
    if (penalty < lowest) {
      lowest = penalty;
      best = mask;
    }
  }
  return best;
}

}  // namespace velmar
