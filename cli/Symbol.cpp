#include "Symbol.h"

#include <algorithm>
#include <memory>

#include "Options.h"

namespace tavrik_cli {

namespace {

std::string Plural(int64_t N, const char* One, const char* Many) {
  return std::to_string(N) + " " + (N == 1 ? One : Many);
}

}  // namespace

TEncodeResult EncodeText(const std::u16string& Text, velmar::TQRCodeEncoding Encoding, char Level,
                         int32_t QuietZone) {
  TEncodeResult result;
  const velmar::TErrorCorrectionLevel level = LevelFor(Level);
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(Text, Encoding, level, record);

  // The encoder leaves out and replaces characters without a word; the
  // record's facts say how many, so the user hears of it.
  const velmar::TSymbolFacts& facts = record.Facts();
  if (facts.DroppedCharacters > 0)
    result.Warnings.push_back(Plural(facts.DroppedCharacters, "character", "characters") +
                              " that --encoding " + velmar::EncodingName(Encoding) +
                              " cannot carry " + (facts.DroppedCharacters == 1 ? "was" : "were") +
                              " left out");
  if (facts.ReplacedCharacters > 0) {
    const bool shiftJIS =
        facts.Encoding == velmar::qrShiftJIS || facts.Encoding == velmar::qrOptimal;
    result.Warnings.push_back(
        std::to_string(facts.ReplacedCharacters) + " character" +
        (facts.ReplacedCharacters == 1 ? " has" : "s have") +
        (shiftJIS ? " no Shift-JIS form and became '?' (--encoding utf-8 keeps them)"
                  : " no UTF-8 form (unpaired surrogates) and became U+FFFD"));
  }

  if (record.Matrix() != nullptr) {
    result.Symbol.emplace(*record.Matrix(), record.Version(), QuietZone);
    return result;
  }
  if (facts.Encoding == velmar::qrOptimal) {
    result.TooLong =
        "the text is too long for a QR Code symbol: its shortest encoding takes " +
        std::to_string(facts.DataBits) + " bits, and the largest symbol (version 40) at level " +
        std::string(1, Level) + " holds " + std::to_string(facts.CapacityBits) + " bits";
    return result;
  }
  result.TooLong =
      "the text is too long for a QR Code symbol: " + std::to_string(facts.PayloadSize) + " " +
      velmar::PayloadUnit(facts) + ", and the largest symbol (version 40) at level " +
      std::string(1, Level) + " holds " + std::to_string(facts.PayloadCapacity);
  return result;
}

}  // namespace tavrik_cli
