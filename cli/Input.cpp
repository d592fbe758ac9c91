#include "Input.h"

#include <algorithm>
#include <cerrno>

#include "VelmarQRCode.h"

namespace tavrik_cli {

namespace {

void DropNewline(std::string& Text) {
  if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0)
    Text.resize(Text.size() - 2);
  else if (!Text.empty() && Text.back() == '\n')
    Text.pop_back();
}

}  // namespace

TReadResult ReadWholeText(std::FILE* File, std::string& Text, int* ErrorNumber, size_t Bound) {
  Text.clear();
  const auto marked = [&Text] { return Text.compare(0, 3, kByteOrderMark) == 0; };
  const auto bound = [&marked, Bound] { return Bound + (marked() ? 3 : 0); };
  char buffer[8192];
  // One byte past the bound tells a text of exactly the bound from a longer one.
  while (Text.size() <= bound()) {
    const size_t wanted = std::min(sizeof buffer, bound() + 1 - Text.size());
    const size_t n = std::fread(buffer, 1, wanted, File);
    Text.append(buffer, n);
    if (n < wanted) break;
  }
  if (std::ferror(File)) {
    if (ErrorNumber != nullptr) *ErrorNumber = errno;
    return TReadResult::Error;
  }
  if (Text.size() > bound()) {
    Text.clear();
    return TReadResult::TooLong;
  }
  if (marked()) Text.erase(0, 3);
  DropNewline(Text);
  return TReadResult::Text;
}

bool StrictFromUTF8(const std::string& Bytes, std::u16string& Text) {
  Text = velmar::FromUTF8(Bytes);
  // Valid UTF-8 comes back byte for byte; anything else has a U+FFFD that
  // was not there.
  const std::vector<uint8_t> again = velmar::ToUTF8(Text);
  return std::equal(again.begin(), again.end(), Bytes.begin(), Bytes.end(),
                    [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
}

}  // namespace tavrik_cli
