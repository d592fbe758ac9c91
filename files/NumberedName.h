// Output names that hold a number: the line of a --batch, the position of a
// symbol in a --parts sequence.
#pragma once

#include <cstdint>
#include <string>

namespace tavrik_files {

// Template with every {n} replaced by Number, and every {n:W} by Number
// zero-padded to W digits (1 to 9).
std::string NumberedName(const std::string& Template, int64_t Number);

// The number N >= 1 with NumberedName(Template, N) == Name, or 0 when
// there is none.
int64_t NumberOf(const std::string& Template, const std::string& Name);

// True when Template holds {n} or {n:W}, so that every number names another
// file.
bool HasNumber(const std::string& Template);

// The first "{n:" in Template that does not start a {n:W} with W from 1 to
// 9, as it stands (up to its '}'); empty when there is none.
std::string BadNumberWidth(const std::string& Template);

}  // namespace tavrik_files
