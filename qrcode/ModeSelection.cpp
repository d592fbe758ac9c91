// Which mode carries the text, and which of its code units that mode keeps.
#include "EncoderStages.h"
#include "Encodings.h"

namespace velmar {

namespace {

// ISO/IEC 18004 alphanumeric values for code units 0..95.
constexpr int8_t kAlphanumericTable[96] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 0x00
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 0x10
    36, -1, -1, -1, 37, 38, -1, -1, -1, -1, 39, 40, -1, 41, 42, 43,  // 0x20
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  44, -1, -1, -1, -1, -1,  // 0x30
    -1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,  // 0x40
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, -1, -1, -1, -1, -1,  // 0x50
};

// Whether the option's filter keeps every character; false for the empty
// text, which qrAuto sends to Shift-JIS.
bool KeepsAll(const std::u16string& s, TQRCodeEncoding Encoding) {
  if (s.empty()) return false;
  const auto keeps = FindEncoding(Encoding)->Keeps;
  for (char16_t c : s)
    if (!keeps(c)) return false;
  return true;
}

}  // namespace

int32_t TEncoderStages::AlphanumericValue(char16_t Code) {
  if (Code >= 96) return -1;
  return kAlphanumericTable[Code];
}

TMode TEncoderStages::SelectMode(const std::u16string& Content, TQRCodeEncoding& Encoding) {
  const TEncodingTraits* row = FindEncoding(Encoding);
  // An option no row names is byte mode with no bytes (RestrictTextToMode).
  if (row == nullptr) return qmByte;
  // qrOptimal mixes modes in a stage of its own; asked here, it is byte mode,
  // as the Shift-JIS text it carries.
  if (Encoding == qrOptimal || Encoding == qrLossless) return qmByte;
  if (Encoding != qrAuto) return row->Mode;
  // Anything beyond Latin-1, and the empty text, goes out as Shift-JIS.
  for (TQRCodeEncoding candidate : {qrNumeric, qrAlphanumeric, qrISO88591}) {
    if (!KeepsAll(Content, candidate)) continue;
    if (FindEncoding(candidate)->Mode == qmByte) Encoding = candidate;
    return FindEncoding(candidate)->Mode;
  }
  Encoding = qrShiftJIS;
  return qmByte;
}

std::u16string TEncoderStages::RestrictTextToMode(const std::u16string& Content, TMode Mode,
                                                  TQRCodeEncoding Encoding) {
  // Numeric and alphanumeric text is filtered by its mode, whichever option
  // chose it; bytes by the character set.
  const TEncodingTraits* row = Mode == qmNumeric        ? FindEncoding(qrNumeric)
                               : Mode == qmAlphanumeric ? FindEncoding(qrAlphanumeric)
                               : Mode == qmByte         ? FindEncoding(Encoding)
                                                        : nullptr;
  if (row == nullptr || (Mode == qmByte && row->Bytes == nullptr)) return {};
  if (row->Keeps == nullptr) return Content;
  std::u16string out;
  out.reserve(Content.size());
  for (char16_t c : Content)
    if (row->Keeps(c)) out.push_back(c);
  return out;
}

}  // namespace velmar
