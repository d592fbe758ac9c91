// How a program talks to tavrik-clipboard-keeper, the process that keeps a
// picture on an X11 clipboard after the program that made it has ended.
//
// The keeper is started with the picture, a PNG, on its standard input (end
// of input ends the picture). Once it has settled it writes one byte on its
// standard output and serves pastes until another program takes the
// clipboard or the display ends.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tavrik_clipboard {

// The keeper's one-byte answers.
// It owns the clipboard and serves the picture.
constexpr char kKeeperServing = 'R';
// The Qt platform in use has no system clipboard (offscreen, minimal...).
constexpr char kKeeperNoClipboard = 'N';
// Another program holds the clipboard: a newer picture (another keeper
// started at the same time), or, with kTakeFromOption or kAfterOption,
// whatever took the clipboard from the program that handed the picture over
// (a clipboard manager too). Nothing is kept.
constexpr char kKeeperSuperseded = 'S';
// The input is no PNG within the bounds below (its signature, its IHDR, its
// size); the clipboard is left as it was.
constexpr char kKeeperRefused = 'B';

// The largest pictures handed over. tavrik-encode --clipboard: its own PNG,
// one bit a pixel, at most kLargestKeptSide pixels a side. The window as it
// ends: Qt's PNG of its picture, 32 bits a pixel, version 40 (177 modules)
// and a quiet zone of 4 at 4 pixels a module.
constexpr uint32_t kLargestKeptSide = 8192;
constexpr uint32_t kLargestWindowSide = (177 + 2 * 4) * 4;

// The most a PNG of Width x Height pixels takes when zlib cannot compress
// its rows at all: zlib's bound for any stream settings, IDAT chunks of
// 1 KiB at least (libpng writes 8 KiB ones), and every chunk a sender
// writes besides (IHDR, a full palette, tRNS, pHYs, IEND).
constexpr uint64_t PngSizeBound(uint64_t Width, uint64_t Height, uint64_t BitsPerPixel) {
  const uint64_t rows = Height * (1 + (Width * BitsPerPixel + 7) / 8);  // a filter byte each
  const uint64_t stream = rows + (rows + 7) / 8 + (rows + 63) / 64 + 5 + 6;
  const uint64_t chunks = 8 + 25 + (12 + 768) + (12 + 256) + 21 + 12;
  return chunks + stream + (stream / 1024 + 1) * 12;
}

// What the keeper reads at most: the larger of the two, and a quarter more
// for chunks a writer may add (text, a colour profile).
constexpr uint64_t kLargestKeptPng =
    std::max(PngSizeBound(kLargestKeptSide, kLargestKeptSide, 1),
             PngSizeBound(kLargestWindowSide, kLargestWindowSide, 32)) *
    5 / 4;

// "--take-from CLIENT": take the clipboard only while the X client CLIENT
// (its resource-id base, in hexadecimal) or nobody holds it, checked and
// taken in one step; a program that hands its own picture over as it ends
// passes itself, so that whatever another program copied meanwhile stays.
inline constexpr const char* kTakeFromOption = "--take-from";

// "--after CLIENT": wait while the X client CLIENT holds the clipboard, and
// once it has let it go (ended, or handed it to a clipboard manager) take it
// only when nobody holds it. A program ending while a clipboard manager runs
// passes itself: a manager that takes the clipboard keeps it, one that
// declines or never answers leaves it to the keeper.
inline constexpr const char* kAfterOption = "--after";

}  // namespace tavrik_clipboard
