// One symbol for the command line: the text encoded as the settings ask,
// with the warnings a user should see and the reason when nothing fits.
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

// Everything besides the text that decides the symbol.
struct TSymbolSettings {
  velmar::TQRCodeEncoding Encoding = velmar::qrShiftJIS;
  velmar::TErrorCorrectionLevel Level = velmar::TErrorCorrectionLevel::L();
  int32_t QuietZone = 4;
};

struct TEncodeResult {
  std::optional<TSymbol> Symbol;
  // Characters dropped or replaced on the way into the symbol.
  std::vector<std::string> Warnings;
  // Set when no version holds the text: how much there is and how much fits.
  std::string TooLong;
};

TEncodeResult EncodeText(const std::u16string& Text, const TSymbolSettings& Settings);

}  // namespace tavrik_cli
