// The three faces of a symbol on the command line: the terminal drawing, SVG
// and PNG, and a file that appears whole or not at all.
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

// A file written under a temporary name beside its destination and renamed
// into place on Commit; dropped if never committed.
class TAtomicFile {
 public:
  TAtomicFile() = default;
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;
  ~TAtomicFile();

  bool Open(const std::string& Path, std::string& Error);
  std::FILE* Stream() { return FStream; }
  bool Commit(std::string& Error);

 private:
  void Discard();

  std::string FPath;
  std::string FTempPath;
  std::FILE* FStream = nullptr;
};

}  // namespace tavrik_cli
