// A made-up fourth family for the tests: Micro QR's description under
// another name, registered as a real family would be.
#pragma once

#include "SymbolFamily.h"

namespace velmar {

extern const TFamilyDescription kTwinFamily;

}  // namespace velmar
