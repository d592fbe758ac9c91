#include "Symbol.h"

#include <climits>
#include <memory>

#include "SymbolFamily.h"

namespace tavrik_cli {

namespace {

std::string Plural(int64_t N, const char* One, const char* Many) {
  return std::to_string(N) + " " + (N == 1 ? One : Many);
}

// The encoder leaves out and replaces characters without a word; the facts
// say how many, so the user hears of it.
std::vector<std::string> WarningsOf(const velmar::TSymbolFacts& Facts,
                                    velmar::TQRCodeEncoding Encoding) {
  std::vector<std::string> warnings;
  if (Facts.DroppedCharacters > 0)
    warnings.push_back(Plural(Facts.DroppedCharacters, "character", "characters") +
                       " that --encoding " + velmar::EncodingName(Encoding) + " cannot carry " +
                       (Facts.DroppedCharacters == 1 ? "was" : "were") + " left out");
  if (Facts.ReplacedCharacters > 0) {
    const bool shiftJIS =
        Facts.Encoding == velmar::qrShiftJIS || Facts.Encoding == velmar::qrOptimal;
    warnings.push_back(std::to_string(Facts.ReplacedCharacters) + " character" +
                       (Facts.ReplacedCharacters == 1 ? " has" : "s have") +
                       (shiftJIS ? " no Shift-JIS form and became '?' (--encoding utf-8 keeps them)"
                                 : " no UTF-8 form (unpaired surrogates) and became U+FFFD"));
  }
  return warnings;
}

const velmar::TFamilyDescription& Described(velmar::TSymbolFamily Family) {
  return *velmar::DescriptionOf(Family);
}

// "version 5", "M2", "R13x77".
std::string SizeName(velmar::TSymbolFamily Family, int32_t Version) {
  return Described(Family).SizeInText + velmar::SymbolSizeName(Family, Version);
}

// The symbol the capacity in a message belongs to: the largest the
// settings allow, or the one they fix.
std::string CapacitySymbol(const velmar::TSymbolFacts& Facts, const TSymbolSettings& Settings) {
  const std::string size = SizeName(Facts.Family, Facts.CapacityVersion);
  if (Settings.Request.Version > 0) return size;
  if (Described(Facts.Family).HeightPrefix != nullptr && Settings.Request.Height > 0)
    return "the widest symbol of height " + std::to_string(Settings.Request.Height) + " (" + size +
           ")";
  return "the largest symbol (" + size + ")";
}

// "the text is too long for a QR Code symbol: 2954 bytes in Shift-JIS, and
// the largest symbol (version 40) at level L holds 2953". Subject names the
// symbols; a Piece's facts are those of the largest piece of a sequence.
std::string TooLong(const velmar::TSymbolFacts& Facts, const TSymbolSettings& Settings,
                    const std::string& Subject, bool Piece) {
  std::string message = "the text is too long for " + Subject + ": ";
  const std::string holds = ", and " + CapacitySymbol(Facts, Settings) + " at level " +
                            std::string(1, Settings.Level.Name()) + " holds ";
  const std::string header = Piece ? " beside the structured append header" : "";
  // Under the optimal split (and GS1) what fits depends on the split: bits.
  if (Facts.Encoding == velmar::qrOptimal)
    return message + (Piece ? "its largest piece" : "its shortest encoding") + " takes " +
           std::to_string(Facts.DataBits) + " bits" + holds + std::to_string(Facts.CapacityBits) +
           " bits" + header;
  return message + (Piece ? "its largest piece is " : "") + std::to_string(Facts.PayloadSize) +
         " " + velmar::PayloadUnit(Facts) + holds + std::to_string(Facts.PayloadCapacity) + header;
}

TEncodeResult Fail(TEncodeResult Result, TEncodeFailure Failure, std::string Reason) {
  Result.Failure = Failure;
  Result.Reason = std::move(Reason);
  return Result;
}

std::string GS1Refused(const std::u16string& Text) {
  return "the text is not a valid GS1 element string: " + velmar::DescribeGS1Error(Text);
}

TEncodeResult EncodeOne(const std::u16string& Text, const TSymbolSettings& Settings) {
  TEncodeResult result;
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(Text, Settings.Encoding, Settings.Level, Settings.Request, record);
  const velmar::TSymbolFacts& facts = record.Facts();
  result.Warnings = WarningsOf(facts, Settings.Encoding);
  if (record.Matrix() != nullptr) {
    result.Symbols.emplace_back(*record.Matrix(), record.Version(), Settings.QuietZone);
    return result;
  }
  if (facts.GS1Error != 0) return Fail(result, TEncodeFailure::Refused, GS1Refused(Text));
  // A fixed size may lack the modes the text needs (M1 holds digits only):
  // no split at all under optimal, no capacity in the mode auto chose.
  const bool optimal = facts.Encoding == velmar::qrOptimal;
  if (Settings.Request.Version > 0 &&
      (optimal ? facts.DataBits == INT32_MAX : facts.PayloadCapacity == 0))
    return Fail(result, TEncodeFailure::TooLong,
                velmar::SymbolSizeName(facts.Family, Settings.Request.Version) + " cannot hold " +
                    (optimal ? std::string("the text in any mode it has")
                             : std::string(velmar::PayloadUnit(facts)) +
                                   ", which --encoding auto chose for the text"));
  std::string subject = Described(facts.Family).SymbolNoun;
  if (Settings.Request.Version > 0)
    subject += std::string(" of ") + Described(facts.Family).SizeAfterOf +
               velmar::SymbolSizeName(facts.Family, Settings.Request.Version);
  return Fail(result, TEncodeFailure::TooLong, TooLong(facts, Settings, subject, false));
}

TEncodeResult EncodeSequence(const std::u16string& Text, const TSymbolSettings& Settings) {
  TEncodeResult result;
  velmar::TEncoder encoder;
  std::vector<std::unique_ptr<velmar::TQRCode>> records;
  velmar::TSymbolFacts facts;
  encoder.BuildSequence(Text, Settings.Encoding, Settings.Level, Settings.Request, Settings.Parts,
                        records, &facts);
  result.Warnings = WarningsOf(facts, Settings.Encoding);
  if (!records.empty()) {
    for (const auto& record : records)
      result.Symbols.emplace_back(*record->Matrix(), record->Version(), Settings.QuietZone);
    return result;
  }
  const int32_t parts = Settings.Parts == 0 ? 2 : Settings.Parts;
  // Nothing was measured: the text has fewer characters than parts.
  if (facts.CapacityBits == 0)
    return Fail(result, TEncodeFailure::Refused,
                "the text is too short for " + std::to_string(parts) +
                    " symbols: each takes one character at least");
  const std::string subject = Settings.Parts == 0
                                  ? "16 QR Code symbols, the most a sequence has"
                                  : std::to_string(Settings.Parts) + " QR Code symbols";
  return Fail(result, TEncodeFailure::TooLong, TooLong(facts, Settings, subject, true));
}

}  // namespace

TEncodeResult EncodeText(const std::u16string& Text, const TSymbolSettings& Settings) {
  return Settings.Parts == 1 ? EncodeOne(Text, Settings) : EncodeSequence(Text, Settings);
}

}  // namespace tavrik_cli
