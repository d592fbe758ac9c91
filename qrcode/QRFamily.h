// QR Code (ISO/IEC 18004, versions 1 to 40) as a family: its row of the
// description, over the stages the pipeline has always run for it.
// Internal to the library.
#pragma once

#include "SymbolFamily.h"

namespace velmar {

extern const TFamilyDescription kQRFamily;

}  // namespace velmar
