#include "Symbol.h"

#include <algorithm>
#include <memory>

#include "CodePage.h"
#include "Options.h"

namespace tavrik_cli {

namespace {

// Characters, counting a surrogate pair once.
size_t CountCharacters(const std::u16string& Text) {
  return static_cast<size_t>(
      std::count_if(Text.begin(), Text.end(), [](char16_t u) { return u < 0xDC00 || u > 0xDFFF; }));
}

// Data bits of N characters in the mode (ISO/IEC 18004, 7.4.3 to 7.4.5).
int64_t DataBits(velmar::TMode Mode, int64_t N) {
  switch (Mode) {
    case velmar::qmNumeric:
      return 10 * (N / 3) + (N % 3 == 0 ? 0 : N % 3 == 1 ? 4 : 7);
    case velmar::qmAlphanumeric:
      return 11 * (N / 2) + 6 * (N % 2);
    default:
      return 8 * N;
  }
}

// The most characters (bytes in byte mode) a version 40 symbol holds at the
// level in the mode.
int64_t Capacity(velmar::TMode Mode, const velmar::TErrorCorrectionLevel& Level) {
  const auto v40 = velmar::TVersion::GetVersionForNumber(40);
  const int64_t dataBits =
      8 * int64_t{v40->GetTotalCodewords() - v40->GetECBlocksForLevel(Level).GetTotalECCodewords()};
  const int64_t headerBits = 4 + velmar::CharCountBitWidth(Mode, 40);
  int64_t n = 0;
  while (headerBits + DataBits(Mode, n + 1) <= dataBits) ++n;
  return n;
}

std::string ByteUnit(velmar::TQRCodeEncoding Encoding) {
  switch (Encoding) {
    case velmar::qrISO88591:
      return "bytes in Latin-1";
    case velmar::qrUTF8NoBOM:
      return "bytes in UTF-8";
    case velmar::qrUTF8BOM:
      return "bytes in UTF-8 with its byte order mark";
    default:
      return "bytes in Shift-JIS";
  }
}

}  // namespace

TEncodeResult EncodeText(const std::u16string& Text, velmar::TQRCodeEncoding Encoding, char Level,
                         int32_t QuietZone) {
  TEncodeResult result;
  const velmar::TErrorCorrectionLevel level = LevelFor(Level);

  // The encoder's own first stages, run on the side, tell what the symbol
  // will carry; the encoder drops and replaces characters without a word.
  velmar::TEncoder probe;
  velmar::TQRCodeEncoding effective = Encoding;
  const velmar::TMode mode = probe.SelectMode(Text, effective);
  const std::u16string kept = probe.RestrictTextToMode(Text, mode, effective);
  const size_t dropped = CountCharacters(Text) - CountCharacters(kept);
  if (dropped > 0)
    result.Warnings.push_back(std::to_string(dropped) + " character" + (dropped == 1 ? "" : "s") +
                              " that --encoding " + EncodingName(Encoding) + " cannot carry " +
                              (dropped == 1 ? "was" : "were") + " left out");
  if (mode == velmar::qmByte && effective == velmar::qrShiftJIS) {
    // Shift-JIS trail bytes never take the value 3F, so every '?' beyond the
    // text's own stands for a character without a Shift-JIS form.
    const auto bytes = velmar::ToShiftJIS(kept);
    const auto marks = std::count(bytes.begin(), bytes.end(), uint8_t{'?'}) -
                       std::count(kept.begin(), kept.end(), u'?');
    if (marks > 0)
      result.Warnings.push_back(std::to_string(marks) + " character" +
                                (marks == 1 ? " has" : "s have") +
                                " no Shift-JIS form and became '?' (--encoding utf-8 keeps them)");
  }

  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(Text, Encoding, level, record);
  if (record.Matrix() != nullptr) {
    result.Symbol.emplace(*record.Matrix(), record.Version(), QuietZone);
    return result;
  }

  velmar::TBitArray bits;
  probe.AppendTextBits(kept, mode, bits, effective);
  const int64_t have =
      mode == velmar::qmByte ? bits.GetSizeInBytes() : static_cast<int64_t>(kept.size());
  const std::string unit = mode == velmar::qmNumeric        ? "digits"
                           : mode == velmar::qmAlphanumeric ? "alphanumeric characters"
                                                            : ByteUnit(effective);
  result.TooLong = "the text is too long for a QR Code symbol: " + std::to_string(have) + " " +
                   unit + ", and the largest symbol (version 40) at level " +
                   std::string(1, Level) + " holds " + std::to_string(Capacity(mode, level));
  return result;
}

}  // namespace tavrik_cli
