// --batch: one symbol per line of a file, each to its own numbered file.
#pragma once

#include "Options.h"

namespace tavrik_cli {

// Encodes every line of Options.BatchFile (LF or CRLF ends; an empty line is
// an empty text; one byte order mark before the first line is dropped) into
// BatchFileName(Options.OutputFile, line number), on every core. Each failing
// line is reported on stderr with its number and the others are still
// written, except that the batch stops at a line longer than kMaxInputBytes
// (reported as soon as it passes the bound) and at a failure every later line
// would meet too (see TFailureReach), saying how many lines were written and
// which were not. Returns the exit status: 0; 1 when any line failed or the
// batch stopped; 2 when the batch file cannot be read or the output folder
// cannot be written to.
int RunBatch(const TOptions& Options);

}  // namespace tavrik_cli
