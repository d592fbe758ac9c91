/*
 * Turns text into a grid of dark and light modules, through free functions or a component that
 * keeps the result. The shorter GenerateGrid overloads fill in defaults and lead to the one taking
 * a request, which runs a fresh encoder into a fresh record and copies the matrix out. In
 * TVelmarQRCode, a setter that accepts a new value stores it and then calls RegenerateSymbol,
 * which reads the stored settings and renews grid, facts and dimensions together. GetIsBlack only
 * reads that state.
 */
#include "VelmarQRCode.h"

#include "CodePage.h"

namespace velmar {

std::vector<uint8_t> ToUTF8(const std::u16string& Text, int32_t* Replaced) {
  // UTF8Bytes needs a variable to count into, even when the caller passes no pointer.
  int32_t replaced = 0;
  TByteArray bytes = UTF8Bytes(Text, replaced);
  if (Replaced != nullptr) *Replaced = replaced;
  return bytes;
}

std::vector<uint8_t> ToShiftJIS(const std::u16string& Text, int32_t* Replaced) {
  int32_t replaced = 0;
  TByteArray bytes = ShiftJISBytes(Text, replaced);
  if (Replaced != nullptr) *Replaced = replaced;
  return bytes;
}

std::u16string FromUTF8(const std::string& Text) { return TextFromUTF8(Text); }

void GenerateGrid(const std::u16string& Text, int32_t Encoding, const TErrorCorrectionLevel& Level,
                  T2DBooleanArray& Grid, TSymbolFacts* Facts) {
  GenerateGrid(Text, Encoding, Level, TSymbolRequest(), Grid, Facts);
}

void GenerateGrid(const std::u16string& Text, int32_t Encoding, const TErrorCorrectionLevel& Level,
                  const TSymbolRequest& Request, T2DBooleanArray& Grid, TSymbolFacts* Facts) {
  TEncoder encoder;
  TQRCode record;
  encoder.BuildSymbol(Text, Encoding, Level, Request, record);
  // Copied before the matrix test, so a refusal still reports its reason.
  if (Facts != nullptr) *Facts = record.Facts();
  const TByteMatrix* matrix = record.Matrix();
  if (matrix == nullptr) return;
  // Columns first; an rMQR symbol is wider than high.
  const int32_t width = matrix->Width(), height = matrix->Height();
  Grid.assign(static_cast<size_t>(width), std::vector<bool>(static_cast<size_t>(height), false));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = matrix->Row(y);
    for (int32_t x = 0; x < width; ++x)
      Grid[static_cast<size_t>(x)][static_cast<size_t>(y)] = row[x] == 1;
  }
}

void GenerateGrid(const std::u16string& Text, int32_t Encoding, T2DBooleanArray& Grid) {
  GenerateGrid(Text, Encoding, TErrorCorrectionLevel::L(), Grid, nullptr);
}

void TVelmarQRCode::SetData(const std::u16string& Value) {
  if (Value == FData) return;
  FData = Value;
  RegenerateSymbol();
}

void TVelmarQRCode::SetEncoding(TQRCodeEncoding Value) {
  if (Value == FEncoding) return;
  FEncoding = Value;
  RegenerateSymbol();
}

void TVelmarQRCode::SetECLevel(const TErrorCorrectionLevel& Value) {
  if (Value.Bits() == FECLevel.Bits() || Value.Bits() < 0 || Value.Bits() > 3) return;
  FECLevel = Value;
  RegenerateSymbol();
}

void TVelmarQRCode::SetRequest(const TSymbolRequest& Value) {
  const TSymbolRequest& r = FRequest;
  if (Value.Version == r.Version && Value.MaskPattern == r.MaskPattern && Value.Boost == r.Boost &&
      Value.ECI == r.ECI && Value.GS1 == r.GS1 && Value.Family == r.Family &&
      Value.Height == r.Height)
    return;
  FRequest = Value;
  RegenerateSymbol();
}

void TVelmarQRCode::SetQuietZone(int32_t Value) {
  if (Value == FQuietZone || Value < 0 || Value > 100) return;
  FQuietZone = Value;
  // FRows and FColumns are computed only in RegenerateSymbol, so a new margin also encodes again.
  RegenerateSymbol();
}

void TVelmarQRCode::RegenerateSymbol() {
  // GenerateGrid leaves its grid alone on refusal; starting from an empty one keeps the previous
  // symbol from surviving in FElements.
  T2DBooleanArray grid;
  GenerateGrid(FData, FEncoding, FECLevel, FRequest, grid, &FFacts);
  FElements = std::move(grid);
  // A 21-module symbol with a margin of 4 gives 29; no symbol gives 8.
  FColumns = static_cast<int32_t>(FElements.size()) + 2 * FQuietZone;
  FRows = (FElements.empty() ? 0 : static_cast<int32_t>(FElements.front().size())) + 2 * FQuietZone;
  ++FRegenerations;
}

bool TVelmarQRCode::GetIsBlack(int32_t Row, int32_t Column) const {
  // Widened to 64 bits because subtracting the margin from a very low Row would overflow int32_t.
  const int64_t r = static_cast<int64_t>(Row) - FQuietZone;
  const int64_t c = static_cast<int64_t>(Column) - FQuietZone;
  if (r < 0 || c < 0) return false;
  // Without a symbol both limits are 0, or negative before the first encoding, so FElements is not
  // indexed.
  if (r >= FRows - 2 * FQuietZone || c >= FColumns - 2 * FQuietZone) return false;
  const auto& column = FElements[static_cast<size_t>(c)];
  return static_cast<size_t>(r) < column.size() && column[static_cast<size_t>(r)];
}

}  // namespace velmar
