#include "NumberedName.h"

#include <optional>
#include <utility>

namespace tavrik_files {

namespace {

// The position of the first {n} or {n:W} at or after From, and its length.
std::optional<std::pair<size_t, size_t>> FindNumber(const std::string& Template, size_t From) {
  for (size_t at = Template.find("{n", From); at != std::string::npos;
       at = Template.find("{n", at + 1)) {
    if (Template.compare(at, 3, "{n}") == 0) return std::make_pair(at, size_t{3});
    if (Template.size() >= at + 5 && Template[at + 2] == ':' && Template[at + 3] >= '1' &&
        Template[at + 3] <= '9' && Template[at + 4] == '}')
      return std::make_pair(at, size_t{5});
  }
  return std::nullopt;
}

}  // namespace

std::string NumberedName(const std::string& Template, int64_t Number) {
  std::string out;
  size_t from = 0;
  const std::string number = std::to_string(Number);
  while (const auto found = FindNumber(Template, from)) {
    const auto [at, length] = *found;
    out.append(Template, from, at - from);
    if (length == 5) {
      const size_t width = static_cast<size_t>(Template[at + 3] - '0');
      if (number.size() < width) out.append(width - number.size(), '0');
    }
    out += number;
    from = at + length;
  }
  out.append(Template, from, std::string::npos);
  return out;
}

int64_t NumberOf(const std::string& Template, const std::string& Name) {
  const auto found = FindNumber(Template, 0);
  if (!found || Name.compare(0, found->first, Template, 0, found->first) != 0) return 0;
  // The number is some of the digits where the first {n} stands (the text
  // after it may start with digits too); each is tried by writing it out.
  int64_t number = 0;
  for (size_t at = found->first; at < Name.size() && at < found->first + 18; ++at) {
    if (Name[at] < '0' || Name[at] > '9') break;
    number = number * 10 + (Name[at] - '0');
    if (number >= 1 && NumberedName(Template, number) == Name) return number;
  }
  return 0;
}

bool HasNumber(const std::string& Template) { return FindNumber(Template, 0).has_value(); }

std::string BadNumberWidth(const std::string& Template) {
  for (size_t at = Template.find("{n:"); at != std::string::npos;
       at = Template.find("{n:", at + 1)) {
    const auto found = FindNumber(Template, at);
    if (found && found->first == at) continue;
    const size_t close = Template.find('}', at);
    return Template.substr(at, close == std::string::npos ? std::string::npos : close - at + 1);
  }
  return "";
}

}  // namespace tavrik_files
