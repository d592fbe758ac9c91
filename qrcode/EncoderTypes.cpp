#include "VelmarQREncoder.h"

namespace velmar {

int32_t TErrorCorrectionLevel::Ordinal() const {
  // Format bits L 01, M 00, Q 11, H 10; block sets are stored L, M, Q, H.
  switch (FBits) {
    case 1:
      return 0;
    case 0:
      return 1;
    case 3:
      return 2;
    case 2:
      return 3;
    default:
      return 0;
  }
}

char TErrorCorrectionLevel::Name() const { return FBits >= 0 && FBits <= 3 ? "MLHQ"[FBits] : '?'; }

}  // namespace velmar
