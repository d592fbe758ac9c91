// save_all: one picture file per text, numbered as --batch numbers its
// lines, on every core, through the same file room: atomic writes, the same
// refusals (an output that is an earlier text's, a folder that takes no
// file), and a stop at a failure every later text would meet too.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "Encoding.h"
#include "PictureFiles.h"

namespace velmar_python {

// Texts[i] to NumberedName(Pattern, i + 1). Runs with the GIL released,
// taking it back now and then to see a KeyboardInterrupt: then no thread
// starts another file, each finishes or drops the one it has, and the
// exception goes on. Probe runs once inside the released section. Returns
// the failures as (number, path, reason), in order. Raises ValueError for
// a pattern without {n} and OSError for an output folder that takes no
// file.
pybind11::list SaveAll(const std::vector<std::u16string>& Texts, const std::string& Pattern,
                       const TRequestArgs& Args, const tavrik_files::TPictureSettings& Picture,
                       void (*Probe)());

}  // namespace velmar_python
