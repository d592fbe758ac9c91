// The four penalty rules and the mask choice.
//
// The rules run on the matrix packed into bit rows (bit x of a row is the
// cell in column x, set for a dark cell), so that every rule compares 64
// cells per operation: runs, blocks and finder-like patterns become
// shifts, ands and population counts. Rows of up to 192 cells (a version-40
// symbol has 177) are a fixed number of words that the compiler unrolls;
// wider matrices, which no symbol has, are scored cell by cell. Cells are
// expected to be 0 or 1, as in every finished matrix; any other value
// counts as light.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "EncoderStages.h"
#include "MatrixUtil.h"

// Every helper below is inlined into the few entry points, so that where the
// entry points are compiled twice (with and without the popcnt instruction,
// chosen once at load time) the counts use the instruction when the CPU has
// it. Baseline x86-64 has no popcnt, and a call into libgcc per word costs
// more than the rule itself.
#define VELMAR_INLINE inline __attribute__((always_inline))
#if defined(__x86_64__) && defined(__linux__) && !defined(__clang__) && !defined(__POPCNT__) && \
    !defined(__SANITIZE_ADDRESS__)
#define VELMAR_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define VELMAR_POPCNT_CLONES
#endif

namespace velmar {

namespace {

// The rule weights N1 to N3 of ISO/IEC 18004 (7.8.3.1): a run of five
// equal cells, each 2 x 2 block of one colour, each finder-like pattern.
// Rule 4 scores at most one point here, not the standard's N4 = 10 for
// every 5 % of imbalance (see DarkBalance), on purpose: the mask decides
// every module of the picture, and Tavrik's pictures (the window's, the
// clipboard's, every file tavrik-encode has written) stay the same from one
// release to the next. Any mask reads the same; "fixing" the weight would
// change the chosen mask of many symbols and nothing else.
constexpr int32_t kRunPenalty = 3;
constexpr int32_t kBlockPenalty = 3;
constexpr int32_t kFinderPenalty = 40;

using Word = uint64_t;

VELMAR_INLINE int32_t Pop(Word w) { return __builtin_popcountll(w); }

// ---------------------------------------------------------------- packing

// Bit i set where byte i of the eight cells in v is V.
template <uint8_t V>
VELMAR_INLINE Word DarkOf8(uint64_t v) {
  const uint64_t x = v ^ (0x0101010101010101ULL * V);  // zero bytes where the cell is V
  const uint64_t high = 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t zero = ~(((x & high) + high) | x) & 0x8080808080808080ULL;
  return ((zero >> 7) * 0x0102040810204080ULL) >> 56;
}

// Bit x of the row set where cell x is V (1: dark; TByteMatrix::Empty: not
// yet filled).
template <uint8_t V = 1>
VELMAR_INLINE void PackRow(const uint8_t* cells, int32_t width, Word* out, int32_t words) {
  for (int32_t i = 0; i < words; ++i) out[i] = 0;
  int32_t x = 0;
#if defined(__SSE2__)
  if (width >= 16) {
    // Sixteen cells per compare; x is a multiple of 16, so they stay
    // within one word.
    const __m128i dark = _mm_set1_epi8(static_cast<char>(V));
    for (; x + 16 <= width; x += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + x));
      out[x >> 6] |=
          static_cast<Word>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dark))))
          << (x & 63);
    }
    if (x < width) {
      // The last 1..15 cells: the row's last sixteen, less those done.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + width - 16));
      const auto last = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dark)));
      out[x >> 6] |= static_cast<Word>(last >> (16 - (width - x))) << (x & 63);
    }
    return;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 8 <= width; x += 8) {
      uint64_t v;
      std::memcpy(&v, cells + x, sizeof v);
      out[x >> 6] |= DarkOf8<V>(v) << (x & 63);
    }
    if (x < width && width >= 8) {
      // The last 1..7 cells: the row's last eight, less those already done.
      // x is a multiple of 8, so they stay within one word.
      uint64_t v;
      std::memcpy(&v, cells + width - 8, sizeof v);
      out[x >> 6] |= (DarkOf8<V>(v) >> (8 - (width - x))) << (x & 63);
      x = width;
    }
  }
  for (; x < width; ++x) out[x >> 6] |= static_cast<Word>(cells[x] == V) << (x & 63);
}

