// A PNG picture on a Wayland session's clipboard through wl-copy (Debian
// wl-clipboard). A Wayland compositor takes a selection from a program only
// with the serial of an input event that program received; a command-line
// tool never has one, and a window has none before its first key press or
// click. wl-copy is the ecosystem's tool for exactly this: on compositors with
// the data-control protocol (wlroots, KWin) it needs no serial, elsewhere it
// briefly shows a surface of its own to get one. It then serves pastes from a
// background process of its own until another program takes the clipboard.
// No toolkit in here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrik {

// How long OfferPngWithWlCopy waits for wl-copy to take the picture.
constexpr int kWlCopyTimeoutMs = 5000;

// Runs `wl-copy --type image/png` (found on PATH, no shell), hands it Png on
// its standard input, and returns true once wl-copy has set the selection and
// left its background process to serve it. The caller's environment
// (WAYLAND_DISPLAY, XDG_RUNTIME_DIR) says which session. The background
// process inherits no descriptor of the caller's but the picture, so a caller
// reading our output through a pipe is not kept waiting. False, with a
// one-line reason in Error, when wl-copy is missing, fails, or has not
// finished within kWlCopyTimeoutMs (it is then ended).
bool OfferPngWithWlCopy(const std::vector<uint8_t>& Png, std::string& Error);

}  // namespace tavrik
