#include "Bitmap.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

namespace {

// First pixel whose centre lies at or after the edge, clamped to [0, Limit].
// Edge must not be NaN.
int32_t EdgeToPixel(float Edge, int32_t Limit) {
  const double p = std::ceil(static_cast<double>(Edge) - 0.5);
  if (p <= 0.0) return 0;
  if (p >= static_cast<double>(Limit)) return Limit;
  return static_cast<int32_t>(p);
}

struct TPixelBox {
  int32_t X0, Y0, X1, Y1;  // [X0, X1) x [Y0, Y1)
};

// The pixels a rectangle covers. Whole-pixel edges inside the bitmap, the
// case of every module, take the short way: no rounding, no clamping.
TPixelBox CoveredPixels(float Left, float Top, float Right, float Bottom, int32_t Width,
                        int32_t Height) {
  if (Left >= 0.0f && Top >= 0.0f && Right <= static_cast<float>(Width) &&
      Bottom <= static_cast<float>(Height)) {
    const TPixelBox box{static_cast<int32_t>(Left), static_cast<int32_t>(Top),
                        static_cast<int32_t>(Right), static_cast<int32_t>(Bottom)};
    if (static_cast<float>(box.X0) == Left && static_cast<float>(box.Y0) == Top &&
        static_cast<float>(box.X1) == Right && static_cast<float>(box.Y1) == Bottom)
      return box;
  }
  return {EdgeToPixel(Left, Width), EdgeToPixel(Top, Height), EdgeToPixel(Right, Width),
          EdgeToPixel(Bottom, Height)};
}

}  // namespace

TAlphaColor Blend(TAlphaColor Src, TAlphaColor Dst) {
  const uint32_t sa = Src >> 24;
  const uint32_t da = Dst >> 24;
  const uint32_t keep = da * (255 - sa);   // destination weight, scaled by 255
  const uint32_t oa255 = sa * 255 + keep;  // result alpha, scaled by 255
  if (oa255 == 0) return claNull;
  TAlphaColor out = ((oa255 + 127) / 255) << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t sc = (Src >> shift) & 0xFF;
    const uint32_t dc = (Dst >> shift) & 0xFF;
    const uint32_t c = (sc * sa * 255 + dc * keep + oa255 / 2) / oa255;
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

bool TCanvas::BeginScene() {
  ++FSceneDepth;
  return true;
}

void TCanvas::EndScene() {
  if (FSceneDepth == 0) return;
  if (--FSceneDepth == 0) FBitmap.Changed();
}

void TCanvas::FillRect(float Left, float Top, float Right, float Bottom) {
  if (FSceneDepth == 0 || FFill.Kind != TBrushKind::Solid) return;
  // NaN edges fail every comparison below and so fill nothing.
  if (!(Left < Right) || !(Top < Bottom)) return;
  const TPixelBox box = CoveredPixels(Left, Top, Right, Bottom, FBitmap.FWidth, FBitmap.FHeight);
  if (box.X0 >= box.X1 || box.Y0 >= box.Y1) return;

  const TAlphaColor color = FFill.Color;
  const size_t stride = static_cast<size_t>(FBitmap.FWidth);
  const size_t span = static_cast<size_t>(box.X1 - box.X0);
  TAlphaColor* row =
      FBitmap.FPixels.data() + static_cast<size_t>(box.Y0) * stride + static_cast<size_t>(box.X0);
  if ((color >> 24) == 0xFF) {
    // The common case, and the one on the keystroke path: plain stores. A
    // module is four pixels wide; its rows get one 16-byte store each.
    const int32_t rows = box.Y1 - box.Y0;
    if (span == 4) {
      for (int32_t y = 0; y < rows; ++y, row += stride) row[0] = row[1] = row[2] = row[3] = color;
    } else {
      for (int32_t y = 0; y < rows; ++y, row += stride) std::fill_n(row, span, color);
    }
  } else if ((color >> 24) != 0) {
    for (int32_t y = box.Y0; y < box.Y1; ++y, row += stride)
      for (size_t x = 0; x < span; ++x) row[x] = Blend(color, row[x]);
  }
}

void TBitmap::SetSize(int32_t Width, int32_t Height) {
  FWidth = std::max<int32_t>(Width, 0);
  FHeight = std::max<int32_t>(Height, 0);
  if (FWidth == 0 || FHeight == 0) FWidth = FHeight = 0;
  FPixels.assign(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), claNull);
  Changed();
}

void TBitmap::Clear(TAlphaColor Color) {
  std::fill(FPixels.begin(), FPixels.end(), Color);
  Changed();
}

void TBitmap::Changed() {
  ++FChangeCount;
  if (FOnChange) FOnChange();
}

void TBitmapSurface::Assign(const TBitmap& Source) {
  FWidth = Source.Width();
  FHeight = Source.Height();
  FPixels.assign(Source.Bits(),
                 Source.Bits() + static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight));
}

}  // namespace tavrik
