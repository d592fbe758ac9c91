#include "ModulePixels.h"

#include <algorithm>
#include <cstring>

namespace tavrik {

namespace {

// Sets bits [From, To) of a row, whole bytes at once in between.
void SetBits(uint8_t* Row, int32_t From, int32_t To) {
  for (; From < To && From % 8 != 0; ++From)
    Row[From / 8] |= static_cast<uint8_t>(0x80u >> (From % 8));
  if (To - From >= 8) {
    std::memset(Row + From / 8, 0xFF, static_cast<size_t>((To - From) / 8));
    From += (To - From) / 8 * 8;
  }
  for (; From < To; ++From) Row[From / 8] |= static_cast<uint8_t>(0x80u >> (From % 8));
}

}  // namespace

TModulePixels::TModulePixels(const TModuleGrid& Grid, const TPictureStyle& Style)
    : FGrid(Grid),
      FScale(Style.Scale),
      FForeground(Blend(Style.Foreground, Style.Background)),
      FBackground(Style.Background) {}

void TModulePixels::ColourRow(int32_t Row, TAlphaColor* Out) const {
  ForEachRun(Row, [&](int32_t First, int32_t End, bool Dark) {
    std::fill(Out + Left(First), Out + Left(End), Colour(Dark));
  });
}

void TModulePixels::BitRow(int32_t Row, bool SetDark, uint8_t* Out) const {
  std::memset(Out, 0, static_cast<size_t>((Width() + 7) / 8));
  ForEachRun(Row, [&](int32_t First, int32_t End, bool Dark) {
    if (Dark == SetDark) SetBits(Out, Left(First), Left(End));
  });
}

void RgbaPixels(const TModulePixels& Pixels, std::vector<uint8_t>& Out) {
  const auto width = static_cast<size_t>(Pixels.Width());
  const size_t rowBytes = width * 4;
  Out.resize(rowBytes * static_cast<size_t>(Pixels.Height()));
  std::vector<TAlphaColor> colours(width);
  for (int32_t r = 0; r < Pixels.Grid().Rows(); ++r) {
    Pixels.ColourRow(r, colours.data());
    uint8_t* first = Out.data() + static_cast<size_t>(Pixels.Top(r)) * rowBytes;
    for (size_t x = 0; x < width; ++x) {
      const TAlphaColor c = colours[x];
      first[4 * x] = static_cast<uint8_t>(c >> 16);
      first[4 * x + 1] = static_cast<uint8_t>(c >> 8);
      first[4 * x + 2] = static_cast<uint8_t>(c);
      first[4 * x + 3] = static_cast<uint8_t>(c >> 24);
    }
    for (int32_t y = 1; y < Pixels.Scale(); ++y)
      std::memcpy(first + static_cast<size_t>(y) * rowBytes, first, rowBytes);
  }
}

}  // namespace tavrik
