#include "ModuleGrid.h"

namespace tavrik {

TModuleGrid::TModuleGrid(const velmar::TByteMatrix& Matrix, int32_t Version, int32_t QuietZone)
    : FVersion(Version), FSide(Matrix.Width()), FQuietZone(QuietZone) {
  FDark.resize(static_cast<size_t>(FSide) * static_cast<size_t>(FSide));
  for (int32_t y = 0; y < FSide; ++y)
    for (int32_t x = 0; x < FSide; ++x)
      FDark[static_cast<size_t>(y) * static_cast<size_t>(FSide) + static_cast<size_t>(x)] =
          Matrix.Get(x, y) == 1 ? 1 : 0;
}

}  // namespace tavrik