// ---------------------------------------------------------------- fixed rows

// One row of W words; bit x of the row is bit x % 64 of word x / 64.
template <int W>
struct Line {
  Word w[W];
};

template <int W>
VELMAR_INLINE Line<W> Load(const Word* p) {
  Line<W> l;
  for (int i = 0; i < W; ++i) l.w[i] = p[i];
  return l;
}

// out[x] = a[x - k], 0 < k < 64
template <int W>
VELMAR_INLINE Line<W> Up(const Line<W>& a, int k) {
  Line<W> o;
  for (int i = 0; i < W; ++i) o.w[i] = (a.w[i] << k) | (i > 0 ? a.w[i - 1] >> (64 - k) : 0);
  return o;
}

// out[x] = a[x + k], 0 < k < 64
template <int W>
VELMAR_INLINE Line<W> Down(const Line<W>& a, int k) {
  Line<W> o;
  for (int i = 0; i < W; ++i) o.w[i] = (a.w[i] >> k) | (i + 1 < W ? a.w[i + 1] << (64 - k) : 0);
  return o;
}

// Bits lo..hi set (none when hi < lo).
template <int W>
VELMAR_INLINE Line<W> Range(int32_t lo, int32_t hi) {
  Line<W> o;
  for (int i = 0; i < W; ++i) {
    const int32_t a = std::max(lo, 64 * i);
    const int32_t b = std::min(hi, 64 * i + 63);
    if (a > b) {
      o.w[i] = 0;
    } else {
      const int32_t n = b - a + 1;
      o.w[i] = (n == 64 ? ~Word{0} : ((Word{1} << n) - 1)) << (a - 64 * i);
    }
  }
  return o;
}

template <int W>
VELMAR_INLINE int32_t Count(const Line<W>& a) {
  int32_t n = 0;
  for (int i = 0; i < W; ++i) n += Pop(a.w[i]);
  return n;
}

// The packed matrix: W words per row, rows top to bottom.
template <int W>
class Packed {
 public:
  VELMAR_INLINE explicit Packed(const TByteMatrix& m) : Packed(m.Width(), m.Height()) {
    for (int32_t y = 0; y < h_; ++y) PackRow(m.Row(y), w_, MutableRow(y), W);
  }
  // Rows that the caller fills through MutableRow.
  VELMAR_INLINE Packed(int32_t width, int32_t height) : w_(width), h_(height) {
    const size_t n = static_cast<size_t>(h_) * W;
    if (n <= kInline) {
      bits_ = inline_;
    } else {
      heap_.resize(n);
      bits_ = heap_.data();
    }
    columns_ = Range<W>(0, w_ - 1);
    runValid_ = Range<W>(1, w_ - 1);
    blockValid_ = Range<W>(0, w_ - 2);
    patternValid_ = Range<W>(0, w_ - 7);
    afterValid_ = Range<W>(0, w_ - 11);
    beforeValid_ = Range<W>(4, w_ - 1);
  }
  Packed(const Packed&) = delete;
  Packed& operator=(const Packed&) = delete;

  VELMAR_INLINE const Word* Row(int32_t y) const { return bits_ + static_cast<size_t>(y) * W; }
  VELMAR_INLINE Word* MutableRow(int32_t y) { return bits_ + static_cast<size_t>(y) * W; }
  VELMAR_INLINE Line<W> At(int32_t y) const { return Load<W>(Row(y)); }

  // Rule 1 along the rows. A run of L >= 5 equal cells scores
  // kRunPenalty + (L - 5): one point for every cell that closes five equal
  // cells, plus kRunPenalty - 1 for the run's first such cell.
  VELMAR_INLINE int32_t RunsAlongRows() const {
    int32_t score = 0;
    for (int32_t y = 0; y < h_; ++y) score += RowRuns(At(y));
    return score;
  }

