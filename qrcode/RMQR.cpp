// rMQR (ISO/IEC 23941): tables, padding, blocks, layout and the one mask,
// behind the family's row.
#include "RMQR.h"

#include <iterator>
#include <string>

#include "EncoderStages.h"
#include "FamilyLayout.h"
#include "MatrixUtil.h"

namespace velmar {

namespace {

// One row per size (ISO/IEC 23941, Tables 3, 6 and 8), index 0 a sentinel:
// height and width; all codewords; data codewords and Reed-Solomon blocks
// at levels M and H; count-field widths for numeric, alphanumeric, byte and
// Kanji.
struct TRMQRRow {
  int8_t Height;
  int16_t Width;
  int16_t TotalCodewords;
  int16_t DataCodewords[2];
  int8_t NumBlocks[2];
  int8_t CountBits[4];
};

// clang-format off
constexpr TRMQRRow kSizes[] = {
    { 0,   0,   0, {  0,  0}, {0, 0}, {0, 0, 0, 0}},  // sentinel
    { 7,  43,  13, {  6,  3}, {1, 1}, {4, 3, 3, 2}},  // R7x43
    { 7,  59,  21, { 12,  7}, {1, 1}, {5, 5, 4, 3}},  // R7x59
    { 7,  77,  32, { 20, 10}, {1, 1}, {6, 5, 5, 4}},  // R7x77
    { 7,  99,  44, { 28, 14}, {1, 1}, {7, 6, 5, 5}},  // R7x99
    { 7, 139,  68, { 44, 24}, {1, 2}, {7, 6, 6, 5}},  // R7x139
    { 9,  43,  21, { 12,  7}, {1, 1}, {5, 5, 4, 3}},  // R9x43
    { 9,  59,  33, { 21, 11}, {1, 1}, {6, 5, 5, 4}},  // R9x59
    { 9,  77,  49, { 31, 17}, {1, 2}, {7, 6, 5, 5}},  // R9x77
    { 9,  99,  66, { 42, 22}, {1, 2}, {7, 6, 6, 5}},  // R9x99
    { 9, 139,  99, { 63, 33}, {2, 3}, {8, 7, 6, 6}},  // R9x139
    {11,  27,  15, {  7,  5}, {1, 1}, {4, 4, 3, 2}},  // R11x27
    {11,  43,  31, { 19, 11}, {1, 1}, {6, 5, 5, 4}},  // R11x43
    {11,  59,  47, { 31, 15}, {1, 2}, {7, 6, 5, 5}},  // R11x59
    {11,  77,  67, { 43, 23}, {1, 2}, {7, 6, 6, 5}},  // R11x77
    {11,  99,  89, { 57, 29}, {2, 2}, {8, 7, 6, 6}},  // R11x99
    {11, 139, 132, { 84, 42}, {2, 3}, {8, 7, 7, 6}},  // R11x139
    {13,  27,  21, { 12,  7}, {1, 1}, {5, 5, 4, 3}},  // R13x27
    {13,  43,  41, { 27, 13}, {1, 1}, {6, 6, 5, 5}},  // R13x43
    {13,  59,  60, { 38, 20}, {1, 2}, {7, 6, 6, 5}},  // R13x59
    {13,  77,  85, { 53, 29}, {2, 2}, {7, 7, 6, 6}},  // R13x77
    {13,  99, 113, { 73, 35}, {2, 3}, {8, 7, 7, 6}},  // R13x99
    {13, 139, 166, {106, 54}, {3, 4}, {8, 8, 7, 7}},  // R13x139
    {15,  43,  51, { 33, 15}, {1, 2}, {7, 6, 6, 5}},  // R15x43
    {15,  59,  74, { 48, 26}, {1, 2}, {7, 7, 6, 5}},  // R15x59
    {15,  77, 103, { 67, 31}, {2, 3}, {8, 7, 7, 6}},  // R15x77
    {15,  99, 136, { 88, 48}, {2, 4}, {8, 7, 7, 6}},  // R15x99
    {15, 139, 199, {127, 69}, {3, 5}, {9, 8, 7, 7}},  // R15x139
    {17,  43,  61, { 39, 21}, {1, 2}, {7, 6, 6, 5}},  // R17x43
    {17,  59,  88, { 56, 28}, {2, 2}, {8, 7, 6, 6}},  // R17x59
    {17,  77, 122, { 78, 38}, {2, 3}, {8, 7, 7, 6}},  // R17x77
    {17,  99, 160, {100, 56}, {3, 4}, {8, 8, 7, 6}},  // R17x99
    {17, 139, 232, {152, 76}, {4, 6}, {9, 8, 8, 7}},  // R17x139
};

// Alignment-pattern centre columns by width (ISO/IEC 23941, Table D.1).
struct TAlignmentRow {
  int16_t Width;
  int16_t Columns[4];  // ascending, then 0
};
constexpr TAlignmentRow kAlignment[6] = {
    { 27, { 0,  0,  0,   0}},
    { 43, {21,  0,  0,   0}},
    { 59, {19, 39,  0,   0}},
    { 77, {25, 51,  0,   0}},
    { 99, {23, 49, 75,   0}},
    {139, {27, 55, 83, 111}},
};
// clang-format on

constexpr int32_t kFormatGenerator = 0x1F25;
constexpr int32_t kLeftFormatMask = 0x1FAB2;
constexpr int32_t kRightFormatMask = 0x20A7B;

constexpr uint8_t kFinderPattern[7][7] = {
    {1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 0, 1}, {1, 0, 1, 1, 1, 0, 1},
    {1, 0, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1},
};
constexpr uint8_t kSubPattern[5][5] = {
    {1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1},
};

// Sizes 1 to kSizeCount, row 0 the sentinel.
constexpr int32_t kSizeCount = static_cast<int32_t>(std::size(kSizes)) - 1;

// Every mode indicator has 3 bits; so has the terminator.
constexpr int32_t kModeIndicatorBits = 3;
constexpr int32_t kTerminatorBits = 3;

const TRMQRRow* Row(int32_t Version) {
  if (Version < 1 || Version > kSizeCount) return nullptr;
  return &kSizes[Version];
}

// M 0, H 1; -1 for the other levels.
int32_t LevelIndex(const TErrorCorrectionLevel& Level) {
  if (Level.Bits() == TErrorCorrectionLevel::M().Bits()) return 0;
  if (Level.Bits() == TErrorCorrectionLevel::H().Bits()) return 1;
  return -1;
}

int32_t Height(int32_t Version) {
  const TRMQRRow* row = Row(Version);
  return row ? row->Height : 0;
}

int32_t Width(int32_t Version) {
  const TRMQRRow* row = Row(Version);
  return row ? row->Width : 0;
}

std::string Name(int32_t Version) {
  if (!Row(Version)) return "";
  // Appended piece by piece: "R" + std::to_string(...) trips GCC 12's
  // -Wrestrict (a false alarm in its string insert).
  std::string name(1, 'R');
  name += std::to_string(Height(Version));
  name += 'x';
  name += std::to_string(Width(Version));
  return name;
}

int32_t VersionForSize(int32_t Height, int32_t Width) {
  for (int32_t v = 1; v <= kSizeCount; ++v)
    if (kSizes[v].Height == Height && kSizes[v].Width == Width) return v;
  return 0;
}

bool HasLevel(int32_t Version, const TErrorCorrectionLevel& Level) {
  return Row(Version) && LevelIndex(Level) >= 0;
}

int32_t TotalCodewords(int32_t Version) {
  const TRMQRRow* row = Row(Version);
  return row ? row->TotalCodewords : 0;
}

int32_t DataCodewords(int32_t Version, const TErrorCorrectionLevel& Level) {
  return HasLevel(Version, Level) ? kSizes[Version].DataCodewords[LevelIndex(Level)] : 0;
}

int32_t ECCodewords(int32_t Version, const TErrorCorrectionLevel& Level) {
  return HasLevel(Version, Level) ? TotalCodewords(Version) - DataCodewords(Version, Level) : 0;
}

// As in QR, every block has the same number of error-correction codewords,
// and the last DataCodewords % NumBlocks blocks one data codeword more.
int32_t NumBlocks(int32_t Version, const TErrorCorrectionLevel& Level) {
  return HasLevel(Version, Level) ? kSizes[Version].NumBlocks[LevelIndex(Level)] : 0;
}

int32_t DataBits(int32_t Version, const TErrorCorrectionLevel& Level) {
  return 8 * DataCodewords(Version, Level);
}

// Numeric 1, alphanumeric 2, byte 3, Kanji 4, FNC1 in first position 5,
// in second position 6, ECI 7 (the terminator is 0); -1 for a mode the
// family lacks (structured append).
int32_t ModeIndicator(TMode Mode) {
  switch (Mode) {
    case qmNumeric:
      return 1;
    case qmAlphanumeric:
      return 2;
    case qmByte:
      return 3;
    case qmKanji:
      return 4;
    case qmFNC1FirstPosition:
      return 5;
    case qmFNC1SecondPosition:
      return 6;
    case qmECI:
      return 7;
    default:
      return -1;
  }
}

int32_t CharCountBits(int32_t Version, TMode Mode) {
  const TRMQRRow* row = Row(Version);
  if (!row) return 0;
  switch (Mode) {
    case qmNumeric:
      return row->CountBits[0];
    case qmAlphanumeric:
      return row->CountBits[1];
    case qmByte:
      return row->CountBits[2];
    case qmKanji:
      return row->CountBits[3];
    default:
      return 0;
  }
}

int32_t FormatWord(int32_t Version, const TErrorCorrectionLevel& Level, bool Left) {
  if (!HasLevel(Version, Level)) return -1;
  const int32_t data = LevelIndex(Level) << 5 | (Version - 1);
  const int32_t word = data << 12 | TMatrixUtil::BchRemainder(data, kFormatGenerator);
  return word ^ (Left ? kLeftFormatMask : kRightFormatMask);
}

bool PadToCapacity(TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level) {
  const int32_t capacity = DataBits(Version, Level);
  return capacity > 0 && PadBitStream(Bits, capacity, kTerminatorBits);
}

bool FinalBits(const TBitArray& Padded, int32_t Version, const TErrorCorrectionLevel& Level,
               TBitArray& Result) {
  const int32_t capacity = DataBits(Version, Level);
  if (capacity == 0 || Padded.GetSize() != capacity) return false;
  // Equal error-correction codewords per block, the longer blocks last: the
  // structure QR's interleaving already handles.
  TEncoderStages stages;
  TBitArray interleaved;
  stages.InterleaveBlocks(Padded, TotalCodewords(Version), DataCodewords(Version, Level),
                          NumBlocks(Version, Level), interleaved);
  if (stages.EncoderError()) return false;
  Result = std::move(interleaved);
  return true;
}

const int16_t* AlignmentColumns(int32_t Width) {
  for (const TAlignmentRow& row : kAlignment)
    if (row.Width == Width) return row.Columns;
  return nullptr;
}

void PlaceFunctionPatterns(TByteMatrix& Matrix) {
  const int32_t w = Matrix.Width();
  const int32_t h = Matrix.Height();
  // Later patterns overwrite earlier ones where they meet, in this order.
  for (int32_t x = 0; x < w; ++x) {
    Matrix.SetBoolean(x, 0, x % 2 == 0);
    Matrix.SetBoolean(x, h - 1, x % 2 == 0);
  }
  for (int32_t y = 0; y < h; ++y) {
    Matrix.SetBoolean(0, y, y % 2 == 0);
    Matrix.SetBoolean(w - 1, y, y % 2 == 0);
  }
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) Matrix.SetInteger(x, y, kFinderPattern[y][x]);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) Matrix.SetInteger(w - 5 + x, h - 5 + y, kSubPattern[y][x]);
  // Corner finder patterns: with the edge timing, an L of three dark cells
  // around one light cell.
  Matrix.SetInteger(0, h - 2, 1);
  Matrix.SetInteger(1, h - 2, 0);
  Matrix.SetInteger(1, h - 1, 1);
  Matrix.SetInteger(w - 2, 0, 1);
  Matrix.SetInteger(w - 2, 1, 0);
  Matrix.SetInteger(w - 1, 1, 1);
  // Separator: right of the finder, and below it where the symbol is
  // taller than the finder (at height 9 this row takes over the bottom-left
  // corner pattern's top cells).
  for (int32_t y = 0; y < 7; ++y) Matrix.SetInteger(7, y, 0);
  if (h > 7)
    for (int32_t x = 0; x < 8; ++x) Matrix.SetInteger(x, 7, 0);
  // Alignment patterns: 3 x 3 rings at the top and bottom edges, joined by
  // a vertical timing pattern.
  if (const int16_t* columns = AlignmentColumns(w)) {
    for (int32_t i = 0; i < 4 && columns[i] > 0; ++i) {
      const int32_t c = columns[i];
      for (int32_t y = 0; y < h; ++y) Matrix.SetBoolean(c, y, y % 2 == 0);
      for (const int32_t y : {1, 2, h - 3, h - 2}) {
        Matrix.SetInteger(c - 1, y, 1);
        Matrix.SetInteger(c + 1, y, 1);
      }
    }
  }
  // Format areas, reserved.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      Matrix.SetInteger(8 + x, 1 + y, 0);
      Matrix.SetInteger(w - 8 + x, h - 6 + y, 0);
    }
  for (int32_t i = 0; i < 3; ++i) {
    Matrix.SetInteger(11, 1 + i, 0);
    Matrix.SetInteger(w - 5 + i, h - 6, 0);
  }
}

