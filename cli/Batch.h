// --batch: one symbol per line of a file, each to its own numbered file.
#pragma once

#include "Options.h"

namespace tavrik_cli {

// Encodes every line of Options.BatchFile (LF or CRLF ends; an empty line is
// an empty text; a line longer than kMaxInputBytes is refused unread) into
// BatchFileName(Options.OutputFile, line number), on every core. Each failing line is reported on
// stderr with its number and the others are still written. Returns the exit status: 0, 1 when any
// line failed, 2 when the batch file cannot be read.
int RunBatch(const TOptions& Options);

}  // namespace tavrik_cli
