// Micro QR Code (ISO/IEC 18004, sizes M1 to M4) as a family: its row of the
// description, and the few rules of its own that tests hold to the
// standard's known answers. Internal to the library.
#pragma once

#include <cstdint>

#include "BitArray.h"
#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace velmar {

// The family's row of the description (SymbolFamily.h). Sizes 1 to 4 are
// M1 to M4; M1 detects errors only and is asked for with level L.
extern const TFamilyDescription kMicroQRFamily;

// The symbol number the format information carries (0 M1, 1 M2-L, 2 M2-M,
// 3 M3-L, 4 M3-M, 5 M4-L, 6 M4-M, 7 M4-Q); -1 without the level.
int32_t MicroQRSymbolNumber(int32_t Version, const TErrorCorrectionLevel& Level);
// The 15-bit format word: symbol number and mask (0..3) under BCH(15,5),
// XORed with 100010001000101; -1 for a size, level or mask that is not.
int32_t MicroQRFormatWord(int32_t Version, const TErrorCorrectionLevel& Level, int32_t MaskPattern);
// Pads Bits to the size's capacity (see PadBitStream) with its terminator of
// 3, 5, 7 or 9 zeros, M1's and M3's final codeword of 4 bits: false, Bits
// untouched, when it holds more than the capacity or the level is not.
bool MicroQRPadToCapacity(TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level);

}  // namespace velmar
