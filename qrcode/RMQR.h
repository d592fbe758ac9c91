// Rectangular Micro QR Code (rMQR, ISO/IEC 23941): the 32 sizes R7x43 to
// R17x139 with their tables, and the whole symbol from a data bit stream.
// The caller writes the segments with this family's 3-bit mode indicators
// and the size's count widths, chooses the size by DataBits (the smallest
// area, ties to the lower height), and hands the stream to BuildSymbol,
// which pads it, adds error correction in blocks and lays out the matrix.
// Internal to the library.
#pragma once

#include <cstdint>
#include <string>

#include "BitArray.h"
#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace velmar {

// The sizes are numbered 1 to 32 in the standard's order (heights 7, 9, 11,
// 13, 15, 17; within a height, widths 27 (heights 11 and 13 only), 43, 59,
// 77, 99, 139); the format information carries the number less one. Every
// query answers 0 (false for the yes/no ones, -1 where 0 is a real answer)
// for a size outside 1..32, a level other than M and H, or a mode the
// family does not carry.
class TRMQR {
 public:
  static constexpr int32_t kSizeCount = 32;
  // One data mask, always applied.
  static constexpr int32_t kMaskCount = 1;
  static constexpr int32_t kQuietZone = 2;

  static int32_t Height(int32_t Version);
  static int32_t Width(int32_t Version);
  // "R7x43" and so on; "" outside 1..32.
  static std::string Name(int32_t Version);
  // The size of that height and width, or 0.
  static int32_t VersionForSize(int32_t Height, int32_t Width);
  // Levels M and H only.
  static bool HasLevel(int32_t Version, const TErrorCorrectionLevel& Level);

  static int32_t TotalCodewords(int32_t Version);
  static int32_t ECCodewords(int32_t Version, const TErrorCorrectionLevel& Level);
  static int32_t DataCodewords(int32_t Version, const TErrorCorrectionLevel& Level);
  // Reed-Solomon blocks at the level (1 to 6). As in QR, every block has
  // the same number of error-correction codewords, and the last
  // DataCodewords % NumBlocks blocks one data codeword more.
  static int32_t NumBlocks(int32_t Version, const TErrorCorrectionLevel& Level);
  // Data capacity in bits, segments and terminator together: 8 per data
  // codeword.
  static int32_t DataBits(int32_t Version, const TErrorCorrectionLevel& Level);

  // Numeric, alphanumeric, byte, Kanji, ECI and both FNC1 modes; not
  // structured append.
  static bool AllowsMode(TMode Mode);
  // Every mode indicator has 3 bits.
  static constexpr int32_t kModeIndicatorBits = 3;
  // Numeric 1, alphanumeric 2, byte 3, Kanji 4, FNC1 in first position 5,
  // in second position 6, ECI 7 (the terminator is 0); -1 for a mode the
  // family lacks.
  static int32_t ModeIndicator(TMode Mode);
  // Width of the count field of numeric, alphanumeric, byte or Kanji
  // segments at the size (ISO/IEC 23941, Table 3); 0 for other modes.
  static int32_t CharCountBits(int32_t Version, TMode Mode);
  static constexpr int32_t kTerminatorBits = 3;

  // The 18-bit format words of both sides: level (M 0, H 1) and the size
  // number less one, under BCH(18,6), XORed with 011111101010110010 beside
  // the finder pattern (Left) and 100000101001111011 beside the finder
  // sub-pattern (Right). -1 for a size or level that is not.
  static int32_t FormatWord(int32_t Version, const TErrorCorrectionLevel& Level, bool Left);

  // Pads Bits to the capacity (see PadBitStream): false, Bits untouched,
  // when it holds more than the capacity or the level is not.
  static bool PadToCapacity(TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level);
  // The padded data codewords split into blocks, each with its
  // error-correction codewords, interleaved as in QR: data codewords column
  // by column, then error-correction codewords. False when the level is not
  // or Padded is not exactly DataBits long.
  static bool FinalBits(const TBitArray& Padded, int32_t Version,
                        const TErrorCorrectionLevel& Level, TBitArray& Result);

  // Columns of the alignment patterns' centres, ascending, then 0s: none
  // for width 27; 21 for 43; 19, 39 for 59; 25, 51 for 77; 23, 49, 75 for
  // 99; 27, 55, 83, 111 for 139. Null for a width that is not.
  static const int16_t* AlignmentColumns(int32_t Width);
  // The layout on a Width x Height matrix whose cells are all empty: timing
  // along all four edges, the finder pattern top left with its separator,
  // the finder sub-pattern bottom right, the corner finder patterns top
  // right and bottom left, the alignment patterns with their vertical
  // timing, and both format areas reserved (light).
  static void PlaceFunctionPatterns(TByteMatrix& Matrix);
  // Both format words: beside the finder in columns 8-10, rows 1-5 (bit i
  // at column 8 + i / 5, row 1 + i % 5), bits 15-17 down column 11, rows
  // 1-3; beside the sub-pattern the same shape from column Width - 8, row
  // Height - 6, bits 15-17 along row Height - 6 from column Width - 5.
  static void PlaceFormatInfo(int32_t LeftWord, int32_t RightWord, TByteMatrix& Matrix);
  // The mask: cells where (Y div 2 + X div 3) is even are inverted.
  static bool MaskBit(int32_t X, int32_t Y);
  // The final bits in the zig-zag from the bottom right (the right edge is
  // timing, so the first pair is columns Width - 2 and Width - 3), masked.
  static void PlaceDataBits(const TBitArray& Bits, TByteMatrix& Matrix);

  // The whole symbol. Bits holds the segments, written with this family's
  // indicators and count widths, and nothing after them. Matrix becomes
  // Width x Height, every cell 0 or 1. MaskPattern is 0 or -1 (both mean the
  // one mask). Returns the mask used (0); -1, Matrix untouched, for a size
  // or level that is not, another mask or more bits than DataBits.
  static int32_t BuildSymbol(const TBitArray& Bits, int32_t Version,
                             const TErrorCorrectionLevel& Level, int32_t MaskPattern,
                             TByteMatrix& Matrix);
};

// The family's row of the description (SymbolFamily.h).
extern const TFamilyDescription kRMQRFamily;

}  // namespace velmar
