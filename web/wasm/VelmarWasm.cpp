// The encoder's face to JavaScript: plain C functions over TEncoder::
// BuildSymbol, sharing memory with the caller. JavaScript writes the text's
// UTF-16 code units into the buffer TextBuffer gives, calls Encode, then
// reads the modules and the facts in place; no string or object crosses the
// boundary, so one encoding costs one call.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "VelmarQREncoder.h"

namespace {

std::u16string gText;
std::vector<uint8_t> gModules;

// The facts of the last encoding, in this order (velmarqrcode.js reads them
// by these positions).
enum TFact : int {
  kSide,  // modules on each side, quiet zone included
  kVersion,
  kMask,
  kMode,
  kEncoding,
  kDropped,
  kReplaced,
  kPayloadSize,
  kPayloadCapacity,
  kDataBits,
  kCapacityBits,
  kFactCount
};
int32_t gFacts[kFactCount];

}  // namespace

extern "C" {

// Room for Length code units; the text Encode reads. Null when Length is
// negative. Memory that cannot grow that far throws (JavaScript sees a
// number, which velmarqrcode.js turns into a RangeError).
char16_t* velmar_text_buffer(int32_t Length) {
  if (Length < 0) return nullptr;
  gText.resize(static_cast<size_t>(Length));
  return gText.data();
}

// Encodes the text in the buffer with the option (a TQRCodeEncoding
// ordinal), the level's format bits (L 1, M 0, Q 3, H 2) and the quiet zone
// (0 to 100 modules), as the symbol component does. Without a symbol (no
// version holds the text) the area is the quiet zone alone, all light.
// Answers the side of the area; out-of-range arguments answer -1.
int32_t velmar_encode(int32_t Encoding, int32_t LevelBits, int32_t QuietZone) {
  if (Encoding < velmar::qrAuto || Encoding > velmar::qrOptimal || LevelBits < 0 || LevelBits > 3 ||
      QuietZone < 0 || QuietZone > 100)
    return -1;
  velmar::TErrorCorrectionLevel level;
  level.SetBits(LevelBits);
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(gText, Encoding, level, record);

  const velmar::TByteMatrix* matrix = record.Matrix();
  const int32_t n = matrix != nullptr ? matrix->Width() : 0;
  const int32_t side = n + 2 * QuietZone;
  gModules.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
  for (int32_t y = 0; y < n; ++y)
    std::memcpy(gModules.data() + static_cast<size_t>(y + QuietZone) * side + QuietZone,
                matrix->Row(y), static_cast<size_t>(n));

  const velmar::TSymbolFacts& facts = record.Facts();
  gFacts[kSide] = side;
  gFacts[kVersion] = facts.Version;
  gFacts[kMask] = facts.MaskPattern;
  gFacts[kMode] = facts.Mode;
  gFacts[kEncoding] = facts.Encoding;
  gFacts[kDropped] = facts.DroppedCharacters;
  gFacts[kReplaced] = facts.ReplacedCharacters;
  gFacts[kPayloadSize] = facts.PayloadSize;
  gFacts[kPayloadCapacity] = facts.PayloadCapacity;
  gFacts[kDataBits] = facts.DataBits;
  gFacts[kCapacityBits] = facts.CapacityBits;
  return side;
}

// The last encoding's area, row by row, one byte per module: 1 dark, 0 light.
const uint8_t* velmar_modules() { return gModules.data(); }

// The last encoding's facts, kFactCount numbers in the order of TFact.
const int32_t* velmar_facts() { return gFacts; }

}  // extern "C"