  VELMAR_INLINE int32_t RunsAlongColumns() const {
    ColumnRuns columns;
    int32_t score = 0;
    for (int32_t y = 1; y < h_; ++y) score += columns.Step(At(y), Row(y - 1), y, columns_);
    return score;
  }

  // Rule 2: a 2 x 2 window of one colour at (x, y).
  VELMAR_INLINE int32_t Blocks() const {
    int32_t windows = 0;
    for (int32_t y = 0; y + 1 < h_; ++y) windows += BlockWindows(At(y), At(y + 1));
    return kBlockPenalty * windows;
  }

  // Rule 3: 1 0 1 1 1 0 1 with four light cells after it or, failing that,
  // before it.
  VELMAR_INLINE int32_t FinderLikesAlongRows() const {
    int32_t found = 0;
    for (int32_t y = 0; y < h_; ++y) found += RowFinders(At(y));
    return kFinderPenalty * found;
  }

  VELMAR_INLINE int32_t FinderLikesAlongColumns() const {
    int32_t found = 0;
    for (int32_t y = 0; y + 6 < h_; ++y) found += ColumnFinders(y);
    return kFinderPenalty * found;
  }

  VELMAR_INLINE int64_t DarkCells() const {
    int64_t dark = 0;
    for (int32_t y = 0; y < h_; ++y) dark += Count(At(y));
    return dark;
  }

  // Rules 1 to 3 in one pass over the rows, and the dark cells for rule 4:
  // the same steps as the rules one by one.
  VELMAR_INLINE int32_t AllRules(int64_t& dark) const {
    ColumnRuns columns;
    int32_t runs = 0, windows = 0, finders = 0;
    dark = 0;
    for (int32_t y = 0; y < h_; ++y) {
      const Line<W> a = At(y);
      dark += Count(a);
      runs += RowRuns(a);
      finders += RowFinders(a);
      if (y + 1 < h_) windows += BlockWindows(a, At(y + 1));
      if (y >= 1) runs += columns.Step(a, Row(y - 1), y, columns_);
      if (y + 6 < h_) finders += ColumnFinders(y);
    }
    return runs + kBlockPenalty * windows + kFinderPenalty * finders;
  }

  int32_t Width() const { return w_; }
  int32_t Height() const { return h_; }

 private:
  // Rule 1 along the columns, all columns at once: same_k holds, per
  // column, whether the cell k rows up equals the one above it.
  struct ColumnRuns {
    Line<W> same0{}, same1{}, same2{}, same3{}, fivePrev{};

    // The score of the runs that row y (cells a) extends downwards.
    VELMAR_INLINE int32_t Step(const Line<W>& a, const Word* above, int32_t y,
                               const Line<W>& valid) {
      same3 = same2;
      same2 = same1;
      same1 = same0;
      for (int i = 0; i < W; ++i) same0.w[i] = ~(a.w[i] ^ above[i]) & valid.w[i];
      if (y < 4) return 0;
      Line<W> five, starts;
      for (int i = 0; i < W; ++i) {
        five.w[i] = same0.w[i] & same1.w[i] & same2.w[i] & same3.w[i];
        starts.w[i] = five.w[i] & ~fivePrev.w[i];
      }
      fivePrev = five;
      return Count(five) + (kRunPenalty - 1) * Count(starts);
    }
  };

  // Rule 1 along one row.
  VELMAR_INLINE int32_t RowRuns(const Line<W>& a) const {
    const Line<W> prev = Up(a, 1);
    Line<W> same;
    for (int i = 0; i < W; ++i) same.w[i] = ~(a.w[i] ^ prev.w[i]) & runValid_.w[i];
    const Line<W> s1 = Up(same, 1), s2 = Up(same, 2), s3 = Up(same, 3);
    Line<W> five;
    for (int i = 0; i < W; ++i) five.w[i] = same.w[i] & s1.w[i] & s2.w[i] & s3.w[i];
    const Line<W> fivePrev = Up(five, 1);
    Line<W> starts;
    for (int i = 0; i < W; ++i) starts.w[i] = five.w[i] & ~fivePrev.w[i];
    return Count(five) + (kRunPenalty - 1) * Count(starts);
  }

