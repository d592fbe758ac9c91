// The registry: one row per family, in the order of TSymbolFamily. A new
// family is its own file pair with its row, and one line here.
#include "MicroQR.h"
#include "QRFamily.h"
#include "RMQR.h"
#include "SymbolFamily.h"

namespace velmar {

namespace {

const TFamilyDescription* const kFamilies[] = {
    &kQRFamily,
    &kMicroQRFamily,
    &kRMQRFamily,
};

constexpr int32_t kFamilyCount = static_cast<int32_t>(std::size(kFamilies));

}  // namespace

const TFamilyDescription* DescriptionOf(TSymbolFamily Family) {
  return Family < kFamilyCount ? kFamilies[Family] : nullptr;
}

int32_t FamilyCount() { return kFamilyCount; }

}  // namespace velmar
