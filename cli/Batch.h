// --batch: one symbol per line of a file, each to its own numbered file.
#pragma once

#include <string>

#include "PictureFiles.h"
#include "Symbol.h"

namespace tavrik_cli {

struct TBatchSettings {
  std::string Input;           // the file of lines; "-" for standard input
  std::string OutputTemplate;  // holds {n} or {n:W} (see NumberedName)
  TSymbolSettings Symbol;
  tavrik_files::TPictureSettings Picture;
};

// Encodes every line of Settings.Input (LF or CRLF ends; an empty line is
// an empty text; one byte order mark before the first line is dropped) into
// NumberedName(Settings.OutputTemplate, line number), on every core. Each failing
// line is reported on stderr with its number and the others are still
// written, except that the batch stops at a line longer than kMaxInputBytes
// (reported as soon as it passes the bound) and at a failure every later line
// would meet too (see TFailureReach), saying how many lines were written and
// which were not. A line whose output is the batch file, or the same file
// as an earlier line's output (through links), fails. Returns the exit
// status: 0; 1 when any line failed or the batch stopped; 2 when the batch
// file cannot be read or the output folder cannot be written to.
int RunBatch(const TBatchSettings& Settings);

}  // namespace tavrik_cli
