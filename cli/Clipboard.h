// The picture on the system clipboard from a program that ends at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KeeperProtocol.h"

namespace tavrik_cli {

// The largest side, in pixels, of a picture handed to the clipboard; a
// program that pastes it holds it uncompressed, and the keeper refuses
// larger ones.
constexpr int32_t kMaxClipboardSide = tavrik_clipboard::kLargestKeptSide;

// How long --clipboard waits for the picture to be offered.
constexpr int kClipboardTimeoutSeconds = 5;

// Offers the PNG on the system clipboard and returns once it is offered. On
// X11 the owner of the clipboard has to serve every paste, so a detached
// helper, the clipboard keeper, holds the PNG and ends when another program
// takes the clipboard (or the display goes away); a picture replaced at once
// by a newer one (another run at the same moment) counts as offered. False
// with a one-line reason when there is no display, it does not answer within
// kClipboardTimeoutSeconds, or the program was built without the keeper.
bool PutOnClipboard(const std::vector<uint8_t>& Png, std::string& Error);

}  // namespace tavrik_cli
