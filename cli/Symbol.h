// The symbols of one text for the command line: encoded as the settings
// ask, with the warnings a user should see and the reason when there are
// none.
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

// Everything besides the text that decides the symbols.
struct TSymbolSettings {
  velmar::TQRCodeEncoding Encoding = velmar::qrShiftJIS;
  velmar::TErrorCorrectionLevel Level = velmar::TErrorCorrectionLevel::L();
  int32_t QuietZone = 4;
  velmar::TSymbolRequest Request;
  // 1: one symbol; 2 to 16: a structured append sequence of so many; 0: of
  // the fewest that hold the text.
  int32_t Parts = 1;
  // GS1: the checks to leave out, and the Digital Link stem when the
  // element string goes out as its URI.
  uint32_t GS1Options = 0;
  std::optional<std::string> GS1DigitalLink;
};

enum class TEncodeFailure : uint8_t {
  None,
  TooLong,  // the text does not fit what the settings allow
  Refused,  // a GS1 string refused, a text too short for its parts
};

struct TEncodeResult {
  // One symbol, or a sequence first to last; empty on a failure.
  std::vector<TSymbol> Symbols;
  // Characters dropped or replaced on the way into the symbols.
  std::vector<std::string> Warnings;
  TEncodeFailure Failure = TEncodeFailure::None;
  // What failed, in one line: how much there is and how much fits, or why
  // the text was refused.
  std::string Reason;
};

TEncodeResult EncodeText(const std::u16string& Text, const TSymbolSettings& Settings);

// A fixed size may lack the mode an encoding always uses (M1 holds digits
// only), whatever the text: a usage error naming both, found by encoding
// the empty text, or empty when the settings can make a symbol.
std::string SizeLacksEncoding(const TSymbolSettings& Settings);

}  // namespace tavrik_cli