  // Rule 2: the one-colour windows whose top row is a, with b below it.
  VELMAR_INLINE int32_t BlockWindows(const Line<W>& a, const Line<W>& b) const {
    const Line<W> a1 = Down(a, 1), b1 = Down(b, 1);
    Line<W> all;
    for (int i = 0; i < W; ++i)
      all.w[i] = ~(a.w[i] ^ b.w[i]) & ~(a.w[i] ^ a1.w[i]) & ~(b.w[i] ^ b1.w[i]) & blockValid_.w[i];
    return Count(all);
  }

  // Rule 3 along one row; most rows hold no 1 0 1 1 1 0 1 at all.
  VELMAR_INLINE int32_t RowFinders(const Line<W>& a) const {
    const Line<W> s1 = Down(a, 1), s2 = Down(a, 2), s3 = Down(a, 3), s4 = Down(a, 4),
                  s5 = Down(a, 5), s6 = Down(a, 6);
    Line<W> pattern;
    Word any = 0;
    for (int i = 0; i < W; ++i) {
      pattern.w[i] =
          a.w[i] & ~s1.w[i] & s2.w[i] & s3.w[i] & s4.w[i] & ~s5.w[i] & s6.w[i] & patternValid_.w[i];
      any |= pattern.w[i];
    }
    if (any == 0) return 0;
    const Line<W> s7 = Down(a, 7), s8 = Down(a, 8), s9 = Down(a, 9), s10 = Down(a, 10);
    const Line<W> b1 = Up(a, 1), b2 = Up(a, 2), b3 = Up(a, 3), b4 = Up(a, 4);
    Line<W> hits;
    for (int i = 0; i < W; ++i) {
      const Word after = ~(s7.w[i] | s8.w[i] | s9.w[i] | s10.w[i]) & afterValid_.w[i];
      const Word before = ~(b1.w[i] | b2.w[i] | b3.w[i] | b4.w[i]) & beforeValid_.w[i];
      hits.w[i] = pattern.w[i] & (after | before);
    }
    return Count(hits);
  }

  // Rule 3 along the columns, the patterns starting on row y (y + 6 < h).
  VELMAR_INLINE int32_t ColumnFinders(int32_t y) const {
    const Word* r0 = Row(y);
    int32_t found = 0;
    for (int i = 0; i < W; ++i) {
      auto r = [&](int32_t k) { return r0[static_cast<ptrdiff_t>(k) * W + i]; };
      const Word pattern = r(0) & ~r(1) & r(2) & r(3) & r(4) & ~r(5) & r(6) & columns_.w[i];
      if (pattern == 0) continue;
      const Word after = y + 10 < h_ ? ~(r(7) | r(8) | r(9) | r(10)) : 0;
      const Word before = y >= 4 ? ~(r(-1) | r(-2) | r(-3) | r(-4)) : 0;
      found += Pop(pattern & (after | before));
    }
    return found;
  }

  static constexpr size_t kInline = 192 * W;
  int32_t w_, h_;
  // Which bits of a row each rule may look at.
  Line<W> columns_, runValid_, blockValid_, patternValid_, afterValid_, beforeValid_;
  Word* bits_;
  Word inline_[kInline];
  std::vector<Word> heap_;
};

// ---------------------------------------------------------------- any width

// The rules cell by cell, for matrices wider than the packed rows take. No
// symbol is that wide (177 modules at most), but the score operations of
// TEncoderStages take any matrix, and the tests score wider ones.
class CellByCell {
 public:
  explicit CellByCell(const TByteMatrix& m) : m_(m) {}

