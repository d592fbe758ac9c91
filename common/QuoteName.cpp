#include "QuoteName.h"

#include <cstdint>
#include <cstdio>

namespace tavrik {

namespace {

// The length of the well-formed UTF-8 sequence at Text[At] and its code
// point, or 0 when the bytes there are not one.
size_t Utf8Sequence(const std::string& Text, size_t At, uint32_t& CodePoint) {
  const auto byte = [&Text](size_t i) { return static_cast<uint8_t>(Text[i]); };
  const uint8_t lead = byte(At);
  size_t length = 0;
  uint32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, CodePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, CodePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, CodePoint = lead & 0x07u;
  } else {
    return 0;
  }
  if (At + length > Text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(At + i) & 0xC0u) != 0x80u) return 0;
    CodePoint = (CodePoint << 6) | (byte(At + i) & 0x3Fu);
  }
  if (CodePoint < min || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
    return 0;
  return length;
}

// Characters a terminal does not show as themselves: C1 controls, the line
// and paragraph separators, and the bidirectional controls, which would
// reorder the rest of the message (U+202E turns "gnp.exe" into "exe.png").
bool Hidden(uint32_t CodePoint) {
  return CodePoint < 0xA0 || CodePoint == 0x061C || CodePoint == 0x200E || CodePoint == 0x200F ||
         (CodePoint >= 0x2028 && CodePoint <= 0x202E) ||
         (CodePoint >= 0x2066 && CodePoint <= 0x2069);
}

void AppendHex(std::string& Out, const char* Format, uint32_t Value) {
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, Format, static_cast<unsigned>(Value));
  Out += buffer;
}

}  // namespace

std::string QuoteName(const std::string& Name) {
  std::string out = "'";
  for (size_t i = 0; i < Name.size();) {
    const auto ch = static_cast<uint8_t>(Name[i]);
    if (ch < 0x80) {
      switch (ch) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\'':
          out += "\\'";
          break;
        case '\\':
          out += "\\\\";
          break;
        default:
          if (ch < 0x20 || ch == 0x7F)
            AppendHex(out, "\\x%02X", ch);
          else
            out += static_cast<char>(ch);
      }
      ++i;
      continue;
    }
    uint32_t codePoint = 0;
    const size_t length = Utf8Sequence(Name, i, codePoint);
    if (length == 0) {
      AppendHex(out, "\\x%02X", ch);
      ++i;
    } else if (Hidden(codePoint)) {
      AppendHex(out, "\\u%04X", codePoint);
      i += length;
    } else {
      out.append(Name, i, length);
      i += length;
    }
  }
  out += '\'';
  return out;
}

}  // namespace tavrik