void PlaceFormatInfo(int32_t LeftWord, int32_t RightWord, TByteMatrix& Matrix) {
  const int32_t w = Matrix.Width();
  const int32_t h = Matrix.Height();
  for (int32_t i = 0; i < 15; ++i) {
    Matrix.SetBoolean(8 + i / 5, 1 + i % 5, ((LeftWord >> i) & 1) != 0);
    Matrix.SetBoolean(w - 8 + i / 5, h - 6 + i % 5, ((RightWord >> i) & 1) != 0);
  }
  for (int32_t i = 0; i < 3; ++i) {
    Matrix.SetBoolean(11, 1 + i, ((LeftWord >> (15 + i)) & 1) != 0);
    Matrix.SetBoolean(w - 5 + i, h - 6, ((RightWord >> (15 + i)) & 1) != 0);
  }
}

bool MaskBit(int32_t X, int32_t Y) { return (Y / 2 + X / 3) % 2 == 0; }

void PlaceDataBits(const TBitArray& Bits, TByteMatrix& Matrix) {
  PlaceZigzag(Bits, Matrix.Width() - 2, MaskBit, Matrix);
}

// The whole symbol; MaskPattern 0 and -1 both mean the one mask.
int32_t BuildSymbol(const TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level,
                    int32_t MaskPattern, TByteMatrix& Matrix) {
  if (!HasLevel(Version, Level) || (MaskPattern != 0 && MaskPattern != -1)) return -1;
  TBitArray padded(Bits);
  TBitArray stream;
  if (!PadToCapacity(padded, Version, Level) || !FinalBits(padded, Version, Level, stream))
    return -1;
  TByteMatrix matrix(Width(Version), Height(Version));
  matrix.Clear(TByteMatrix::Empty);
  PlaceFunctionPatterns(matrix);
  PlaceDataBits(stream, matrix);
  PlaceFormatInfo(FormatWord(Version, Level, true), FormatWord(Version, Level, false), matrix);
  Matrix.Assign(matrix);
  return 0;
}

}  // namespace

