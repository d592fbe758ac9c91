/*
 * Turns one text and its settings into finished symbols, or into a failure with its reason.
 * EncodeText picks a single symbol or a sequence; both paths ask the encoder, gather warnings from
 * the facts it reports, and hand a refusal to Fail. SizeLacksEncoding is a separate check that
 * needs no text, and asks whether a fixed size can carry the chosen encoding at all.
 */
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
    // Goes by the encoding the facts report, not the one asked for, which may differ; the message
    // on dropped characters names the one asked for. qrOptimal counts as Shift-JIS here.
    const bool shiftJIS =
        Facts.Encoding == velmar::qrShiftJIS || Facts.Encoding == velmar::qrOptimal;
    warnings.push_back(std::to_string(Facts.ReplacedCharacters) + " character" +
                       (Facts.ReplacedCharacters == 1 ? " has" : "s have") +
                       (shiftJIS ? " no Shift-JIS form and became '?' (--encoding utf-8 keeps them)"
                                 : " no UTF-8 form (unpaired surrogates) and became U+FFFD"));
  }
  return warnings;
}

// The library's reason in its own words; a text at fault for its size
// (too long, or of a mode the size lacks) is TooLong, anything else Refused.
TEncodeResult Fail(TEncodeResult Result, const velmar::TSymbolFacts& Facts,
                   const std::u16string& Text, uint32_t GS1Options = 0) {
  const bool size = Facts.Reason == velmar::rfTooLong ||
                    (Facts.Reason == velmar::rfNotCarried && Facts.ReasonItem == velmar::riMode);
  Result.Failure = size ? TEncodeFailure::TooLong : TEncodeFailure::Refused;
  Result.Reason = velmar::DescribeRefusal(Facts, Text, GS1Options);
  return Result;
}

TEncodeResult EncodeOne(const std::u16string& Given, const TSymbolSettings& Settings) {
  TEncodeResult result;
  // --gs1-digital-link: the element string's URI is the text.
  std::u16string Text = Given;
  // The link needs both the GS1 request and a stem; without either, the text goes on unchanged.
  if (Settings.Request.GS1 && Settings.GS1DigitalLink) {
    std::string uri;
    const std::string reason =
        velmar::MakeGS1DigitalLink(Given, *Settings.GS1DigitalLink, uri, Settings.GS1Options);
    if (!reason.empty()) {
      result.Failure = TEncodeFailure::Refused;
      result.Reason = reason;
      return result;
    }
    // Widens each byte to one UTF-16 unit, which keeps the text intact only for ASCII. From here
    // on Text is the URI, so a refusal further down is described against it and not against Given.
    Text.assign(uri.begin(), uri.end());
  }
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(Text, Settings.Encoding, Settings.Level, Settings.Request,
                      Settings.GS1Options, record);
  const velmar::TSymbolFacts& facts = record.Facts();
  // Read before the outcome is known, so a failed result carries its warnings too. A null Matrix
  // is what marks the failure.
  result.Warnings = WarningsOf(facts, Settings.Encoding);
  if (record.Matrix() != nullptr) {
    result.Symbols.emplace_back(*record.Matrix(), record.Version(), Settings.QuietZone);
    return result;
  }
  return Fail(result, facts, Text, Settings.GS1Options);
}

// Parts arrives here as 0 or as a count other than 1 and goes to the encoder as it is. An empty
// records list means failure; otherwise the symbols keep the order of the records.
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
  return Fail(result, facts, Text);
}

}  // namespace

TEncodeResult EncodeText(const std::u16string& Text, const TSymbolSettings& Settings) {
  return Settings.Parts == 1 ? EncodeOne(Text, Settings) : EncodeSequence(Text, Settings);
}

// Returns at once when no size is fixed, since Version is then 0 or less.
std::string SizeLacksEncoding(const TSymbolSettings& Settings) {
  const velmar::TSymbolRequest& request = Settings.Request;
  // auto, optimal and lossless choose their modes by the text; GS1 chooses
  // its own.
  if (request.Version <= 0 || request.GS1 || Settings.Encoding == velmar::qrAuto ||
      Settings.Encoding == velmar::qrOptimal || Settings.Encoding == velmar::qrLossless)
    return "";
  velmar::TEncoder encoder;
  velmar::TQRCode probe;
  encoder.BuildSymbol(u"", Settings.Encoding, Settings.Level, request, probe);
  // Only a missing matrix together with a capacity of 0 counts as a size that lacks the encoding.
  // A probe that fails with some capacity left returns empty, so this check does not report that
  // failure.
  if (probe.Matrix() != nullptr || probe.Facts().PayloadCapacity != 0) return "";
  return velmar::SymbolSizeName(request.Family, request.Version) + " cannot hold " +
         velmar::PayloadUnit(probe.Facts()) + " (--encoding " +
         velmar::EncodingName(Settings.Encoding) + "): choose a larger size or another encoding";
}

}  // namespace tavrik_cli
