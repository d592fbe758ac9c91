// Which mode carries the text, and which of its code units that mode keeps.
#include "EncoderStages.h"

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

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlphanumeric(char16_t c) { return TEncoderStages::AlphanumericValue(c) >= 0; }
bool IsLatin1(char16_t c) { return c <= 0xFF; }

template <typename Pred>
bool AllOf(const std::u16string& s, Pred pred) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!pred(c)) return false;
  return true;
}

template <typename Pred>
std::u16string KeepIf(const std::u16string& s, Pred pred) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s)
    if (pred(c)) out.push_back(c);
  return out;
}

}  // namespace

int32_t TEncoderStages::AlphanumericValue(char16_t Code) {
  if (Code >= 96) return -1;
  return kAlphanumericTable[Code];
}

TMode TEncoderStages::SelectMode(const std::u16string& Content, TQRCodeEncoding& Encoding) {
  switch (Encoding) {
    case qrNumeric:
      return qmNumeric;
    case qrAlphanumeric:
      return qmAlphanumeric;
    case qrAuto:
      break;
    default:
      return qmByte;
  }
  if (AllOf(Content, IsDigit)) return qmNumeric;
  if (AllOf(Content, IsAlphanumeric)) return qmAlphanumeric;
  if (AllOf(Content, IsLatin1)) {
    Encoding = qrISO88591;
    return qmByte;
  }
  // Anything beyond Latin-1, and the empty text, goes out as Shift-JIS.
  Encoding = qrShiftJIS;
  return qmByte;
}

std::u16string TEncoderStages::RestrictTextToMode(const std::u16string& Content, TMode Mode,
                                                  TQRCodeEncoding Encoding) {
  switch (Mode) {
    case qmNumeric:
      return KeepIf(Content, IsDigit);
    case qmAlphanumeric:
      return KeepIf(Content, IsAlphanumeric);
    case qmByte:
      switch (Encoding) {
        case qrISO88591:
          return KeepIf(Content, IsLatin1);
        case qrUTF8NoBOM:
        case qrUTF8BOM:
        case qrShiftJIS:
          return Content;
        default:
          return {};
      }
    default:
      return {};
  }
}

}  // namespace velmar
