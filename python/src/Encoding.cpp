/*
 * Turns a request made of plain numbers into finished symbols with their facts, or into a refusal
 * text. CheckArgs belongs before Encode, which casts Family to the enum without a range check.
 * Encode fills the binding request, may swap the text for a GS1 Digital Link, and then builds one
 * symbol or a sequence, from which Take collects facts and grids.
 */
#include "Encoding.h"

#include <utility>

#include "SymbolFamily.h"

namespace velmar_python {

namespace {

velmar::TErrorCorrectionLevel LevelOf(int32_t Bits) {
  velmar::TErrorCorrectionLevel level;
  level.SetBits(Bits);
  return level;
}

// L where the family or fixed size has it, otherwise the lowest it has, as
// tavrik-encode chooses.
int32_t LevelBitsFor(const TRequestArgs& Args) {
  // A negative value means the caller chose no level; a chosen one is returned even if the family
  // lacks it.
  if (Args.LevelBits >= 0) return Args.LevelBits;
  const auto family = static_cast<velmar::TSymbolFamily>(Args.Family);
  // These are the levels' format bits in rising strength, L, M, Q, H, which is not numeric order.
  for (const int32_t bits : {1, 0, 3, 2})
    if (velmar::SymbolHasLevel(family, Args.Version, LevelOf(bits))) return bits;
  return 1;
}

std::vector<int32_t> FactsOf(const velmar::TQRCode& Record, int32_t QuietZone) {
  std::vector<int32_t> facts;
  for (const velmar::TFactField& field : velmar::FactFields())
    facts.push_back(field.Read(Record, QuietZone));
  return facts;
}

// Out.Facts is overwritten by each call, so after a sequence it holds the last record's facts,
// while each symbol keeps its own copy. A record without a matrix adds facts but no symbol, which
// Encode reads as a refusal.
void Take(const velmar::TQRCode& Record, int32_t QuietZone, TEncoded& Out) {
  Out.Facts = FactsOf(Record, QuietZone);
  const velmar::TByteMatrix* matrix = Record.Matrix();
  if (matrix != nullptr)
    Out.Symbols.push_back(
        {tavrik::TModuleGrid(*matrix, Record.Facts().Version, QuietZone), Out.Facts});
}

}  // namespace

std::string CheckArgs(const TRequestArgs& Args) {
  if (Args.Encoding < 0 || Args.Encoding >= velmar::kEncodingCount) return "no such encoding";
  if (Args.LevelBits < -1 || Args.LevelBits > 3) return "no such level";
  if (Args.Family < 0 || Args.Family >= velmar::FamilyCount()) return "no such symbol";
  // -1 passes too: Encode then uses the family's own quiet zone.
  if (Args.QuietZone < -1 || Args.QuietZone > kMostQuietZone)
    return "quiet_zone must be 0 to " + std::to_string(kMostQuietZone);
  return "";
}

TEncoded Encode(std::u16string Text, const TRequestArgs& Args, std::optional<int32_t> Parts) {
  velmar::TBindingRequest binding;
  binding.Symbol.Family = static_cast<velmar::TSymbolFamily>(Args.Family);
  binding.Symbol.Version = Args.Version;
  binding.Symbol.MaskPattern = Args.Mask;
  binding.Symbol.Height = Args.Height;
  velmar::ApplyRequestFlags(Args.Flags, binding);
  const int32_t quietZone =
      Args.QuietZone >= 0
          ? Args.QuietZone
          : velmar::SymbolQuietZone(static_cast<velmar::TSymbolFamily>(Args.Family));
  const velmar::TErrorCorrectionLevel level = LevelOf(LevelBitsFor(Args));
  TEncoded out;
  if (binding.Symbol.GS1 && binding.GS1DigitalLink) {
    std::string uri;
    out.Refusal = velmar::MakeGS1DigitalLink(Text, Args.Stem, uri, binding.GS1Options);
    if (!out.Refusal.empty()) return out;
    // From here on the encoder and the refusal text work on the link, not on the caller's text.
    Text.assign(uri.begin(), uri.end());
  }
  velmar::TEncoder encoder;
  if (!Parts) {
    velmar::TQRCode record;
    encoder.BuildSymbol(Text, Args.Encoding, level, binding.Symbol, binding.GS1Options, record);
    Take(record, quietZone, out);
    if (out.Symbols.empty())
      out.Refusal = velmar::DescribeRefusal(record.Facts(), Text, binding.GS1Options);
    return out;
  }
  std::vector<std::unique_ptr<velmar::TQRCode>> records;
  velmar::TSymbolFacts facts;
  encoder.BuildSequence(Text, Args.Encoding, level, binding.Symbol, *Parts, records, &facts);
  for (const auto& record : records) Take(*record, quietZone, out);
  // Take never ran, so a blank record carries the sequence's facts through FactsOf, giving a
  // refusal the same fields in the same order as a success.
  if (records.empty()) {
    velmar::TQRCode refused;
    refused.SetFacts(facts);
    out.Facts = FactsOf(refused, quietZone);
    out.Refusal = velmar::DescribeRefusal(facts, Text, binding.GS1Options);
  }
  return out;
}

}  // namespace velmar_python