  int32_t Dark(int32_t x, int32_t y) const { return m_.Row(y)[x] == 1 ? 1 : 0; }

  int32_t Runs(bool horizontal) const {
    const int32_t lines = horizontal ? m_.Height() : m_.Width();
    const int32_t length = horizontal ? m_.Width() : m_.Height();
    int32_t score = 0;
    for (int32_t a = 0; a < lines; ++a) {
      int32_t run = 0;
      int32_t prev = -1;
      for (int32_t b = 0; b < length; ++b) {
        const int32_t v = horizontal ? Dark(b, a) : Dark(a, b);
        run = v == prev ? run + 1 : 1;
        prev = v;
        if (run == 5) score += kRunPenalty;
        if (run > 5) score += 1;
      }
    }
    return score;
  }
  int32_t RunsAlongRows() const { return Runs(true); }
  int32_t RunsAlongColumns() const { return Runs(false); }

  int32_t Blocks() const {
    int32_t score = 0;
    for (int32_t y = 0; y + 1 < m_.Height(); ++y)
      for (int32_t x = 0; x + 1 < m_.Width(); ++x) {
        const int32_t v = Dark(x, y);
        if (Dark(x + 1, y) == v && Dark(x, y + 1) == v && Dark(x + 1, y + 1) == v)
          score += kBlockPenalty;
      }
    return score;
  }

  int32_t FinderLikes(bool horizontal) const {
    static constexpr int32_t kPattern[7] = {1, 0, 1, 1, 1, 0, 1};
    const int32_t size = horizontal ? m_.Width() : m_.Height();
    int32_t score = 0;
    for (int32_t y = 0; y < m_.Height(); ++y)
      for (int32_t x = 0; x < m_.Width(); ++x) {
        auto at = [&](int32_t k) { return horizontal ? Dark(x + k, y) : Dark(x, y + k); };
        const int32_t pos = horizontal ? x : y;
        if (pos + 6 >= size) continue;
        bool match = true;
        for (int32_t k = 0; k < 7 && match; ++k) match = at(k) == kPattern[k];
        if (!match) continue;
        const bool after = pos + 10 < size && at(7) == 0 && at(8) == 0 && at(9) == 0 && at(10) == 0;
        const bool before = pos >= 4 && at(-1) == 0 && at(-2) == 0 && at(-3) == 0 && at(-4) == 0;
        if (after || before) score += kFinderPenalty;
      }
    return score;
  }
  int32_t FinderLikesAlongRows() const { return FinderLikes(true); }
  int32_t FinderLikesAlongColumns() const { return FinderLikes(false); }

  int64_t DarkCells() const {
    int64_t dark = 0;
    for (int32_t y = 0; y < m_.Height(); ++y)
      for (int32_t x = 0; x < m_.Width(); ++x) dark += Dark(x, y);
    return dark;
  }

  int32_t Width() const { return m_.Width(); }
  int32_t Height() const { return m_.Height(); }

 private:
  const TByteMatrix& m_;
};

// ---------------------------------------------------------------- entry points

// Rule 4: |dark share - 50 %| / 50 %, rounded, so 0 or 1 (see the weights
// above for why it is not the standard's 10 points per 5 %).
VELMAR_INLINE int32_t DarkBalance(int64_t dark, int64_t total) {
  if (total == 0) return 0;
  const double ratio = static_cast<double>(dark) / static_cast<double>(total);
  // Round half to even, the default floating-point rounding mode.
  return static_cast<int32_t>(std::nearbyint(std::fabs(ratio * 100.0 - 50.0) / 50.0));
}

template <class M>
VELMAR_INLINE int32_t DarkBalance(const M& m) {
  const int64_t total = static_cast<int64_t>(m.Width()) * m.Height();
  if (total == 0) return 0;
  return DarkBalance(m.DarkCells(), total);
}

