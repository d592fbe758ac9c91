// The text from standard input or a batch file, read with a bound: no symbol
// holds more than 7089 characters (digits, version 40, level L), so a longer
// input is refused after a few kilobytes instead of being read to the end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tavrik_cli {

// The most bytes of one text (a whole input, or one line of --batch) that
// are read: the largest capacity (7089 digits) at the longest UTF-8
// character (4 bytes) is 28356, so more than this is too long whatever the
// options.
constexpr size_t kMaxInputBytes = 32768;

enum class TReadResult {
  Text,     // a text was read
  TooLong,  // more than kMaxInputBytes; nothing is kept
  Error,    // the stream reported an error
};

// The whole of File as one text, less one trailing "\n" or "\r\n" (what
// `echo TEXT |` and a file's last line add). Stops reading once the text
// exceeds kMaxInputBytes.
TReadResult ReadWholeText(std::FILE* File, std::string& Text);

}  // namespace tavrik_cli
