// The command line of tavrik-encode, parsed into settings or one error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VelmarQREncoder.h"

namespace tavrik_cli {

enum class TOutputFormat : uint8_t { Terminal, Png, Svg };

struct TOptions {
  bool Help = false;
  bool Version = false;

  // The text itself, or none to read standard input (no argument, or "-").
  std::optional<std::string> Text;

  velmar::TQRCodeEncoding Encoding = velmar::qrShiftJIS;
  char Level = 'L';
  int32_t QuietZone = 4;
  int32_t Scale = 4;

  std::string OutputFile;  // empty: no file
  TOutputFormat Format = TOutputFormat::Terminal;
  bool Clipboard = false;
  bool Invert = false;  // terminal output: dark modules as blocks
};

constexpr int32_t kMinQuietZone = 0;
constexpr int32_t kMaxQuietZone = 100;
constexpr int32_t kMinScale = 1;
constexpr int32_t kMaxScale = 64;

struct TParseResult {
  TOptions Options;
  std::string Error;  // empty when the command line is good
};

// Args are the arguments after the program name.
TParseResult ParseOptions(const std::vector<std::string>& Args);

// The level object for 'L', 'M', 'Q' or 'H'.
velmar::TErrorCorrectionLevel LevelFor(char Level);

// The option's name as --encoding takes it.
const char* EncodingName(velmar::TQRCodeEncoding Encoding);

const char* HelpText();

}  // namespace tavrik_cli
