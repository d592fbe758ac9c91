// The platform services backed by Qt: for now the system clipboard.
#pragma once

#include "PlatformServices.h"

namespace tavrik {

// Hands pictures to the system clipboard through Qt, which offers them to
// other programs as image/png (and friends) on X11 and Wayland.
class TQtExtendedClipboardService final : public IFMXExtendedClipboardService {
 public:
  void SetImage(const TBitmapSurface& Image) override;
};

// Registers the Qt-backed services; call once the application object exists.
void RegisterQtPlatformServices();

}  // namespace tavrik
