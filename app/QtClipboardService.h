// The platform services backed by Qt: for now the system clipboard.
#pragma once

#include <memory>

#include "PlatformServices.h"

namespace tavrik {

// Hands pictures to the system clipboard through Qt, which offers them to
// other programs as image/png (and friends) on X11 and Wayland.
//
// On Wayland a compositor takes a selection only with the serial of an input
// event the program received, and Qt 6.4 takes that serial from key presses,
// clicks and touches alone (not from gaining keyboard focus). Until the
// program has had one, Qt's hand-over may not take effect while Qt still
// reports owning the clipboard; so meanwhile each picture also goes to
// wl-copy where the compositor lets wl-copy work unseen (data-control), and
// the last one is offered through Qt again when the program first becomes
// active, for compositors that accept the focused program's selection
// without a serial.
class TQtExtendedClipboardService final : public IFMXExtendedClipboardService {
 public:
  // Needs the application object.
  TQtExtendedClipboardService();
  ~TQtExtendedClipboardService() override;
  TQtExtendedClipboardService(const TQtExtendedClipboardService&) = delete;
  TQtExtendedClipboardService& operator=(const TQtExtendedClipboardService&) = delete;

  void SetImage(const TBitmapSurface& Image) override;

 private:
  class TInputWait;
  // Only on Wayland; idle once the first input event has arrived.
  std::unique_ptr<TInputWait> FInputWait;
};

// Registers the Qt-backed services; call once the application object exists.
void RegisterQtPlatformServices();

}  // namespace tavrik
