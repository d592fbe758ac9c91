// Paints the symbol of a text into a bitmap, exactly as the window shows it
// and hands it to the clipboard: Shift-JIS, a quiet zone of 4 modules,
// 4 pixels per module, opaque black on opaque white.
#pragma once

#include <string>

#include "Bitmap.h"

namespace tavrik {

constexpr int32_t QRPixelsPerModule = 4;
constexpr int32_t QRQuietZone = 4;

// The bitmap becomes (symbol side + 8) * 4 pixels square; a text that fits
// no version leaves the quiet zone alone, 32 x 32 white.
void GetQRImage(const std::u16string& st, TBitmap& bmp);

}  // namespace tavrik
