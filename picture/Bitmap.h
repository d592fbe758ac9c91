// A bitmap with a drawing canvas over a plain pixel buffer. No toolkit in
// here, so the window and the command-line tool paint exactly the same.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tavrik {

// A colour as 32-bit ARGB, alpha in the top byte (FF000000 is opaque black).
using TAlphaColor = uint32_t;

constexpr TAlphaColor claBlack = 0xFF000000u;
constexpr TAlphaColor claWhite = 0xFFFFFFFFu;
constexpr TAlphaColor claNull = 0x00000000u;

// Source-over of a non-premultiplied colour onto a non-premultiplied pixel,
// as a translucent fill paints.
TAlphaColor Blend(TAlphaColor Src, TAlphaColor Dst);

enum class TBrushKind : uint8_t { None, Solid };

// What the canvas fills with.
struct TBrush {
  TAlphaColor Color = claBlack;
  TBrushKind Kind = TBrushKind::Solid;
};

class TBitmap;

class TCanvas {
 public:
  explicit TCanvas(TBitmap& Owner) : FBitmap(Owner) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush& Fill() { return FFill; }
  const TBrush& Fill() const { return FFill; }

  // Drawing reaches the pixels only between BeginScene and EndScene; scenes
  // nest, and the bitmap reports a change when the outermost one ends.
  bool BeginScene();
  void EndScene();
  bool InScene() const { return FSceneDepth > 0; }

  // Fills the pixels whose centres lie inside the rectangle (so whole-pixel
  // coordinates cover [Left, Right) x [Top, Bottom)), clipped to the bitmap,
  // without anti-aliasing. An opaque colour replaces the pixels; a
  // translucent one is blended over them.
  void FillRect(float Left, float Top, float Right, float Bottom);

 private:
  TBitmap& FBitmap;
  TBrush FFill;
  int FSceneDepth = 0;
};

class TBitmap {
 public:
  TBitmap() : FCanvas(*this) {}
  TBitmap(int32_t Width, int32_t Height) : FCanvas(*this) { SetSize(Width, Height); }
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Resizes and clears to transparent (negative sizes count as 0).
  void SetSize(int32_t Width, int32_t Height);
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }

  TCanvas& Canvas() { return FCanvas; }

  // Row-major ARGB pixels, Width() per row, no padding.
  const TAlphaColor* Bits() const { return FPixels.data(); }
  TAlphaColor* Bits() { return FPixels.data(); }
  TAlphaColor Pixel(int32_t X, int32_t Y) const {
    return FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X)];
  }
  // Fills every pixel with one colour, outside any scene (a starting picture).
  void Clear(TAlphaColor Color);

  // Called after every change of size or pixels, so whoever shows the bitmap
  // can show the new state without being asked to.
  void SetOnChange(std::function<void()> Handler) { FOnChange = std::move(Handler); }

  // Bumped on every change; lets a viewer keep a scaled copy until it is stale.
  uint64_t ChangeCount() const { return FChangeCount; }

 private:
  friend class TCanvas;
  void Changed();

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<TAlphaColor> FPixels;
  TCanvas FCanvas;
  std::function<void()> FOnChange;
  uint64_t FChangeCount = 0;
};

// An independent pixel copy of a bitmap, as handed to the clipboard.
class TBitmapSurface {
 public:
  void Assign(const TBitmap& Source);
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  const TAlphaColor* Bits() const { return FPixels.data(); }
  TAlphaColor Pixel(int32_t X, int32_t Y) const {
    return FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X)];
  }
  const std::vector<TAlphaColor>& Pixels() const { return FPixels; }

 private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<TAlphaColor> FPixels;
};

}  // namespace tavrik
