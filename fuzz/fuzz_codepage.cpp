// The code-page conversions on arbitrary 16-bit text: neither fails, every
// character gives at least one byte, Shift-JIS gives at most two bytes per
// code unit and is what converting each character alone gives, each
// character's form being the one glibc's iconv gives it, and UTF-8 is
// well formed (decoding it back gives the text, unpaired surrogates as
// U+FFFD). Arbitrary bytes through FromUTF8 give text without unpaired
// surrogates that survives a second round trip unchanged.
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "VelmarQRCode.h"

using namespace velmar;

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text split into characters: a valid surrogate pair is one.
std::vector<std::u16string> Characters(const std::u16string& text) {
  std::vector<std::u16string> out;
  for (size_t i = 0; i < text.size();) {
    const size_t len = IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]) ? 2 : 1;
    out.push_back(text.substr(i, len));
    i += len;
  }
  return out;
}

std::u16string WithoutUnpairedSurrogates(const std::u16string& text) {
  std::u16string out;
  for (const std::u16string& c : Characters(text))
    out += (c.size() == 1 && (IsHigh(c[0]) || IsLow(c[0]))) ? std::u16string(1, u'\uFFFD') : c;
  return out;
}

bool HasUnpairedSurrogate(const std::u16string& text) {
  for (const std::u16string& c : Characters(text))
    if (c.size() == 1 && (IsHigh(c[0]) || IsLow(c[0]))) return true;
  return false;
}

// Whether the bytes read back as code page 932 without an error.
bool ValidCP932(const std::vector<uint8_t>& bytes) {
  static const iconv_t cd = iconv_open("UTF-16LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return true;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> in(bytes.begin(), bytes.end());
  std::vector<char> out(4 * bytes.size() + 16);
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  return iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
}

// glibc's form of one character, '?' where it has none (it drops the tag
// characters without an error).
std::vector<uint8_t> IconvForm(const std::u16string& c) {
  static const iconv_t cd = iconv_open("CP932", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> in;
  for (char16_t u : c) {
    in.push_back(static_cast<char>(u & 0xFF));
    in.push_back(static_cast<char>(u >> 8));
  }
  char out[16];
  char* ip = in.data();
  char* op = out;
  size_t il = in.size(), ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol == sizeof out) return {'?'};
  return std::vector<uint8_t>(out, op);
}

void CheckShiftJIS(const std::u16string& text) {
  const std::vector<uint8_t> all = ToShiftJIS(text);
  const std::vector<std::u16string> chars = Characters(text);
  CHECK(all.size() >= chars.size() && all.size() <= 2 * text.size(), all.size(), text.size());
  CHECK(ValidCP932(all), all.size());
  // No state carries from one character to the next: the whole text is the
  // characters one by one (for long texts, over their first 512 bytes).
  std::vector<uint8_t> joined;
  bool whole = true;
  for (const std::u16string& c : chars) {
    const std::vector<uint8_t> one = ToShiftJIS(c);
    CHECK(one.size() == 1 || one.size() == 2, one.size(), c[0]);
    const std::vector<uint8_t> theirs = IconvForm(c);
    CHECK(theirs.empty() || one == theirs, c[0], one[0]);
    joined.insert(joined.end(), one.begin(), one.end());
    if (joined.size() > 512) {
      whole = false;
      break;
    }
  }
  CHECK(whole ? joined.size() == all.size() : joined.size() <= all.size(), joined.size(),
        all.size());
  CHECK(std::equal(joined.begin(), joined.end(), all.begin()), joined.size(), all.size());
}

void CheckUTF8(const std::u16string& text) {
  const std::vector<uint8_t> bytes = ToUTF8(text);
  CHECK(bytes.size() >= text.size() && bytes.size() <= 3 * text.size(), bytes.size(), text.size());
  const std::u16string back = FromUTF8(std::string(bytes.begin(), bytes.end()));
  CHECK(back == WithoutUnpairedSurrogates(text), back.size(), text.size());
}

void CheckFromUTF8(const std::string& bytes) {
  const std::u16string text = FromUTF8(bytes);
  CHECK(text.size() <= bytes.size(), text.size(), bytes.size());
  CHECK(!HasUnpairedSurrogate(text), text.size());
  const std::vector<uint8_t> again = ToUTF8(text);
  CHECK(FromUTF8(std::string(again.begin(), again.end())) == text, text.size());
  // Well-formed input comes back byte for byte.
  if (text.find(u'\uFFFD') == std::u16string::npos)
    CHECK(std::string(again.begin(), again.end()) == bytes, again.size(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  CheckShiftJIS(text);
  CheckUTF8(text);
  CheckFromUTF8(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
