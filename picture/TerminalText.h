// The symbol drawn with half blocks for a terminal.
#pragma once

#include <string>

#include "ModuleGrid.h"

namespace tavrik {

// Two module rows per line, quiet zone included. Light modules are the
// blocks, unless Invert: then the dark ones are. The half row below an odd
// last row is left to the terminal's background.
std::string TerminalText(const TModuleGrid& Grid, bool Invert);

}  // namespace tavrik