int32_t RMQRVersionForSize(int32_t Height, int32_t Width) { return VersionForSize(Height, Width); }

int32_t RMQRFormatWord(int32_t Version, const TErrorCorrectionLevel& Level, bool Left) {
  return FormatWord(Version, Level, Left);
}

extern const TFamilyDescription kRMQRFamily;
constexpr TFamilyDescription kRMQRFamily = {
    "rmqr",
    "rMQR",
    "an rMQR symbol",
    "an rMQR size",
    "",
    "size ",
    "R",
    "an rMQR height",
    kSizeCount,
    // One data mask, always applied.
    1,
    2,
    true,
    true,
    false,
    Width,
    Height,
    Name,
    HasLevel,
    [](int32_t) { return false; },
    [](int32_t Version, int32_t MatrixWidth, int32_t MatrixHeight) {
      return MatrixWidth == Width(Version) && MatrixHeight == Height(Version);
    },
    DataBits,
    [](int32_t) { return kModeIndicatorBits; },
    [](int32_t, TMode Mode) { return ModeIndicator(Mode); },
    CharCountBits,
    // Each size its own class.
    [](int32_t Version) { return Version; },
    [](int32_t Class) { return Class; },
    BuildSymbol,
    TotalCodewords,
    ECCodewords,
    NumBlocks,
};

}  // namespace velmar
