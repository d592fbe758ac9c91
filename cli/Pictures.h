// A symbol's picture in the format the options ask for: to a stream, or to a
// file that appears whole or not at all.
#pragma once

#include <cstdio>
#include <string>

#include "Options.h"
#include "PictureStyle.h"
#include "Symbol.h"

namespace tavrik_cli {

tavrik::TPictureStyle StyleFor(const TOptions& Options);

// The PNG, SVG or terminal drawing, by Options.Format.
bool WritePicture(std::FILE* Stream, const TSymbol& Symbol, const TOptions& Options,
                  std::string& Error);

// The same, written under a temporary name and renamed to Path.
bool WritePictureFile(const std::string& Path, const TSymbol& Symbol, const TOptions& Options,
                      std::string& Error);

}  // namespace tavrik_cli
