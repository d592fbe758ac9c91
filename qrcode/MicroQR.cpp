// Micro QR Code M1 to M4 (ISO/IEC 18004): tables, padding, error
// correction, layout, the four masks and their evaluation, behind the
// family's row.
#include "MicroQR.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>

#include "EncoderStages.h"
#include "FamilyLayout.h"
#include "GaloisField.h"
#include "MatrixUtil.h"
#include "ReedSolomon.h"

namespace velmar {

namespace {

// One row per size (ISO/IEC 18004, Tables 1, 3, 7 and 9), index 0 a
// sentinel: side; all codewords; error-correction codewords at levels L, M,
// Q (0 where the size lacks the level); count-field widths for numeric,
// alphanumeric, byte and Kanji (0 where the size lacks the mode); whether
// the final data codeword has 4 bits; the symbol number of level L.
struct TMicroRow {
  int8_t Side;
  int8_t TotalCodewords;
  int8_t ECCodewords[3];
  int8_t CountBits[4];
  bool HalfFinal;
  int8_t FirstSymbolNumber;
};

// clang-format off
constexpr TMicroRow kSizes[] = {
    { 0,  0, {0,  0,  0}, {0, 0, 0, 0}, false, -1},  // sentinel
    {11,  5, {2,  0,  0}, {3, 0, 0, 0}, true,   0},  // M1 (error detection only)
    {13, 10, {5,  6,  0}, {4, 3, 0, 0}, false,  1},  // M2
    {15, 17, {6,  8,  0}, {5, 4, 4, 3}, true,   3},  // M3
    {17, 24, {8, 10, 14}, {6, 5, 5, 4}, false,  5},  // M4
};
// clang-format on

constexpr int32_t kFormatGenerator = 0x537;
constexpr int32_t kFormatMask = 0x4445;

constexpr uint8_t kFinderPattern[7][7] = {
    {1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 0, 1}, {1, 0, 1, 1, 1, 0, 1},
    {1, 0, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1},
};

// Sizes 1 to kSizeCount, row 0 the sentinel.
constexpr int32_t kSizeCount = static_cast<int32_t>(std::size(kSizes)) - 1;

const TMicroRow* Row(int32_t Version) {
  if (Version < 1 || Version > kSizeCount) return nullptr;
  return &kSizes[Version];
}

// Column of the level in a row: L 0, M 1, Q 2; -1 for H or bits that name
// no level.
int32_t LevelIndex(const TErrorCorrectionLevel& Level) {
  if (Level.Bits() < 0 || Level.Bits() > 3) return -1;
  const int32_t ordinal = Level.Ordinal();
  return ordinal <= 2 ? ordinal : -1;
}

// Column of the mode: numeric 0, alphanumeric 1, byte 2, Kanji 3; -1.
int32_t ModeIndex(TMode Mode) {
  switch (Mode) {
    case qmNumeric:
      return 0;
    case qmAlphanumeric:
      return 1;
    case qmByte:
      return 2;
    case qmKanji:
      return 3;
    default:
      return -1;
  }
}

int32_t Side(int32_t Version) {
  const TMicroRow* row = Row(Version);
  return row ? row->Side : 0;
}

const char* Name(int32_t Version) {
  static constexpr const char* kNames[kSizeCount + 1] = {"", "M1", "M2", "M3", "M4"};
  return Row(Version) ? kNames[Version] : "";
}

int32_t TotalCodewords(int32_t Version) {
  const TMicroRow* row = Row(Version);
  return row ? row->TotalCodewords : 0;
}

int32_t ECCodewords(int32_t Version, const TErrorCorrectionLevel& Level) {
  const TMicroRow* row = Row(Version);
  const int32_t level = LevelIndex(Level);
  return row && level >= 0 ? row->ECCodewords[level] : 0;
}

bool HasLevel(int32_t Version, const TErrorCorrectionLevel& Level) {
  return ECCodewords(Version, Level) > 0;
}

int32_t DataCodewords(int32_t Version, const TErrorCorrectionLevel& Level) {
  const int32_t ec = ECCodewords(Version, Level);
  return ec > 0 ? TotalCodewords(Version) - ec : 0;
}

int32_t DataBits(int32_t Version, const TErrorCorrectionLevel& Level) {
  const int32_t data = DataCodewords(Version, Level);
  if (data == 0) return 0;
  return 8 * data - (kSizes[Version].HalfFinal ? 4 : 0);
}

// Width of the mode indicator: 0, 1, 2, 3 bits for M1 to M4.
int32_t ModeIndicatorBits(int32_t Version) { return Row(Version) ? Version - 1 : 0; }

// Width of the count field; 0 for a mode the size does not carry (M1
// numeric only, M2 numeric and alphanumeric, M3 and M4 also byte and Kanji).
int32_t CharCountBits(int32_t Version, TMode Mode) {
  const TMicroRow* row = Row(Version);
  const int32_t mode = ModeIndex(Mode);
  return row && mode >= 0 ? row->CountBits[mode] : 0;
}

// Numeric 0, alphanumeric 1, byte 2, Kanji 3; -1 for a mode the size lacks.
int32_t ModeIndicator(int32_t Version, TMode Mode) {
  return CharCountBits(Version, Mode) > 0 ? ModeIndex(Mode) : -1;
}

// The terminator: 3, 5, 7, 9 zero bits, a numeric segment of no characters.
int32_t TerminatorBits(int32_t Version) { return Row(Version) ? 2 * Version + 1 : 0; }

int32_t SymbolNumber(int32_t Version, const TErrorCorrectionLevel& Level) {
  if (!HasLevel(Version, Level)) return -1;
  return kSizes[Version].FirstSymbolNumber + LevelIndex(Level);
}

int32_t FormatWord(int32_t Version, const TErrorCorrectionLevel& Level, int32_t MaskPattern) {
  const int32_t number = SymbolNumber(Version, Level);
  if (number < 0 || MaskPattern < 0 || MaskPattern >= kMicroQRFamily.MaskCount) return -1;
  const int32_t data = number << 2 | MaskPattern;
  return (data << 10 | TMatrixUtil::BchRemainder(data, kFormatGenerator)) ^ kFormatMask;
}

bool PadToCapacity(TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level) {
  const int32_t capacity = DataBits(Version, Level);
  return capacity > 0 && PadBitStream(Bits, capacity, TerminatorBits(Version));
}

// The mask conditions as rows of bits, bit X of row Y set where the mask
// inverts the module at column X (every size fits in 17 x 17); worked out
// by the compiler.
struct TMaskRows {
  uint32_t Rows[4][17];
};

constexpr bool MaskBit(int32_t MaskPattern, int32_t X, int32_t Y) {
  switch (MaskPattern) {
    case 0:
      return Y % 2 == 0;
    case 1:
      return (Y / 2 + X / 3) % 2 == 0;
    case 2:
      return (X * Y % 2 + X * Y % 3) % 2 == 0;
    case 3:
      return ((X + Y) % 2 + X * Y % 3) % 2 == 0;
    default:
      return false;
  }
}

constexpr TMaskRows MakeMaskRows() {
  TMaskRows t{};
  for (int32_t m = 0; m < 4; ++m)
    for (int32_t y = 0; y < 17; ++y)
      for (int32_t x = 0; x < 17; ++x)
        if (MaskBit(m, x, y)) t.Rows[m][y] |= 1U << x;
  return t;
}

constexpr TMaskRows kMaskRows = MakeMaskRows();

// The function patterns take the top-left 9 x 9 (finder, separator and the
// format cells) and the timing row and column; every other cell holds data.
constexpr bool IsDataCell(int32_t X, int32_t Y) { return X != 0 && Y != 0 && (X > 8 || Y > 8); }

// A size's cells before its data, row after row: the function patterns,
// the format cells light until the mask is known, data cells empty.
struct TLayout {
  uint8_t Cells[17 * 17];
};

constexpr TLayout MakeLayout(int32_t N) {
  TLayout t{};
  for (int32_t y = 0; y < N; ++y) {
    for (int32_t x = 0; x < N; ++x) {
      uint8_t& cell = t.Cells[y * N + x];
      if (x < 7 && y < 7)
        cell = kFinderPattern[y][x];
      else if (y == 0 || x == 0)
        cell = (x + y) % 2 == 0 ? 1 : 0;  // timing, dark on even cells
      else
        cell = IsDataCell(x, y) ? TByteMatrix::Empty : 0;
    }
  }
  return t;
}

constexpr TLayout kLayouts[kSizeCount] = {MakeLayout(11), MakeLayout(13), MakeLayout(15),
                                          MakeLayout(17)};

// The data cells of a size in the order the bits fill them (offsets in the
// row-major matrix): the two-column zig-zag from the right edge, the first
// pair upwards, the next downwards, the right cell first (PlaceZigzag's
// order).
struct TPlacement {
  uint16_t Cells[192];
  int32_t Count;
};

constexpr TPlacement MakePlacement(int32_t N) {
  TPlacement t{};
  bool upward = true;
  for (int32_t right = N - 1; right >= 1; right -= 2, upward = !upward)
    for (int32_t step = 0; step < N; ++step)
      for (int32_t x = right; x >= right - 1; --x) {
        const int32_t y = upward ? N - 1 - step : step;
        if (IsDataCell(x, y)) t.Cells[t.Count++] = static_cast<uint16_t>(y * N + x);
      }
  return t;
}

constexpr TPlacement kPlacements[kSizeCount] = {MakePlacement(11), MakePlacement(13),
                                                MakePlacement(15), MakePlacement(17)};

void PlaceFormatInfo(int32_t Word, TByteMatrix& Matrix) {
  // Bits 0-7 down column 8 from row 1, bits 8-14 leftwards along row 8.
  for (int32_t i = 0; i < 15; ++i) {
    const bool dark = ((Word >> i) & 1) != 0;
    if (i < 8)
      Matrix.SetBoolean(8, 1 + i, dark);
    else
      Matrix.SetBoolean(15 - i, 8, dark);
  }
}

// The symbol's codewords, most significant bit first: the padded data
// (its 4-bit final codeword in the high nibble), then error correction.
// DataBitCount is where the data bits end, Count the codewords; false when
// Padded is not exactly the capacity.
struct TMicroCodewords {
  uint8_t Bytes[24] = {};
  int32_t Count = 0;
  int32_t DataBitCount = 0;
  int32_t DataCount = 0;
};

bool Codewords(const TBitArray& Padded, int32_t Version, const TErrorCorrectionLevel& Level,
               TMicroCodewords& Result) {
  const int32_t capacity = DataBits(Version, Level);
  if (capacity == 0 || Padded.GetSize() != capacity) return false;
  // Reading past the last bit gives zeros: the 4-bit codeword lands in the
  // high nibble, as ISO/IEC 18004 has the error correction see it.
  const int32_t data = DataCodewords(Version, Level);
  const int32_t ec = ECCodewords(Version, Level);
  const uint32_t* words = Padded.WordData();
  for (int32_t i = 0; i < data; ++i) {
    // The stream's bits lie first bit lowest in its words: reverse each byte.
    uint32_t b = (words[i >> 2] >> (8 * (i & 3))) & 0xFFU;
    b = (b & 0xF0U) >> 4 | (b & 0x0FU) << 4;
    b = (b & 0xCCU) >> 2 | (b & 0x33U) << 2;
    b = (b & 0xAAU) >> 1 | (b & 0x55U) << 1;
    Result.Bytes[i] = static_cast<uint8_t>(b);
  }
  if (capacity % 8 != 0) Result.Bytes[data - 1] &= 0xF0;
  // The symbol's own field and encoder (the field owns the generator).
  TGenericGF field(kQRFieldPrimitive, 256, 0);
  TReedSolomonEncoder encoder(&field);
  encoder.EncodeBytes(Result.Bytes, data, ec, Result.Bytes + data);
  Result.DataBitCount = capacity;
  Result.DataCount = data;
  Result.Count = data + ec;
  return true;
}

// The codeword bits, unmasked, into the data cells in their order; a cell
// past the last bit gets 0.
void PlaceDataBits(const TMicroCodewords& Codewords, int32_t Version, TByteMatrix& Matrix) {
  const TPlacement& placement = kPlacements[Version - 1];
  uint8_t* cells = Matrix.Row(0);
  const auto bit = [&Codewords](int32_t i) {
    return static_cast<uint8_t>((Codewords.Bytes[i >> 3] >> (7 - (i & 7))) & 1U);
  };
  const int32_t data = std::min(Codewords.DataBitCount, placement.Count);
  int32_t i = 0;
  for (; i < data; ++i) cells[placement.Cells[i]] = bit(i);
  // The error-correction codewords follow the data bits (after a 4-bit
  // final codeword, in the middle of a byte of the matrix's stream).
  const int32_t shift = 8 * Codewords.DataCount - Codewords.DataBitCount;
  const int32_t end = std::min(8 * Codewords.Count - shift, placement.Count);
  for (; i < end; ++i) cells[placement.Cells[i]] = bit(i + shift);
  for (; i < placement.Count; ++i) cells[placement.Cells[i]] = 0;
}

// The mask of the highest score: 16 * the smaller of the dark counts on the
// right and bottom edges (their first cell left out) + the larger; the
// lowest of equals. Every cell counted holds data, so the unmasked matrix
// with the mask's bits flipped is the masked symbol there.
int32_t ChooseMask(const TByteMatrix& Unmasked, int32_t N) {
  uint32_t bottom = 0;
  uint32_t right = 0;
  const uint8_t* last = Unmasked.Row(N - 1);
  for (int32_t i = 1; i < N; ++i) {
    bottom |= static_cast<uint32_t>(last[i] & 1U) << i;
    right |= static_cast<uint32_t>(Unmasked.Row(i)[N - 1] & 1U) << i;
  }
  const uint32_t edge = ((1U << N) - 1U) & ~1U;
  int32_t best = -1;
  int32_t chosen = 0;
  for (int32_t mask = 0; mask < kMicroQRFamily.MaskCount; ++mask) {
    uint32_t column = 0;
    for (int32_t i = 1; i < N; ++i) column |= ((kMaskRows.Rows[mask][i] >> (N - 1)) & 1U) << i;
    const int32_t r = std::popcount((right ^ column) & edge);
    const int32_t b = std::popcount((bottom ^ kMaskRows.Rows[mask][N - 1]) & edge);
    const int32_t score = r <= b ? r * 16 + b : b * 16 + r;
    if (score > best) {
      best = score;
      chosen = mask;
    }
  }
  return chosen;
}

// The whole symbol; the mask of the highest score (ChooseMask) when
// MaskPattern is -1. The bits are placed once unmasked and the mask applied
// to the data cells, which is the symbol placing them under the mask gives.
int32_t BuildSymbol(const TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level,
                    int32_t MaskPattern, TByteMatrix& Matrix) {
  if (!HasLevel(Version, Level) || MaskPattern < -1 || MaskPattern >= kMicroQRFamily.MaskCount)
    return -1;
  TBitArray padded(Bits);
  TMicroCodewords codewords;
  if (!PadToCapacity(padded, Version, Level) || !Codewords(padded, Version, Level, codewords))
    return -1;

  const int32_t n = Side(Version);
  if (Matrix.Width() != n || Matrix.Height() != n) Matrix = TByteMatrix(n, n);
  std::copy_n(kLayouts[Version - 1].Cells, n * n, Matrix.Row(0));
  PlaceDataBits(codewords, Version, Matrix);
  const int32_t chosen = MaskPattern >= 0 ? MaskPattern : ChooseMask(Matrix, n);
  for (int32_t y = 1; y < n; ++y) {
    const uint32_t flips = kMaskRows.Rows[chosen][y];
    uint8_t* row = Matrix.Row(y);
    for (int32_t x = y > 8 ? 1 : 9; x < n; ++x) row[x] ^= static_cast<uint8_t>((flips >> x) & 1U);
  }
  PlaceFormatInfo(FormatWord(Version, Level, chosen), Matrix);
  return chosen;
}

}  // namespace

int32_t MicroQRSymbolNumber(int32_t Version, const TErrorCorrectionLevel& Level) {
  return SymbolNumber(Version, Level);
}

int32_t MicroQRFormatWord(int32_t Version, const TErrorCorrectionLevel& Level,
                          int32_t MaskPattern) {
  return FormatWord(Version, Level, MaskPattern);
}

bool MicroQRPadToCapacity(TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level) {
  return PadToCapacity(Bits, Version, Level);
}

extern const TFamilyDescription kMicroQRFamily;
constexpr TFamilyDescription kMicroQRFamily = {
    "micro",
    "Micro QR",
    "a Micro QR Code symbol",
    "a Micro QR size",
    "",
    "size ",
    nullptr,
    nullptr,
    kSizeCount,
    4,
    // The quiet zone, half of QR's.
    2,
    false,
    false,
    false,
    Side,
    Side,
    [](int32_t Version) { return std::string(Name(Version)); },
    HasLevel,
    // M1 detects errors and corrects none.
    [](int32_t Version) { return Version == 1; },
    [](int32_t Version, int32_t MatrixWidth, int32_t MatrixHeight) {
      return MatrixWidth == Side(Version) && MatrixHeight == Side(Version);
    },
    DataBits,
    ModeIndicatorBits,
    ModeIndicator,
    CharCountBits,
    // Each size its own class.
    [](int32_t Version) { return Version; },
    [](int32_t Class) { return Class; },
    BuildSymbol,
    TotalCodewords,
    ECCodewords,
    [](int32_t, const TErrorCorrectionLevel&) { return 1; },
};

}  // namespace velmar
