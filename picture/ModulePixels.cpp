#include "ModulePixels.h"

#include <algorithm>
#include <cstring>

namespace tavrik {

namespace {

// Pixels one bit each into a row of bytes, the first pixel in the top bit
// of the first byte: a PNG's every row of modules passes here, so the bits
// gather in a word and leave it four bytes at a time.
class TBitWriter {
 public:
  explicit TBitWriter(uint8_t* Out) : FOut(Out) {}

  // Count equal pixels, 1 to 32.
  void Put(bool Set, int32_t Count) { Put(Set ? (uint64_t{1} << Count) - 1 : 0, Count); }

  // The low Count bits of Bits, 1 to 32.
  void Put(uint64_t Bits, int32_t Count) {
    FPending = FPending << Count | Bits;
    FCount += Count;
    if (FCount < 32) return;
    FCount -= 32;
    const auto word = static_cast<uint32_t>(FPending >> FCount);
    for (int i = 0; i < 4; ++i) *FOut++ = static_cast<uint8_t>(word >> (24 - 8 * i));
  }

  // The last pixels, the rest of the last byte clear.
  void Finish() {
    for (; FCount >= 8; FCount -= 8) *FOut++ = static_cast<uint8_t>(FPending >> (FCount - 8));
    if (FCount > 0) *FOut = static_cast<uint8_t>(FPending << (8 - FCount));
  }

 private:
  uint8_t* FOut;
  uint64_t FPending = 0;  // the last FCount bits are pixels not yet out
  int32_t FCount = 0;     // fewer than 32 between calls
};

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
  const int32_t quiet = FGrid.QuietZone();
  const uint8_t* cells = FGrid.SymbolRow(Row - quiet);
  const int32_t columns = FGrid.Columns();
  TBitWriter bits(Out);
  if (FScale > 32) {
    for (int32_t c = 0; c < columns; ++c) {
      const bool dark = FGrid.IsBlack(Row, c);
      for (int32_t left = FScale; left > 0; left -= 32)
        bits.Put(dark == SetDark, std::min(left, 32));
    }
  } else {
    // A module's Scale bits, all set or all clear, without a branch.
    const uint64_t ones = (uint64_t{1} << FScale) - 1;
    const uint64_t light = SetDark ? 0 : ones;
    for (int32_t c = 0; c < quiet; ++c) bits.Put(light, FScale);
    for (int32_t c = 0; cells != nullptr && c < FGrid.Width(); ++c)
      bits.Put(light ^ (ones & (0 - uint64_t{cells[c] != 0})), FScale);
    for (int32_t c = cells != nullptr ? quiet + FGrid.Width() : quiet; c < columns; ++c)
      bits.Put(light, FScale);
  }
  bits.Finish();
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
