// Paints the symbol of a text into a bitmap, exactly as the window shows it
// and hands it to the clipboard: Shift-JIS, a quiet zone of 4 modules,
// 4 pixels per module, opaque black on opaque white.
#pragma once

#include <cstdint>
#include <string>

#include "Bitmap.h"

namespace tavrik {

constexpr int32_t QRPixelsPerModule = 4;
constexpr int32_t QRQuietZone = 4;

// Paints a grid of modules, quiet zone included, at Scale pixels per module:
// the bitmap becomes Columns * Scale wide and Rows * Scale high, and each
// module a Scale x Scale square, opaque black where IsBlack(row, column) and
// opaque white elsewhere, so every pixel is written. The window's picture and
// the command-line tool's both come from here.
template <typename IsBlackFn>
void PaintModules(TBitmap& bmp, int32_t Rows, int32_t Columns, int32_t Scale, IsBlackFn&& IsBlack) {
  bmp.SetSize(Columns * Scale, Rows * Scale);
  TCanvas& canvas = bmp.Canvas();
  canvas.BeginScene();
  for (int32_t r = 0; r < Rows; ++r) {
    for (int32_t c = 0; c < Columns; ++c) {
      canvas.Fill().Color = IsBlack(r, c) ? claBlack : claWhite;
      canvas.Fill().Kind = TBrushKind::Solid;
      const float left = static_cast<float>(Scale * c);
      const float top = static_cast<float>(Scale * r);
      canvas.FillRect(left, top, left + static_cast<float>(Scale), top + static_cast<float>(Scale));
    }
  }
  canvas.EndScene();
}

// The bitmap becomes (symbol side + 8) * 4 pixels square; a text that fits
// no version leaves the quiet zone alone, 32 x 32 white.
void GetQRImage(const std::u16string& st, TBitmap& bmp);

}  // namespace tavrik
