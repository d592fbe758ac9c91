// The text from standard input or a batch file, read with a bound: no symbol
// holds more than 7089 characters (digits, version 40, level L), so a longer
// input is refused after a few kilobytes instead of being read to the end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tavrik_files {}

namespace tavrik_cli {

// The file room (files/: atomic files, numbered names, claims) is the CLI's
// own vocabulary, though the Python package shares it.
using namespace tavrik_files;

// The most bytes of one text (a whole input, or one line of --batch) that
// are read: the largest capacity (7089 digits) at the longest UTF-8
// character (4 bytes) is 28356, so more than this is too long whatever the
// options.
constexpr size_t kMaxInputBytes = 32768;
// The same for the text of a structured append sequence (--parts): a text
// of more UTF-16 code units than 16 symbols of 7089 digits (kLongestText)
// is refused by the library, and one code unit takes at most 3 bytes of
// UTF-8.
constexpr size_t kMaxSequenceInputBytes = 3 * 16 * 7089;

enum class TReadResult {
  Text,     // a text was read
  TooLong,  // more than the bound; nothing is kept
  Error,    // the stream reported an error
};

// A UTF-8 byte order mark, which Windows editors put before a text.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The whole of File as one text, less one leading byte order mark and one
// trailing "\n" or "\r\n" (what `echo TEXT |` and a file's last line add);
// nothing at all is the empty text. Stops reading once the text (without
// its mark) exceeds Bound bytes. On Error, ErrorNumber (when given) gets
// the stream's errno.
TReadResult ReadWholeText(std::FILE* File, std::string& Text, int* ErrorNumber = nullptr,
                          size_t Bound = kMaxInputBytes);

// The 16-bit text of UTF-8 bytes; false, Text undefined, when Bytes is not
// valid UTF-8 (the library would carry U+FFFD for each bad sequence, a
// symbol of another text than the user gave).
bool StrictFromUTF8(const std::string& Bytes, std::u16string& Text);

}  // namespace tavrik_cli
