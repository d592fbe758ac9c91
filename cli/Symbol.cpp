#include "Symbol.h"

#include <algorithm>
#include <memory>

namespace tavrik_cli {

namespace {

std::string Plural(int64_t N, const char* One, const char* Many) {
  return std::to_string(N) + " " + (N == 1 ? One : Many);
}

}  // namespace

TEncodeResult EncodeText(const std::u16string& Text, const TSymbolSettings& Settings) {
  TEncodeResult result;
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(Text, Settings.Encoding, Settings.Level, record);

  // The encoder leaves out and replaces characters without a word; the
  // record's facts say how many, so the user hears of it.
  const velmar::TSymbolFacts& facts = record.Facts();
  if (facts.DroppedCharacters > 0)
    result.Warnings.push_back(Plural(facts.DroppedCharacters, "character", "characters") +
                              " that --encoding " + velmar::EncodingName(Settings.Encoding) +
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
    result.Symbol.emplace(*record.Matrix(), record.Version(), Settings.QuietZone);
    return result;
  }
  if (facts.Encoding == velmar::qrOptimal) {
    result.TooLong = "the text is too long for a QR Code symbol: its shortest encoding takes " +
                     std::to_string(facts.DataBits) +
                     " bits, and the largest symbol (version 40) at level " +
                     std::string(1, Settings.Level.Name()) + " holds " +
                     std::to_string(facts.CapacityBits) + " bits";
    return result;
  }
  result.TooLong =
      "the text is too long for a QR Code symbol: " + std::to_string(facts.PayloadSize) + " " +
      velmar::PayloadUnit(facts) + ", and the largest symbol (version 40) at level " +
      std::string(1, Settings.Level.Name()) + " holds " + std::to_string(facts.PayloadCapacity);
  return result;
}

}  // namespace tavrik_cli
