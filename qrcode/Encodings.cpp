// The rows of the encoding options.
#include "Encodings.h"

#include <iterator>

#include "CodePage.h"
#include "EncoderStages.h"

namespace velmar {

bool IsNumericCharacter(char16_t Code) { return Code >= u'0' && Code <= u'9'; }
// A negative value marks a character outside the set, so membership and value come from one
// lookup.
bool IsAlphanumericCharacter(char16_t Code) { return TEncoderStages::AlphanumericValue(Code) >= 0; }
// Both halves of a surrogate pair lie above this limit, so such a pair is left out whole.
bool IsLatin1Character(char16_t Code) { return Code <= 0xFF; }

namespace {

// The filter has left only characters up to U+00FF.
TByteArray Latin1Bytes(const std::u16string& Text, int32_t& Replaced) {
  // Each code unit narrows to the byte of the same value, U+00E9 to E9, so nothing is ever
  // substituted. Without the filter the high byte would be lost silently: U+0141 would come out as
  // 41, the letter A.
  Replaced = 0;
  return TByteArray(Text.begin(), Text.end());
}

TByteArray UTF8WithMarkBytes(const std::u16string& Text, int32_t& Replaced) {
  // The mark is part of the payload and counts in its size: "A" gives the four bytes EF BB BF 41,
  // and an empty text still gives three.
  TByteArray bytes{0xEF, 0xBB, 0xBF};
  const TByteArray text = UTF8Bytes(Text, Replaced);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// In ordinal order: kEncodings[e].Encoding == e.
constexpr TEncodingTraits kEncodings[] = {
    {qrAuto, "auto",
     "numeric, alphanumeric or Latin-1 when the whole text allows it, Shift-JIS otherwise",
     qmTerminator, nullptr, nullptr, "", 0},
    {qrNumeric, "numeric", "digits only, 3.3 bits each; other characters are left out", qmNumeric,
     IsNumericCharacter, nullptr, "digits", 0},
    {qrAlphanumeric, "alphanumeric",
     "0-9, A-Z, space and $%*+-./: only, 5.5 bits each; other characters are left out",
     qmAlphanumeric, IsAlphanumericCharacter, nullptr, "alphanumeric characters", 0},
    {qrISO88591, "latin-1", "one byte per character; characters above U+00FF are left out", qmByte,
     IsLatin1Character, Latin1Bytes, "bytes in Latin-1", 3},
    {qrUTF8NoBOM, "utf-8", "UTF-8 bytes", qmByte, nullptr, UTF8Bytes, "bytes in UTF-8", 26},
    {qrUTF8BOM, "utf-8-bom", "UTF-8 bytes after a byte order mark (EF BB BF)", qmByte, nullptr,
     UTF8WithMarkBytes, "bytes in UTF-8 with its byte order mark", 26},
    {qrShiftJIS, "shift-jis", "Shift-JIS bytes (code page 932), as the Tavrik window writes",
     qmByte, nullptr, ShiftJISBytes, "bytes in Shift-JIS", 20},
    {qrOptimal, "optimal",
     "the Shift-JIS bytes in the shortest mix of numeric, alphanumeric, Kanji and byte segments",
     qmTerminator, nullptr, nullptr, "bits", 20},
    {qrLossless, "lossless",
     "Shift-JIS when it carries every character unchanged, UTF-8 otherwise; in the shortest mix of "
     "segments",
     qmTerminator, nullptr, nullptr, "bits", 0},
};

// FindEncoding checks an ordinal against kEncodingCount and then uses it as an index, so a missing
// or misplaced row has to stop the build.
static_assert(std::size(kEncodings) == kEncodingCount);
constexpr bool InOrdinalOrder() {
  for (size_t i = 0; i < std::size(kEncodings); ++i)
    if (kEncodings[i].Encoding != i) return false;
  return true;
}
static_assert(InOrdinalOrder());

}  // namespace

// Null for an ordinal without a row, such as the 0xFF that PreparePayload puts in place of a value
// outside 0 to 255. The rows are static, so the pointer stays valid.
const TEncodingTraits* FindEncoding(int32_t Encoding) {
  if (Encoding < 0 || Encoding >= kEncodingCount) return nullptr;
  return &kEncodings[Encoding];
}

const char* EncodingName(TQRCodeEncoding Encoding) {
  const TEncodingTraits* row = FindEncoding(Encoding);
  return row != nullptr ? row->Name : "";
}

const char* EncodingSummary(TQRCodeEncoding Encoding) {
  const TEncodingTraits* row = FindEncoding(Encoding);
  return row != nullptr ? row->Summary : "";
}

// The match is exact, case included: "utf-8" is found, "UTF-8" is not. On false, Encoding keeps
// its old value.
bool EncodingFromName(const std::string& Name, TQRCodeEncoding& Encoding) {
  for (const TEncodingTraits& row : kEncodings) {
    if (Name == row.Name) {
      Encoding = row.Encoding;
      return true;
    }
  }
  return false;
}

// 0 makes OpeningSegments write no ECI segment. The row of qrLossless holds 0 because its
// character set depends on the text; PreparePayload asks with qrUTF8NoBOM or qrShiftJIS instead.
int32_t ECIDesignator(TQRCodeEncoding Encoding) {
  const TEncodingTraits* row = FindEncoding(Encoding);
  return row != nullptr ? row->ECIDesignator : 0;
}

// The mode is tested before the option because RefuseLongText records both: under qrUTF8NoBOM the
// row would say bytes, while PayloadSize holds code units.
const char* PayloadUnit(const TSymbolFacts& Facts) {
  // A text refused for its length was counted before any option applied.
  if (Facts.Mode == qmCodeUnits) return "UTF-16 code units";
  const TEncodingTraits* row = FindEncoding(Facts.Encoding);
  // qrAuto stays in the facts only where it chose numeric or alphanumeric
  // mode; byte mode names the character set it chose.
  if (row != nullptr && row->Encoding == qrAuto)
    row = FindEncoding(Facts.Mode == qmNumeric ? qrNumeric : qrAlphanumeric);
  return row != nullptr ? row->PayloadUnit : "";
}

}  // namespace velmar
