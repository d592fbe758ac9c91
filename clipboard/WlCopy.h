// A PNG picture on a Wayland session's clipboard through wl-copy (Debian
// wl-clipboard). A Wayland compositor takes a selection from a program only
// with the serial of an input event that program received; a command-line
// tool never has one, and a window has none before its first key press or
// click. wl-copy is the ecosystem's tool for exactly this: on compositors with
// the data-control protocol (wlroots, KWin) it needs no serial, elsewhere it
// briefly shows a surface of its own to get one. It reads the picture to
// its end, sends the selection to the compositor, then leaves a background
// process serving pastes until another program takes the clipboard and
// ends. So once the command has ended, an older picture can no longer land
// after a newer one handed to a later wl-copy.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Helper.h"

namespace tavrik_clipboard {

// `wl-copy --type image/png`, found on PATH. The caller's environment
// (WAYLAND_DISPLAY, XDG_RUNTIME_DIR) says which session.
TCommand WlCopyCommand();

// Hands Png to wl-copy and waits, at most Timeout, for the command to end.
// True once wl-copy has set the selection and left its background process
// to serve it. False, with a one-line reason in Error, when wl-copy is
// missing, fails, or has not ended within Timeout (it is then ended).
bool OfferPngWithWlCopy(const std::vector<uint8_t>& Png, std::chrono::milliseconds Timeout,
                        std::string& Error);

}  // namespace tavrik_clipboard
