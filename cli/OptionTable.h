// The options of tavrik-encode, one row each. The parser, --help and the
// bash completion (generated when the program is built) are all made from
// these rows, and a test holds the man page to them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VelmarQREncoder.h"

namespace tavrik_cli {

enum class TOptionId : uint8_t {
  Output,
  Format,
  Batch,
  Parts,
  Clipboard,
  Encoding,
  Level,
  Symbol,
  SymbolVersion,
  Mask,
  Boost,
  ECI,
  GS1,
  QuietZone,
  Scale,
  Foreground,
  Background,
  Dpi,
  Invert,
  Help,
  Version,
};

enum class TValueKind : uint8_t {
  Flag,    // takes no value
  File,    // a file name
  Number,  // a whole number from Min to Max
  Choice,  // one of the row's Values, in any case
  Other,   // checked by the option's own rule (a colour, ...)
};

struct TOptionRow {
  TOptionId Id;
  const char* Name;  // "--output"
  char Short;        // 'o', or 0 for none
  TValueKind Kind;
  const char* ValueName;  // "FILE" in --help; null for a flag
  int32_t Min;            // Number: the range
  int32_t Max;
  // Choice: what the value is ("encoding" in "unknown encoding 'x'"),
  // and the values, in the order --help and the messages list them. File:
  // the extensions completion offers (none: any file). Other: the values
  // completion offers, if any. Null for none.
  const char* ValueWhat;
  std::vector<std::string> (*Values)();
  // A one-line summary of a Choice's value for --help; null for none.
  std::string (*Summary)(const std::string& Value);
  const char* Help;  // one paragraph for --help
};

std::span<const TOptionRow> OptionRows();

// The row called Name ("--output" or "-o"); null for none.
const TOptionRow* FindOption(std::string_view Name);

// The row's values (empty when it has none).
std::vector<std::string> ValuesOf(const TOptionRow& Row);

// "a, b or c".
std::string Alternatives(const std::vector<std::string>& Values);

// A height that --symversion may fix alone ("R13": rMQR's 7 to 17), for
// every family whose description has heights, lowest first.
struct TSizeHeight {
  velmar::TSymbolFamily Family;
  int32_t Height;
  std::string Name;
};
std::vector<TSizeHeight> SizeHeights();

// "-o, --output FILE" as --help shows it.
std::string OptionLabel(const TOptionRow& Row);

// The options part of --help: every row's label and paragraph, wrapped to
// 79 columns.
std::string OptionsHelp();

// The bash completion script for the rows.
std::string BashCompletion();

}  // namespace tavrik_cli
