// 16-bit text to UTF-8 and to code page 932, both our own: code page 932
// through a table generated from glibc's iconv (CodePage932Table.h), so the
// library needs no iconv at run time.
#include "CodePage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "CodePage932LookAlikes.h"
#include "CodePage932Table.h"

namespace velmar {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void PutUTF8(uint32_t cp, std::vector<uint8_t>& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<uint8_t>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<uint8_t>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  }
}

// Number of code units of the character starting at i (a valid pair is one
// character).
size_t CharLength(const std::u16string& s, size_t i) {
  return (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) ? 2 : 1;
}

}  // namespace

TByteArray UTF8Bytes(const std::u16string& Text, int32_t& Replaced) {
  TByteArray out;
  int32_t replaced = 0;
  out.reserve(Text.size() * 3);
  for (size_t i = 0; i < Text.size();) {
    const char16_t c = Text[i];
    if (CharLength(Text, i) == 2) {
      const uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                          (static_cast<uint32_t>(Text[i + 1]) - 0xDC00);
      PutUTF8(cp, out);
      i += 2;
    } else {
      const bool unpaired = IsHighSurrogate(c) || IsLowSurrogate(c);
      replaced += unpaired ? 1 : 0;
      PutUTF8(unpaired ? 0xFFFD : c, out);
      ++i;
    }
  }
  Replaced = replaced;
  return out;
}

namespace {

// The forms, decoded from cp932::kPairs: bit u % 64
// of Mapped[u / 64] is set when code point u has a form; Ranks gives how
// many code points below each word have one, so that a form is found in
// Forms, in code point order, with one popcount.
struct TCodePage932 {
  std::array<uint64_t, 1024> Mapped{};
  std::array<uint16_t, 1024> Ranks{};
  std::array<uint16_t, cp932::kFormCount> Forms{};
};

#ifndef __EMSCRIPTEN__
constexpr uint32_t ReadVarint(size_t& At) {
  uint32_t value = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = cp932::kPairs[At++];
    value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// Calls Visit(code point, form) for every pair of cp932::kPairs.
template <typename TVisit>
constexpr void ForEachForm(TVisit Visit) {
  uint32_t form = 0;
  int32_t point = 0;
  for (size_t at = 0; at < std::size(cp932::kPairs);) {
    form += ReadVarint(at);
    const uint32_t step = ReadVarint(at);
    point +=
        (step & 1) != 0 ? -static_cast<int32_t>((step + 1) / 2) : static_cast<int32_t>(step / 2);
    Visit(static_cast<uint16_t>(point), static_cast<uint16_t>(form));
  }
}

// Two passes, the bitmap and then the forms at their ranks: nothing to
// allocate.
constexpr TCodePage932 DecodeCodePage932() {
  TCodePage932 table;
  ForEachForm([&](uint16_t u, uint16_t) { table.Mapped[u / 64] |= uint64_t{1} << (u % 64); });
  int count = 0;
  for (size_t i = 0; i < table.Ranks.size(); ++i) {
    table.Ranks[i] = static_cast<uint16_t>(count);
    count += std::popcount(table.Mapped[i]);
  }
  ForEachForm([&](uint16_t u, uint16_t f) {
    const uint64_t bit = uint64_t{1} << (u % 64);
    table.Forms[table.Ranks[u / 64] + std::popcount(table.Mapped[u / 64] & (bit - 1))] = f;
  });
  return table;
}
#endif

#ifdef __EMSCRIPTEN__
// A browser fetches no table: its own Shift-JIS decoder gives the forms as
// the module loads (SetCodePage932Forms).
TCodePage932 kTable;
#else
// Decoded by the compiler into read-only data: a process pays nothing for
// it at start-up, and only for the pages it touches.
constexpr TCodePage932 kTable = DecodeCodePage932();
#endif

// The form of one BMP code unit (00XX or HHLL), or -1 without one.
int32_t FormOf(char16_t c) {
  const uint64_t word = kTable.Mapped[c / 64];
  const uint64_t bit = uint64_t{1} << (c % 64);
  if ((word & bit) == 0) return -1;
  return kTable.Forms[kTable.Ranks[c / 64] + std::popcount(word & (bit - 1))];
}

}  // namespace

#ifdef __EMSCRIPTEN__
bool SetCodePage932Forms(std::span<uint16_t, 0x10000> Forms) {
  // ASCII is itself (U+0000 too, whose form alone is 0); a decoder gives no
  // look-alike's form.
  for (uint16_t u = 0; u < 0x80; ++u) Forms[u] = u;
  for (size_t i = 0; i < std::size(cp932::kLookAlikes); ++i)
    Forms[cp932::kLookAlikes[i]] = cp932::kLookAlikeForms[i];
  kTable = TCodePage932{};
  int32_t count = 0;
  for (size_t u = 0; u < Forms.size(); ++u) {
    if (u % 64 == 0) kTable.Ranks[u / 64] = static_cast<uint16_t>(count);
    if (Forms[u] == 0 && u != 0) continue;
    if (count == cp932::kFormCount) return false;
    kTable.Mapped[u / 64] |= uint64_t{1} << (u % 64);
    kTable.Forms[static_cast<size_t>(count++)] = Forms[u];
  }
  return count == cp932::kFormCount;
}
#endif

// Every character beyond the BMP (a surrogate pair), and every unpaired
// surrogate, lacks a form: one '?' each.
TByteArray ShiftJISBytes(const std::u16string& Text, int32_t& Replaced) {
  TByteArray out;
  out.reserve(Text.size() * 2);
  int32_t replaced = 0;
  for (size_t i = 0; i < Text.size();) {
    if (Text[i] < 0x80) {  // ASCII is itself
      out.push_back(static_cast<uint8_t>(Text[i++]));
      continue;
    }
    const size_t len = CharLength(Text, i);
    const int32_t form = len == 1 ? FormOf(Text[i]) : -1;
    if (form < 0) {
      out.push_back('?');
      ++replaced;
    } else if (form > 0xFF) {
      out.push_back(static_cast<uint8_t>(form >> 8));
      out.push_back(static_cast<uint8_t>(form & 0xFF));
    } else {
      out.push_back(static_cast<uint8_t>(form));
    }
    i += len;
  }
  Replaced = replaced;
  return out;
}

bool ShiftJISKeeps(const std::u16string& Text) {
  for (const char16_t c : Text) {
    if (c < 0x80) continue;
    // A surrogate (paired or not) has no form.
    if (FormOf(c) < 0) return false;
    if (std::binary_search(std::begin(cp932::kLookAlikes), std::end(cp932::kLookAlikes), c))
      return false;
  }
  return true;
}

std::u16string TextFromUTF8(const std::string& Text) {
  std::u16string out;
  out.reserve(Text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(Text.data());
  const size_t n = Text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = s[i];
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    auto cont = [&](size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF && cont(1)) {
      cp = ((b & 0x1FU) << 6) | (s[i + 1] & 0x3FU);
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
      cp = ((b & 0x0FU) << 12) | ((s[i + 1] & 0x3FU) << 6) | (s[i + 2] & 0x3FU);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      cp = ((b & 0x07U) << 18) | ((s[i + 1] & 0x3FU) << 12) | ((s[i + 2] & 0x3FU) << 6) |
           (s[i + 3] & 0x3FU);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

}  // namespace velmar
