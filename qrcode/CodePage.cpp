// 16-bit text to UTF-8 (our own) and to code page 932 (glibc iconv).
#include "CodePage.h"

#include <iconv.h>

#include <cerrno>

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

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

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

void ConvertRun(const std::u16string& Text, int32_t& Replaced, std::vector<uint8_t>& Out) {
  std::vector<uint8_t> out;
  if (Text.empty()) return;

  // Plain ASCII needs no table: CP932 maps 00..7F to themselves.
  bool ascii = true;
  for (char16_t c : Text) ascii = ascii && c < 0x80;
  if (ascii) {
    Out.insert(Out.end(), Text.begin(), Text.end());
    return;
  }

  Iconv conv("CP932", "UTF-16LE");
  if (!conv.ok()) {
    // Without a CP932 table only ASCII can be written faithfully.
    for (size_t i = 0; i < Text.size(); i += CharLength(Text, i)) {
      out.push_back(Text[i] < 0x80 ? static_cast<uint8_t>(Text[i]) : '?');
      Replaced += Text[i] < 0x80 ? 0 : 1;
    }
    Out.insert(Out.end(), out.begin(), out.end());
    return;
  }

  // UTF-16LE bytes of the text, independent of the host's byte order.
  std::string in;
  in.reserve(Text.size() * 2);
  for (char16_t c : Text) {
    in.push_back(static_cast<char>(c & 0xFF));
    in.push_back(static_cast<char>(c >> 8));
  }

  out.resize(Text.size() * 2 + 8);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  size_t produced = 0;
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(out.data()) + produced;
    size_t outLeft = out.size() - produced;
    const size_t rc = iconv(conv.get(), &inPtr, &inLeft, &outPtr, &outLeft);
    produced = out.size() - outLeft;
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ or EINVAL: one character the code page cannot hold (an
    // unpaired surrogate counts as one). Put '?' and go on after it.
    const size_t unit = (in.size() - inLeft) / 2;
    const size_t len = CharLength(Text, unit);
    if (produced == out.size()) out.resize(out.size() * 2);
    out[produced++] = '?';
    ++Replaced;
    inPtr += 2 * len;
    inLeft -= 2 * len;
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state (CP932 has none, but be proper).
  char* outPtr = reinterpret_cast<char*>(out.data()) + produced;
  size_t outLeft = out.size() - produced;
  iconv(conv.get(), nullptr, nullptr, &outPtr, &outLeft);
  produced = out.size() - outLeft;
  out.resize(produced);
  Out.insert(Out.end(), out.begin(), out.end());
}

// U+E0000 to U+E007F, the tag characters: glibc's converter drops them
// without a trace, where every other character without a form becomes '?'.
bool IsTagCharacter(const std::u16string& Text, size_t I) {
  return Text[I] == 0xDB40 && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDC7F;
}

std::vector<uint8_t> ConvertToShiftJIS(const std::u16string& Text, int32_t& Replaced) {
  std::vector<uint8_t> out;
  size_t start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (!IsTagCharacter(Text, i)) continue;
    ConvertRun(Text.substr(start, i - start), Replaced, out);
    out.push_back('?');
    ++Replaced;
    start = ++i + 1;
  }
  ConvertRun(Text.substr(start), Replaced, out);
  return out;
}

}  // namespace

TByteArray ShiftJISBytes(const std::u16string& Text, int32_t& Replaced) {
  int32_t replaced = 0;
  TByteArray out = ConvertToShiftJIS(Text, replaced);
  Replaced = replaced;
  return out;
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