// All four rules, the packed rows in one pass.
template <int W>
VELMAR_INLINE int32_t SumAll(const Packed<W>& m) {
  int64_t dark = 0;
  const int32_t score = m.AllRules(dark);
  return score + DarkBalance(dark, static_cast<int64_t>(m.Width()) * m.Height());
}

enum Rules : unsigned {
  kRunsRows = 1,
  kRunsColumns = 2,
  kBlocks = 4,
  kFinderRows = 8,
  kFinderColumns = 16,
  kDarkBalance = 32,
  kAll = 63,
};

template <class M>
VELMAR_INLINE int32_t Score(const M& m, unsigned rules) {
  int32_t score = 0;
  if (rules & kRunsRows) score += m.RunsAlongRows();
  if (rules & kRunsColumns) score += m.RunsAlongColumns();
  if (rules & kBlocks) score += m.Blocks();
  if (rules & kFinderRows) score += m.FinderLikesAlongRows();
  if (rules & kFinderColumns) score += m.FinderLikesAlongColumns();
  if (rules & kDarkBalance) score += DarkBalance(m);
  return score;
}

// The sum of the chosen rules.
VELMAR_POPCNT_CLONES int32_t Penalty(const TByteMatrix& matrix, unsigned rules) {
  const int32_t words = (matrix.Width() + 63) / 64;
  if (matrix.Width() > 0 && matrix.Height() > 0) {
    if (rules == kAll) {
      if (words == 1) return SumAll(Packed<1>(matrix));
      if (words == 2) return SumAll(Packed<2>(matrix));
      if (words == 3) return SumAll(Packed<3>(matrix));
    }
    if (words == 1) return Score(Packed<1>(matrix), rules);
    if (words == 2) return Score(Packed<2>(matrix), rules);
    if (words == 3) return Score(Packed<3>(matrix), rules);
  }
  return Score(CellByCell(matrix), rules);
}

// ---------------------------------------------------------------- mask trials

// The trials below take symbols of up to 192 modules a side (version 40 has
// 177).
constexpr int32_t kTrialSide = 192;

// Bit x % 64 of word x / 64 of Rows[m][y % 12] is set where mask m inverts
// the module at (x, y): every mask condition repeats every 12 rows. Worked
// out by the compiler: read-only data, nothing built at run time.
struct MaskRowTable {
  Word Rows[8][12][kTrialSide / 64];
};

constexpr MaskRowTable MakeMaskRows() {
  MaskRowTable t{};
  for (int32_t m = 0; m < 8; ++m)
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < kTrialSide; ++x)
        if (DataMaskBit(m, x, y)) t.Rows[m][y][x / 64] |= Word{1} << (x % 64);
  return t;
}

constexpr MaskRowTable kMaskRows = MakeMaskRows();

// The penalty of every mask's symbol from one placement: the symbol under
// mask m is the unmasked one with m's bits flipped on the data cells and
// m's format word in place of mask 0's; every other module is the same.
// Matrix is left holding the unmasked symbol with mask 0's format word.
template <int W>
VELMAR_POPCNT_CLONES void TrialPenalties(const TBitArray& bits, const TErrorCorrectionLevel& level,
                                         int32_t version, TByteMatrix& matrix,
                                         int32_t (&penalties)[8]) {
  const int32_t n = matrix.Width();
  TMatrixUtil builder;
  builder.ResetMatrix(matrix);
  builder.PlaceFunctionPatterns(version, matrix);
  builder.PlaceFormatInfo(level, 0, matrix);
  builder.PlaceVersionInfo(version, matrix);
  // The cells still empty are the ones data fills, and the masks invert.
  Word data[kTrialSide * W];
  for (int32_t y = 0; y < n; ++y)
    PackRow<TByteMatrix::Empty>(matrix.Row(y), n, data + static_cast<size_t>(y) * W, W);
  builder.PlaceDataBits(bits, -1, matrix);
  Word base[kTrialSide * W];
  for (int32_t y = 0; y < n; ++y) PackRow(matrix.Row(y), n, base + static_cast<size_t>(y) * W, W);

  const int32_t word0 = TMatrixUtil::FormatWord(level, 0);
  Packed<W> trial(n, n);
  for (int32_t mask = 0; mask < 8; ++mask) {
    const Word(&maskRows)[12][kTrialSide / 64] = kMaskRows.Rows[mask];
    for (int32_t y = 0, k = 0; y < n; ++y, k = k == 11 ? 0 : k + 1) {
      const size_t at = static_cast<size_t>(y) * W;
      Word* row = trial.MutableRow(y);
      for (int i = 0; i < W; ++i) row[i] = base[at + i] ^ (maskRows[k][i] & data[at + i]);
    }
    const int32_t change = TMatrixUtil::FormatWord(level, mask) ^ word0;
    for (int32_t i = 0; i < 15; ++i) {
      if (((change >> i) & 1) == 0) continue;
      for (int32_t copy = 0; copy < 2; ++copy) {
        const TMatrixCell c = FormatCell(i, copy, n);
        trial.MutableRow(c.Y)[c.X / 64] ^= Word{1} << (c.X % 64);
      }
    }
    penalties[mask] = SumAll(trial);
  }
}

}  // namespace

