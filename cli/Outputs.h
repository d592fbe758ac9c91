// The three faces of a symbol on the command line: the terminal drawing, SVG
// and PNG.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Bitmap.h"
#include "Symbol.h"

namespace tavrik_cli {

// Half blocks, two module rows per line, quiet zone included. Light modules
// are the blocks, unless Invert: then the dark ones are. The half row below an
// odd last row is left to the terminal's background.
std::string TerminalText(const TSymbol& Symbol, bool Invert);

// One path of dark modules over a white rectangle, in module units, shown at
// Scale pixels per module.
std::string SvgText(const TSymbol& Symbol, int32_t Scale);

// The picture painted as the window paints it, at Scale pixels per module.
void PaintSymbol(const TSymbol& Symbol, int32_t Scale, tavrik::TBitmap& Bitmap);

// Writes the same picture as PaintSymbol, as a black-and-white PNG, painting
// one row of modules at a time so that memory stays small at any scale.
bool WritePng(std::FILE* File, const TSymbol& Symbol, int32_t Scale, std::string& Error);

}  // namespace tavrik_cli
