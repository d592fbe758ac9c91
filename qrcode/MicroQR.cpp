// Micro QR Code M1 to M4 (ISO/IEC 18004): tables, padding, error
// correction, layout, the four masks and their evaluation, behind the
// family's row.
#include "MicroQR.h"

#include <iterator>
#include <string>

#include "EncoderStages.h"
#include "FamilyLayout.h"
#include "MatrixUtil.h"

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

// The data codewords of a padded stream, the 4-bit final one in the high
// nibble, then the error-correction codewords; empty when Padded is not
// exactly the capacity.
TByteArray Codewords(const TBitArray& Padded, int32_t Version, const TErrorCorrectionLevel& Level) {
  const int32_t capacity = DataBits(Version, Level);
  if (capacity == 0 || Padded.GetSize() != capacity) return {};
  // Reading past the last bit gives zeros: the 4-bit codeword lands in the
  // high nibble, as ISO/IEC 18004 has the error correction see it.
  TByteArray codewords(static_cast<size_t>(DataCodewords(Version, Level)));
  Padded.ToBytes(0, codewords, 0, static_cast<int32_t>(codewords.size()));
  TEncoderStages stages;
  const TByteArray ec = stages.ComputeECBytes(codewords, ECCodewords(Version, Level));
  codewords.insert(codewords.end(), ec.begin(), ec.end());
  return codewords;
}

// The bits the matrix carries: the padded data bits (the 4-bit codeword as
// 4 bits), then the error-correction codewords.
bool FinalBits(const TBitArray& Padded, int32_t Version, const TErrorCorrectionLevel& Level,
               TBitArray& Result) {
  const TByteArray codewords = Codewords(Padded, Version, Level);
  if (codewords.empty()) return false;
  Result = Padded;
  for (size_t i = static_cast<size_t>(DataCodewords(Version, Level)); i < codewords.size(); ++i)
    Result.AppendBits(codewords[i], 8);
  return true;
}

void PlaceFunctionPatterns(TByteMatrix& Matrix) {
  const int32_t n = Matrix.Width();
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) Matrix.SetInteger(x, y, kFinderPattern[y][x]);
  for (int32_t i = 0; i < 8; ++i) {
    Matrix.SetInteger(i, 7, 0);
    Matrix.SetInteger(7, i, 0);
  }
  // Timing along the top row and the left column, dark on even cells.
  for (int32_t i = 8; i < n; ++i) {
    Matrix.SetBoolean(i, 0, i % 2 == 0);
    Matrix.SetBoolean(0, i, i % 2 == 0);
  }
  // Format cells, reserved until the mask is known.
  for (int32_t i = 1; i <= 8; ++i) {
    Matrix.SetInteger(i, 8, 0);
    Matrix.SetInteger(8, i, 0);
  }
}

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

bool MaskBit(int32_t MaskPattern, int32_t X, int32_t Y) {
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

void PlaceDataBits(const TBitArray& Bits, int32_t MaskPattern, TByteMatrix& Matrix) {
  PlaceZigzag(
      Bits, Matrix.Width() - 1,
      [MaskPattern](int32_t x, int32_t y) { return MaskBit(MaskPattern, x, y); }, Matrix);
}

// The whole symbol; the mask of the highest score (16 * the smaller of the
// dark counts on the right and bottom edges + the larger), the lowest of
// equals, when MaskPattern is -1.
int32_t BuildSymbol(const TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level,
                    int32_t MaskPattern, TByteMatrix& Matrix) {
  if (!HasLevel(Version, Level) || MaskPattern < -1 || MaskPattern >= kMicroQRFamily.MaskCount)
    return -1;
  TBitArray padded(Bits);
  TBitArray stream;
  if (!PadToCapacity(padded, Version, Level) || !FinalBits(padded, Version, Level, stream))
    return -1;

  const int32_t n = Side(Version);
  TByteMatrix base(n, n);
  base.Clear(TByteMatrix::Empty);
  PlaceFunctionPatterns(base);

  int32_t chosen = MaskPattern;
  if (chosen >= 0) {
    Matrix.Assign(base);
    PlaceDataBits(stream, chosen, Matrix);
    PlaceFormatInfo(FormatWord(Version, Level, chosen), Matrix);
    return chosen;
  }
  // The evaluation reads only the right and bottom edges, and every cell
  // there holds data: place the bits once unmasked, then score each mask
  // on the edges alone (the score MaskScore gives the masked symbol).
  TByteMatrix& unmasked = Matrix;
  unmasked.Assign(base);
  PlaceZigzag(
      stream, n - 1, [](int32_t, int32_t) { return false; }, unmasked);
  int32_t best = -1;
  for (int32_t mask = 0; mask < kMicroQRFamily.MaskCount; ++mask) {
    int32_t right = 0, bottom = 0;
    for (int32_t i = 1; i < n; ++i) {
      right += (unmasked.Get(n - 1, i) == 1) != MaskBit(mask, n - 1, i) ? 1 : 0;
      bottom += (unmasked.Get(i, n - 1) == 1) != MaskBit(mask, i, n - 1) ? 1 : 0;
    }
    const int32_t score = right <= bottom ? right * 16 + bottom : bottom * 16 + right;
    if (score > best) {
      best = score;
      chosen = mask;
    }
  }
  // The chosen mask applied to the data cells of the unmasked placement
  // (the cells the function patterns left empty) is the symbol that placing
  // the bits under that mask gives.
  for (int32_t y = 0; y < n; ++y) {
    const uint8_t* function = base.Row(y);
    uint8_t* row = Matrix.Row(y);
    for (int32_t x = 0; x < n; ++x)
      if (function[x] == TByteMatrix::Empty && row[x] != TByteMatrix::Empty &&
          MaskBit(chosen, x, y))
        row[x] ^= 1;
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
