// The command line of tavrik-encode, parsed into settings or one error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VelmarQREncoder.h"

namespace tavrik_cli {

// Terminal is the half-block drawing, also written to a file as "txt".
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

  // Empty: no file; "-": standard output. Under --batch a name holding
  // {n} or {n:W}, the line number (W digits, zero-padded).
  std::string OutputFile;
  TOutputFormat Format = TOutputFormat::Terminal;
  bool Clipboard = false;
  bool Invert = false;  // terminal output: dark modules as blocks

  // PNG and SVG (and the clipboard's picture).
  uint32_t Foreground = 0xFF000000u;  // ARGB
  uint32_t Background = 0xFFFFFFFFu;
  int32_t Dpi = 0;  // 0: no pHYs in a PNG

  // One text per line of this file ("-": standard input).
  std::optional<std::string> BatchFile;
};

constexpr int32_t kMinQuietZone = 0;
constexpr int32_t kMaxQuietZone = 100;
constexpr int32_t kMinScale = 1;
constexpr int32_t kMaxScale = 64;
constexpr int32_t kMinDpi = 1;
constexpr int32_t kMaxDpi = 100000;

struct TParseResult {
  TOptions Options;
  std::string Error;  // empty when the command line is good
};

// Args are the arguments after the program name.
TParseResult ParseOptions(const std::vector<std::string>& Args);

// The output name for line Line of a batch: every {n} becomes the number,
// every {n:W} the number zero-padded to W digits (1 to 9).
std::string BatchFileName(const std::string& Template, int64_t Line);

// True when Template names a different file for every line.
bool HasLineNumber(const std::string& Template);

// The level object for 'L', 'M', 'Q' or 'H'.
velmar::TErrorCorrectionLevel LevelFor(char Level);

// Every name --encoding takes, "auto, numeric, ... or optimal".
std::string EncodingNames();

const char* HelpText();

}  // namespace tavrik_cli
