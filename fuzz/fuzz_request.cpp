// Everything a caller may ask beyond text, option and level, on arbitrary
// input: any family (and values naming none), fixed versions and masks in and
// out of range, boost, ECI, GS1, rMQR heights, structured append with any
// number of parts.
//
// Checked on every run: nothing crashes; a symbol exists exactly when the
// facts say it fits and no error is flagged; a finished record is valid, of
// its family's size for its version, every cell light or dark; a fixed
// version or mask the family has is the one used; the level is one the size
// has, never weaker than asked; a sequence is all or nothing, its records of
// one version and level, numbered in order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "VelmarQRCode.h"

using namespace velmar;

namespace {

// Strength order L < M < Q < H of format bits.
int32_t Strength(int32_t bits) { return bits == 1 ? 0 : bits == 0 ? 1 : bits == 3 ? 2 : 3; }

void CheckRecord(const TQRCode& record, TSymbolFamily family, const TSymbolRequest& request,
                 int32_t levelBits) {
  const TByteMatrix* m = record.Matrix();
  const TSymbolFacts& facts = record.Facts();
  if (m == nullptr) {
    CHECK(facts.Version == -1 && facts.Width == 0, facts.Version, facts.Width);
    return;
  }
  CHECK(record.IsValid());
  CHECK(record.Family() == family, record.Family(), family);
  CHECK(m->Width() == SymbolWidth(family, record.Version()), m->Width(), record.Version());
  CHECK(m->Height() == SymbolHeight(family, record.Version()), m->Height(), record.Version());
  CHECK(facts.Width == m->Width() && facts.Height == m->Height(), facts.Width, facts.Height);
  CHECK(record.MaskPattern() >= 0 && record.MaskPattern() < SymbolMaskCount(family),
        record.MaskPattern());
  if (request.Version >= 1 && request.Version <= SymbolSizeCount(family))
    CHECK(record.Version() == request.Version, record.Version(), request.Version);
  if (request.MaskPattern >= 0 && request.MaskPattern < SymbolMaskCount(family))
    CHECK(record.MaskPattern() == request.MaskPattern, record.MaskPattern(), request.MaskPattern);
  if (family == sfRMQR && request.Height >= 7 && request.Height <= 17 && request.Version == 0)
    CHECK(m->Height() == request.Height, m->Height(), request.Height);
  const TErrorCorrectionLevel& level = *record.ECLevel();
  CHECK(SymbolHasLevel(family, record.Version(), level), level.Bits());
  CHECK(Strength(level.Bits()) >= Strength(levelBits), level.Bits(), levelBits);
  CHECK(request.Boost || level.Bits() == levelBits, level.Bits(), levelBits);
  CHECK(facts.DataBits <= facts.CapacityBits, facts.DataBits, facts.CapacityBits);
  for (int32_t y = 0; y < m->Height(); ++y)
    for (int32_t x = 0; x < m->Width(); ++x) CHECK(m->Get(x, y) == 0 || m->Get(x, y) == 1, x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const auto encoding = in.ConsumeIntegral<uint8_t>() % (kEncodingCount + 2);
  const auto family = static_cast<TSymbolFamily>(in.ConsumeIntegral<uint8_t>() % 4);
  const int32_t levelBits = in.ConsumeIntegral<uint8_t>() % 4;
  TSymbolRequest request;
  request.Family = family;
  request.Version = in.ConsumeIntegralInRange<int32_t>(-2, 42);
  request.MaskPattern = in.ConsumeIntegralInRange<int32_t>(-2, 9);
  request.Height = in.ConsumeIntegralInRange<int32_t>(-1, 19);
  request.Boost = in.ConsumeBool();
  request.ECI = in.ConsumeBool();
  request.GS1 = in.ConsumeIntegral<uint8_t>() < 32;
  const int32_t parts = in.ConsumeIntegralInRange<int32_t>(-1, 17);
  const bool sequence = in.ConsumeIntegral<uint8_t>() < 48;

  // The rest is the text, little-endian code units; GS1 strings are mostly
  // ASCII, so half of those runs take the bytes as they are.
  const std::vector<uint8_t> raw = in.ConsumeRemainingBytes<uint8_t>();
  std::u16string text;
  if (request.GS1 && !raw.empty() && raw[0] % 2 == 0) {
    for (size_t i = 1; i < raw.size(); ++i) text.push_back(static_cast<char16_t>(raw[i] & 0x7F));
  } else {
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
      text.push_back(static_cast<char16_t>(raw[i] | (raw[i + 1] << 8)));
  }
  TErrorCorrectionLevel level;
  level.SetBits(levelBits);

  if (!sequence) {
    TEncoder encoder;
    TQRCode record;
    encoder.BuildSymbol(text, encoding, level, request, record);
    // No symbol is always flagged; a symbol may carry a stage's flag.
    if (record.Matrix() == nullptr) CHECK(encoder.EncoderError());
    CheckRecord(record, family, request, levelBits);
    return 0;
  }

  TEncoder encoder;
  std::vector<std::unique_ptr<TQRCode>> symbols;
  TSymbolFacts facts;
  encoder.BuildSequence(text, encoding, level, request, parts, symbols, &facts);
  CHECK(symbols.empty() == encoder.EncoderError(), symbols.size());
  if (symbols.empty()) return 0;
  CHECK(family == sfQR, family);
  CHECK(symbols.size() >= 2 && symbols.size() <= 16, symbols.size());
  CHECK(parts == 0 || symbols.size() == static_cast<size_t>(parts), symbols.size(), parts);
  for (size_t p = 0; p < symbols.size(); ++p) {
    const TQRCode& record = *symbols[p];
    CHECK(record.Matrix() != nullptr, p);
    CheckRecord(record, family, request, levelBits);
    CHECK(record.Version() == symbols.front()->Version(), record.Version());
    CHECK(record.ECLevel()->Bits() == symbols.front()->ECLevel()->Bits(), p);
    CHECK(record.Facts().SequencePosition == static_cast<int32_t>(p) + 1,
          record.Facts().SequencePosition);
    CHECK(record.Facts().SequenceTotal == static_cast<int32_t>(symbols.size()),
          record.Facts().SequenceTotal);
  }
  return 0;
}
