// Micro QR's row, copied under the name "twin".
#include "TwinFamily.h"

#include "MicroQR.h"

namespace velmar {

namespace {

TFamilyDescription Twin() {
  TFamilyDescription twin = kMicroQRFamily;
  twin.Name = "twin";
  twin.Title = "Twin QR";
  twin.SymbolNoun = "a Twin QR symbol";
  twin.SizeKind = "a Twin QR size";
  return twin;
}

}  // namespace

// Micro QR's row is a constant, set before any copy of it is made.
extern const TFamilyDescription kTwinFamily;
const TFamilyDescription kTwinFamily = Twin();

}  // namespace velmar
