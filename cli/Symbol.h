// One symbol for the command line: the text encoded at any level, with the
// warnings a user should see and the reason when nothing fits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VelmarQREncoder.h"

namespace tavrik_cli {

// A finished symbol with its quiet zone. Rows and columns count over the
// whole area, quiet zone included, from 0 at the top left.
class TSymbol {
 public:
  TSymbol(const velmar::TByteMatrix& Matrix, int32_t Version, int32_t QuietZone);

  int32_t Version() const { return FVersion; }
  int32_t Side() const { return FSide; }  // without the quiet zone
  int32_t QuietZone() const { return FQuietZone; }
  int32_t Modules() const { return FSide + 2 * FQuietZone; }
  bool IsBlack(int32_t Row, int32_t Column) const {
    const int32_t r = Row - FQuietZone;
    const int32_t c = Column - FQuietZone;
    if (r < 0 || c < 0 || r >= FSide || c >= FSide) return false;
    return FDark[static_cast<size_t>(r) * static_cast<size_t>(FSide) + static_cast<size_t>(c)] != 0;
  }

 private:
  int32_t FVersion;
  int32_t FSide;
  int32_t FQuietZone;
  std::vector<uint8_t> FDark;  // row by row, without the quiet zone
};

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