int32_t TEncoderStages::ScoreRunsInLines(TByteMatrix& Matrix, bool Horizontal) {
  return Penalty(Matrix, Horizontal ? kRunsRows : kRunsColumns);
}

int32_t TEncoderStages::ScoreRuns(TByteMatrix& Matrix) {
  return Penalty(Matrix, kRunsRows | kRunsColumns);
}

int32_t TEncoderStages::ScoreBlocks(TByteMatrix& Matrix) { return Penalty(Matrix, kBlocks); }

int32_t TEncoderStages::ScoreFinderLikes(TByteMatrix& Matrix) {
  return Penalty(Matrix, kFinderRows | kFinderColumns);
}

int32_t TEncoderStages::ScoreDarkBalance(TByteMatrix& Matrix) {
  return Penalty(Matrix, kDarkBalance);
}

int32_t TEncoderStages::SumMaskPenalty(TByteMatrix& Matrix) { return Penalty(Matrix, kAll); }

void TEncoderStages::MaskPenalties(const TBitArray& Bits, const TErrorCorrectionLevel& ECLevel,
                                   int32_t Version, TByteMatrix& Matrix, int32_t (&Penalties)[8]) {
  const int32_t n = Matrix.Width();
  if (n == Matrix.Height() && n == 17 + 4 * Version && Version >= 1 && n <= kTrialSide) {
    const int32_t words = (n + 63) / 64;
    if (words == 1) return TrialPenalties<1>(Bits, ECLevel, Version, Matrix, Penalties);
    if (words == 2) return TrialPenalties<2>(Bits, ECLevel, Version, Matrix, Penalties);
    return TrialPenalties<3>(Bits, ECLevel, Version, Matrix, Penalties);
  }
  // Any other matrix, which the encoder never makes: each mask's symbol
  // built and scored in full, cell by cell, so that a build of the encoder
  // alone carries no second copy of the packed rules.
  for (int32_t mask = 0; mask < 8; ++mask) {
    TMatrixUtil builder;
    builder.BuildMatrix(Bits, ECLevel, Version, mask, Matrix);
    Penalties[mask] = Score(CellByCell(Matrix), kAll);
  }
}

int32_t TEncoderStages::SelectMaskPattern(const TBitArray& Bits,
                                          const TErrorCorrectionLevel& ECLevel, int32_t Version,
                                          TByteMatrix& Matrix) {
  int32_t penalties[8];
  MaskPenalties(Bits, ECLevel, Version, Matrix, penalties);
  int32_t best = -1;
  int32_t lowest = INT32_MAX;
  for (int32_t mask = 0; mask < 8; ++mask) {
    if (penalties[mask] < lowest) {
      lowest = penalties[mask];
      best = mask;
    }
  }
  return best;
}

}  // namespace velmar
