// The one way from modules to pixels. The window's bitmap, the PNG, SVG and
// terminal writers and the WebAssembly module's RGBA all take their size and
// their pixels from here, so no two of them can disagree on where a module
// lands or what colour it gets.
#pragma once

#include <cstdint>
#include <vector>

#include "Bitmap.h"
#include "ModuleGrid.h"
#include "PictureStyle.h"

namespace tavrik {

// The whole area of Grid (symbol and quiet zone) at Style.Scale pixels per
// module: Width() = Columns() * Scale across and Height() = Rows() * Scale
// down, kept apart since an rMQR symbol is wider than high. Module (Row,
// Column) is the Scale x Scale square whose top left pixel is (Left(Column),
// Top(Row)): Style.Background where the module is light, and where it is
// dark Style.Foreground painted over the background (Blend), which is what
// a PNG's palette holds and an SVG's path over its rectangle shows. Holds
// Grid by reference.
class TModulePixels {
 public:
  TModulePixels(const TModuleGrid& Grid, const TPictureStyle& Style);

  const TModuleGrid& Grid() const { return FGrid; }
  int32_t Scale() const { return FScale; }
  int32_t Width() const { return FGrid.Columns() * FScale; }
  int32_t Height() const { return FGrid.Rows() * FScale; }
  int32_t Left(int32_t Column) const { return Column * FScale; }
  int32_t Top(int32_t Row) const { return Row * FScale; }

  bool IsDark(int32_t X, int32_t Y) const { return FGrid.IsBlack(Y / FScale, X / FScale); }
  TAlphaColor Colour(bool Dark) const { return Dark ? FForeground : FBackground; }

  // Run(First, End, Dark) for every run of equal modules in module row Row,
  // left to right, columns [First, End): a row of pixels is a few runs, not
  // one call per module.
  template <typename RunFn>
  void ForEachRun(int32_t Row, RunFn&& Run) const {
    const int32_t columns = FGrid.Columns();
    if (columns == 0) return;
    // Read straight from the symbol's row: this is the PNG writer's and the
    // window's inner loop.
    const uint8_t* cells = FGrid.SymbolRow(Row - FGrid.QuietZone());
    if (cells == nullptr) {
      Run(0, columns, false);
      return;
    }
    const int32_t from = FGrid.QuietZone();
    const int32_t to = from + FGrid.Width();
    int32_t first = 0;
    bool dark = from == 0 && to > 0 && cells[0] != 0;
    for (int32_t c = 1; c < columns; ++c) {
      const bool d = c >= from && c < to && cells[c - from] != 0;
      if (d == dark) continue;
      Run(first, c, dark);
      first = c;
      dark = d;
    }
    Run(first, columns, dark);
  }

  // Each of the Scale equal rows of pixels of module row Row, as Width()
  // colours.
  void ColourRow(int32_t Row, TAlphaColor* Out) const;
  // The same row at one bit per pixel, the first pixel in the top bit of
  // the first byte: set where the module's darkness is SetDark. Writes all
  // (Width() + 7) / 8 bytes.
  void BitRow(int32_t Row, bool SetDark, uint8_t* Out) const;

 private:
  const TModuleGrid& FGrid;
  int32_t FScale;
  TAlphaColor FForeground;
  TAlphaColor FBackground;
};

// Every pixel, row by row, as the bytes R, G, B, A (a canvas's ImageData).
void RgbaPixels(const TModulePixels& Pixels, std::vector<uint8_t>& Out);

}  // namespace tavrik
