// The symbol component: set a text, an encoding option and a quiet zone, then
// ask for every module whether it is dark. Error correction is level L.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VelmarQREncoder.h"

namespace velmar {

// Element [x][y] is true for a dark module in column x, row y. Empty when
// there is no symbol.
using T2DBooleanArray = std::vector<std::vector<bool>>;

// Runs the encoder at level L and fills Grid with the symbol (left as it was
// when the text does not fit any version).
void GenerateGrid(const std::u16string& Text, int32_t Encoding, T2DBooleanArray& Grid);

class TVelmarQRCode {
 public:
  TVelmarQRCode() = default;

  const std::u16string& Data() const { return FData; }
  TQRCodeEncoding Encoding() const { return FEncoding; }
  int32_t QuietZone() const { return FQuietZone; }
  int32_t Rows() const { return FRows; }
  int32_t Columns() const { return FColumns; }

  // Each setter encodes again at once when the value changes, and does
  // nothing otherwise. Quiet zones outside 0..100 are ignored.
  void SetData(const std::u16string& Value);
  void SetEncoding(TQRCodeEncoding Value);
  void SetQuietZone(int32_t Value);

  // Row and column count over the whole symbol, quiet zone included; any
  // position outside the symbol reads light.
  bool GetIsBlack(int32_t Row, int32_t Column) const;
  bool IsBlack(int32_t Row, int32_t Column) const { return GetIsBlack(Row, Column); }

  // How many encodings this component has run (each setter that changes a
  // value runs one).
  int32_t RegenerationCount() const { return FRegenerations; }

 private:
  void RegenerateSymbol();

  std::u16string FData;
  int32_t FRows = 0;
  int32_t FColumns = 0;
  TQRCodeEncoding FEncoding = qrAuto;
  int32_t FQuietZone = 4;
  T2DBooleanArray FElements;
  int32_t FRegenerations = 0;
};

}  // namespace velmar
