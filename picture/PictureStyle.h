// How a symbol becomes a picture: pixels per module, the two colours and the
// resolution a PNG announces. The defaults are the window's picture.
#pragma once

#include <cstdint>

#include "Bitmap.h"

namespace tavrik {

struct TPictureStyle {
  int32_t Scale = 4;                  // pixels per module
  TAlphaColor Foreground = claBlack;  // dark modules
  TAlphaColor Background = claWhite;  // light modules and the quiet zone
  int32_t Dpi = 0;                    // stored in a PNG's pHYs; 0 stores none

  bool IsWindowColours() const { return Foreground == claBlack && Background == claWhite; }
};

}  // namespace tavrik
