// Rectangular Micro QR Code (rMQR, ISO/IEC 23941) as a family: its row of
// the description, and the few rules of its own that tests hold to the
// standard's known answers. Internal to the library.
#pragma once

#include <cstdint>

#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace velmar {

// The family's row of the description (SymbolFamily.h). The sizes are
// numbered 1 to 32 in the standard's order (heights 7, 9, 11, 13, 15, 17;
// within a height, widths 27 (heights 11 and 13 only), 43, 59, 77, 99, 139);
// levels M and H only.
extern const TFamilyDescription kRMQRFamily;

// The size of that height and width, or 0.
int32_t RMQRVersionForSize(int32_t Height, int32_t Width);
// The 18-bit format words of both sides: level (M 0, H 1) and the size
// number less one, under BCH(18,6), XORed with 011111101010110010 beside
// the finder pattern (Left) and 100000101001111011 beside the finder
// sub-pattern (Right). -1 for a size or level that is not.
int32_t RMQRFormatWord(int32_t Version, const TErrorCorrectionLevel& Level, bool Left);

}  // namespace velmar
