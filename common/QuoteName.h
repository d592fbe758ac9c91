// Names in messages: every message stays on one line whatever a name holds.
#pragma once

#include <string>

namespace tavrik {

// Name between single quotes, with what a terminal would not show as itself
// escaped: control characters as \n, \r, \t or \xHH; C1 controls, the
// Unicode line and paragraph separators (U+2028, U+2029) and the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) as \uHHHH; bytes that are not UTF-8 as \xHH; and the quote
// and the backslash as \' and \\. Other UTF-8 text, Japanese included,
// stays as it is.
std::string QuoteName(const std::string& Name);

}  // namespace tavrik
