// Micro QR Code (ISO/IEC 18004, sizes M1 to M4): the tables of each size and
// the whole symbol from a data bit stream. The caller writes the segments
// with this family's mode indicators and count widths, chooses the size by
// DataBits, and hands the stream to BuildSymbol, which pads it, adds error
// correction and lays out and masks the matrix. Internal to the library.
#pragma once

#include <cstdint>

#include "BitArray.h"
#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace velmar {

// The sizes are numbered 1 to 4 for M1 to M4. Every query answers 0 (false
// for the yes/no ones, -1 where 0 is a real answer) for a size outside 1..4,
// a level the size lacks or a mode it does not carry.
//
// Levels: M2 and M3 have L and M, M4 has L, M and Q. M1 has error
// detection only; it is asked for with level L, the one level it answers to.
class TMicroQR {
 public:
  static constexpr int32_t kSizeCount = 4;
  static constexpr int32_t kMaskCount = 4;
  // Quiet zone around the symbol, in modules (half of QR's).
  static constexpr int32_t kQuietZone = 2;

  // Modules on a side: 11, 13, 15, 17.
  static int32_t Side(int32_t Version);
  // "M1" to "M4"; "" outside 1..4.
  static const char* Name(int32_t Version);
  static bool HasLevel(int32_t Version, const TErrorCorrectionLevel& Level);

  // All codewords of the size: 5, 10, 17, 24. M1's and M3's final data
  // codeword has 4 bits and counts as one.
  static int32_t TotalCodewords(int32_t Version);
  // Error-correction codewords at the level (M1: 2, for detection).
  static int32_t ECCodewords(int32_t Version, const TErrorCorrectionLevel& Level);
  // Data codewords at the level, the 4-bit one included.
  static int32_t DataCodewords(int32_t Version, const TErrorCorrectionLevel& Level);
  // Data capacity in bits, segments and terminator together: M1 20;
  // M2 40, 32; M3 84, 68; M4 128, 112, 80 (levels L, M, Q).
  static int32_t DataBits(int32_t Version, const TErrorCorrectionLevel& Level);

  // The modes a size carries: M1 numeric; M2 numeric and alphanumeric;
  // M3 and M4 numeric, alphanumeric, byte and Kanji. No size carries ECI,
  // FNC1 or structured append.
  static bool AllowsMode(int32_t Version, TMode Mode);
  // Width of the mode indicator: 0, 1, 2, 3 bits for M1 to M4.
  static int32_t ModeIndicatorBits(int32_t Version);
  // The indicator's value in ModeIndicatorBits bits: numeric 0,
  // alphanumeric 1, byte 2, Kanji 3; -1 for a mode the size lacks.
  static int32_t ModeIndicator(int32_t Version, TMode Mode);
  // Width of the character count field (ISO/IEC 18004, Table 3).
  static int32_t CharCountBits(int32_t Version, TMode Mode);
  // The terminator, in zero bits: 3, 5, 7, 9. It reads as a numeric
  // segment of no characters.
  static int32_t TerminatorBits(int32_t Version);

  // The symbol number the format information carries (0 M1, 1 M2-L, 2 M2-M,
  // 3 M3-L, 4 M3-M, 5 M4-L, 6 M4-M, 7 M4-Q); -1 without the level.
  static int32_t SymbolNumber(int32_t Version, const TErrorCorrectionLevel& Level);
  // The 15-bit format word: symbol number and mask (0..3) under BCH(15,5),
  // XORed with 100010001000101; -1 for a size, level or mask that is not.
  static int32_t FormatWord(int32_t Version, const TErrorCorrectionLevel& Level,
                            int32_t MaskPattern);

  // Pads Bits to the capacity (see PadBitStream): false, Bits untouched,
  // when it holds more than the capacity or the level is not.
  static bool PadToCapacity(TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level);
  // The data codewords of a padded stream, M1's and M3's 4-bit final one in
  // the high nibble (as the Reed-Solomon code sees it), then the
  // error-correction codewords. Empty without the level or when Padded is
  // not exactly DataBits long.
  static TByteArray Codewords(const TBitArray& Padded, int32_t Version,
                              const TErrorCorrectionLevel& Level);
  // The bits the matrix carries: the padded data bits (the 4-bit codeword as
  // 4 bits), then the error-correction codewords. False when Codewords is
  // empty.
  static bool FinalBits(const TBitArray& Padded, int32_t Version,
                        const TErrorCorrectionLevel& Level, TBitArray& Result);

  // The layout, on a Side x Side matrix whose cells are all empty:
  // the finder pattern at the top left with its separator, timing along the
  // top row and the left column, and the 15 format cells reserved (light).
  static void PlaceFunctionPatterns(TByteMatrix& Matrix);
  // The format word along row 8 and column 8 (bit 0 at column 8, row 1).
  static void PlaceFormatInfo(int32_t FormatWord, TByteMatrix& Matrix);
  // Whether mask 0..3 inverts the cell at column X, row Y (QR masks 1, 4, 6
  // and 7).
  static bool MaskBit(int32_t MaskPattern, int32_t X, int32_t Y);
  // The final bits in the zig-zag from the bottom-right corner, masked.
  static void PlaceDataBits(const TBitArray& Bits, int32_t MaskPattern, TByteMatrix& Matrix);
  // The evaluation of ISO/IEC 18004 (7.8.3.2): with SUM1 and SUM2 the dark
  // modules of the right and bottom edges (the timing cells left out),
  // 16 * the smaller + the larger. The mask of the highest score is chosen.
  static int32_t MaskScore(const TByteMatrix& Matrix);

  // The whole symbol. Bits holds the segments, written with this family's
  // indicators and count widths, and nothing after them. Matrix
  // becomes Side x Side, every cell 0 or 1. MaskPattern 0..3 is used as
  // given; -1 chooses the mask of the highest score, the lowest of equals.
  // Returns the mask used; -1, Matrix untouched, for a size or level that is
  // not, a mask outside -1..3 or more bits than DataBits(Version, Level).
  static int32_t BuildSymbol(const TBitArray& Bits, int32_t Version,
                             const TErrorCorrectionLevel& Level, int32_t MaskPattern,
                             TByteMatrix& Matrix);
};

// The family's row of the description (SymbolFamily.h).
extern const TFamilyDescription kMicroQRFamily;

}  // namespace velmar
