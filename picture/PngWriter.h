// The symbol as a PNG file, through libpng.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ModuleGrid.h"
#include "PictureStyle.h"

namespace tavrik {

// Writes the pixels of TModulePixels (Grid.Columns() * Scale wide and
// Grid.Rows() * Scale high) one row of modules at a time, so that memory
// stays small at any scale. Black on white is a 1-bit greyscale PNG; other
// colours a 1-bit palette of the two, with their alpha in tRNS. A Dpi above
// 0 is stored as pHYs. False with libpng's reason when writing fails.
bool WritePng(std::FILE* File, const TModuleGrid& Grid, const TPictureStyle& Style,
              std::string& Error);

// The same PNG, appended to Out.
bool EncodePng(const TModuleGrid& Grid, const TPictureStyle& Style, std::vector<uint8_t>& Out,
               std::string& Error);

}  // namespace tavrik
