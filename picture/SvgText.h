// The symbol as an SVG document.
#pragma once

#include <string>

#include "ModuleGrid.h"
#include "PictureStyle.h"

namespace tavrik {

// One path of dark modules over a rectangle of the background colour (none
// when the background is fully transparent), in module units, shown at
// Style.Scale pixels per module. Colours with alpha get a fill-opacity.
std::string SvgText(const TModuleGrid& Grid, const TPictureStyle& Style);

}  // namespace tavrik
