// The platform services backed by Qt: for now the system clipboard.
#pragma once

#include <QImage>
#include <QObject>
#include <memory>
#include <vector>

#include "Helper.h"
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
//
// The last picture outlives the program: when the application quits while
// it still owns the clipboard, the picture goes to a process that stays,
// tavrik-clipboard-keeper on X11 and wl-copy on Wayland, unless a clipboard
// manager takes it (X11's CLIPBOARD_MANAGER, to which Qt itself hands the
// clipboard as it ends; the keeper then waits for that hand-over and serves
// only when the manager declined or never answered).
//
// Helpers are started, never waited for: the picture goes down a pipe, and
// a helper's end is learnt from the event loop. A newer picture ends an
// older helper still at work, so an older picture cannot land after it.
class TQtExtendedClipboardService final : public IFMXExtendedClipboardService {
 public:
  // Needs the application object.
  TQtExtendedClipboardService();
  ~TQtExtendedClipboardService() override;
  TQtExtendedClipboardService(const TQtExtendedClipboardService&) = delete;
  TQtExtendedClipboardService& operator=(const TQtExtendedClipboardService&) = delete;

  void SetImage(const TBitmapSurface& Image) override;

  // What the application does as it quits (connected to aboutToQuit).
  void KeepAfterExit();

 private:
  class TInputWait;
  class TRunningHelper;
  // Starts wl-copy with the picture, or the keeper when Keeper says how, after
  // ending every older helper still at work. Null when it cannot start.
  TRunningHelper* HandOver(const QImage& Picture, const tavrik_clipboard::TCommand& Command);

  // Only on Wayland; idle once the first input event has arrived.
  std::unique_ptr<TInputWait> FInputWait;
  std::vector<std::unique_ptr<TRunningHelper>> FHelpers;
  QImage FLast;
  // Holds the connection to aboutToQuit for as long as the service lives.
  std::unique_ptr<QObject> FQuitWatch;
};

// Registers the Qt-backed services; call once the application object exists.
void RegisterQtPlatformServices();

}  // namespace tavrik
