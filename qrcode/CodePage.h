// Conversion of 16-bit text to the byte forms a symbol can carry. Neither
// conversion fails or drops text: what the target cannot represent is
// replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmar {

// UTF-8; a surrogate pair gives four bytes, an unpaired surrogate EF BF BD.
std::vector<uint8_t> ToUTF8(const std::u16string& Text);

// Code page 932 (Shift-JIS with the Windows extensions and look-alikes such
// as U+00A5 -> 5C). A character it cannot represent becomes one '?'.
std::vector<uint8_t> ToShiftJIS(const std::u16string& Text);

// UTF-8 to 16-bit text, for callers that read text from outside (invalid
// sequences become U+FFFD).
std::u16string FromUTF8(const std::string& Text);

}  // namespace velmar
