// One symbol for the command line: the text encoded at any level, with the
// warnings a user should see and the reason when nothing fits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ModuleGrid.h"
#include "VelmarQREncoder.h"

namespace tavrik_cli {

// A finished symbol with its quiet zone, as the picture layer draws it.
using TSymbol = tavrik::TModuleGrid;

struct TEncodeResult {
  std::optional<TSymbol> Symbol;
  // Characters dropped or replaced on the way into the symbol.
  std::vector<std::string> Warnings;
  // Set when no version holds the text: how much there is and how much fits.
  std::string TooLong;
};

// Level is 'L', 'M', 'Q' or 'H'.
TEncodeResult EncodeText(const std::u16string& Text, velmar::TQRCodeEncoding Encoding, char Level,
                         int32_t QuietZone);

}  // namespace tavrik_cli
