// The window's picture: the symbol of a text painted into a bitmap, exactly
// as the window shows it and hands it to the clipboard: Shift-JIS, a quiet
// zone of 4 modules, 4 pixels per module, opaque black on opaque white.
#pragma once

#include <cstdint>
#include <string>

#include "Bitmap.h"
#include "ModuleGrid.h"
#include "PictureStyle.h"

namespace tavrik {

constexpr int32_t QRPixelsPerModule = 4;
constexpr int32_t QRQuietZone = 4;

// Paints Grid's whole area into the bitmap as TModulePixels lays it out:
// the bitmap becomes its Width() x Height() pixels, every one of them
// written with the rule's colour. Reports one change for the size and one
// for the picture.
void PaintModules(TBitmap& bmp, const TModuleGrid& Grid, const TPictureStyle& Style);

// The bitmap becomes (symbol side + 8) * 4 pixels square; a text that fits
// no version leaves the quiet zone alone, 32 x 32 white.
void GetQRImage(const std::u16string& st, TBitmap& bmp);

}  // namespace tavrik
