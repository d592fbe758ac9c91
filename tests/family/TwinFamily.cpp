// Micro QR's row, copied under the name "twin".
#include "TwinFamily.h"

#include "MicroQR.h"

namespace velmar {

extern const TFamilyDescription kTwinFamily;
constexpr TFamilyDescription kTwinFamily = {
    "twin",
    "Twin QR",
    "a Twin QR symbol",
    "a Twin QR size",
    "",
    "size ",
    nullptr,
    nullptr,
    TMicroQR::kSizeCount,
    TMicroQR::kMaskCount,
    TMicroQR::kQuietZone,
    false,
    false,
    false,
    TMicroQR::Side,
    TMicroQR::Side,
    [](int32_t Version) { return std::string(TMicroQR::Name(Version)); },
    TMicroQR::HasLevel,
    [](int32_t Version) { return Version == 1; },
    [](int32_t Version, int32_t Width, int32_t Height) {
      return Width == TMicroQR::Side(Version) && Height == TMicroQR::Side(Version);
    },
    TMicroQR::DataBits,
    TMicroQR::ModeIndicatorBits,
    [](int32_t Version, TMode Mode) {
      return TMicroQR::AllowsMode(Version, Mode) ? TMicroQR::ModeIndicator(Version, Mode) : -1;
    },
    TMicroQR::CharCountBits,
    [](int32_t Version) { return Version; },
    [](int32_t Class) { return Class; },
    TMicroQR::BuildSymbol,
    TMicroQR::TotalCodewords,
    TMicroQR::ECCodewords,
    [](int32_t, const TErrorCorrectionLevel&) { return 1; },
};

}  // namespace velmar
