// The command line of tavrik-encode, parsed by its option table into
// settings or one error. Only tavrik-encode.cpp reads TOptions: it turns
// them into what the symbol, picture and batch code need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "VelmarQREncoder.h"

namespace tavrik_cli {

struct TOptions {
  bool Help = false;
  bool Version = false;

  // The text itself, or none to read standard input (no argument, or "-").
  std::optional<std::string> Text;

  velmar::TQRCodeEncoding Encoding = velmar::qrShiftJIS;
  velmar::TErrorCorrectionLevel Level = velmar::TErrorCorrectionLevel::L();
  int32_t QuietZone = 4;
  int32_t Scale = 4;
  // The family, a fixed size or mask, boost, ECI, GS1. Level and QuietZone
  // above are the family's defaults unless given.
  velmar::TSymbolRequest Request;
  // 1: one symbol; 2 to 16: a structured append sequence of so many; 0: of
  // the fewest that hold the text. A sequence goes to the numbered files
  // OutputFile names.
  int32_t Parts = 1;
  // --gs1-no-associations (velmar::kGS1NoAssociations).
  uint32_t GS1Options = 0;
  // --gs1-digital-link: carry the element string's Digital Link URI under
  // this stem ("" for GS1's own).
  std::optional<std::string> GS1DigitalLink;

  // Empty: no file; "-": standard output. Under --batch and --parts a name
  // holding {n} or {n:W}, the line number or the symbol's place (see
  // NumberedName).
  std::string OutputFile;
  tavrik::TPictureFormat Format = tavrik::TPictureFormat::Terminal;
  bool Clipboard = false;
  bool Invert = false;  // terminal output: dark modules as blocks

  // PNG and SVG (and the clipboard's picture).
  uint32_t Foreground = 0xFF000000u;  // ARGB
  uint32_t Background = 0xFFFFFFFFu;
  int32_t Dpi = 0;  // 0: no pHYs in a PNG

  // One text per line of this file ("-": standard input).
  std::optional<std::string> BatchFile;
};

struct TParseResult {
  TOptions Options;
  std::string Error;  // empty when the command line is good
};

// Whether the symbol the options settle on can be made at all: an error
// message, or empty. Parsing encodes nothing itself; the caller asks the
// encoder, and the answer takes its place among the checks, after the
// family's and before how the options go together.
using TSymbolProbe = std::string (*)(const TOptions& Options);

// Args are the arguments after the program name. Probe may be null.
TParseResult ParseOptions(const std::vector<std::string>& Args, TSymbolProbe Probe);

// The whole of --help.
std::string HelpText();

}  // namespace tavrik_cli
