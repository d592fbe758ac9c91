// The picture on the system clipboard from a program that ends at once.
#pragma once

#include <string>

#include "Bitmap.h"

namespace tavrik_cli {

// The largest side, in pixels, of a picture handed to the clipboard; the
// clipboard keeps an uncompressed copy, and the reader another.
constexpr int32_t kMaxClipboardSide = 8192;

// Puts the picture on the clipboard as the window does and returns once it is
// there. On X11 the owner of the clipboard has to serve every paste, so a
// detached child process keeps the picture and ends when another program
// takes the clipboard (or the display goes away). False with a reason when
// there is no display or the clipboard cannot be reached.
bool PutOnClipboard(const tavrik::TBitmap& Picture, std::string& Error);

}  // namespace tavrik_cli
