#include "Clipboard.h"

#include <cstdlib>

#include "Keeper.h"
#include "QuoteName.h"
#include "WlCopy.h"

namespace tavrik_cli {

namespace {

constexpr std::chrono::seconds kClipboardTimeout{kClipboardTimeoutSeconds};

// A background process has no input serial, so a Wayland selection comes
// from wl-copy (through the compositor's data-control protocol, or a surface
// of its own); Qt's keeper could not set it.
bool OfferOnWayland(const std::vector<uint8_t>& Png, const std::string& Where, std::string& Error) {
  if (tavrik_clipboard::OfferPngWithWlCopy(Png, kClipboardTimeout, Error)) return true;
  Error = "cannot put the picture on the clipboard of the " + Where + ": " + Error;
  return false;
}

bool OfferOnX11(const std::vector<uint8_t>& Png, const std::string& Where, std::string& Error) {
#if TAVRIK_HAVE_KEEPER
  using tavrik_clipboard::TKeeperOutcome;
  switch (tavrik_clipboard::OfferWithKeeper(Png, kClipboardTimeout, Error)) {
    case TKeeperOutcome::Serving:
    // Offered, and already replaced by a newer picture (another run at the
    // same moment): the clipboard holds the newest, as it should.
    case TKeeperOutcome::Superseded:
      return true;
    case TKeeperOutcome::TimedOut:
      Error = "the " + Where + " did not answer within " +
              std::to_string(kClipboardTimeoutSeconds) +
              " seconds; nothing was put on the clipboard";
      return false;
    case TKeeperOutcome::NoClipboard:
      Error = "no system clipboard on the Qt platform in use";
      return false;
    case TKeeperOutcome::Refused:
      Error = "the clipboard keeper refused the picture: no PNG of at most " +
              std::to_string(kMaxClipboardSide) + " pixels a side and " +
              std::to_string(tavrik_clipboard::kLargestKeptPng) + " bytes";
      return false;
    case TKeeperOutcome::Failed:
      if (Error.empty()) Error = "cannot reach the clipboard on the " + Where;
      return false;
  }
  return false;
#else
  (void)Png;
  (void)Where;
  Error = "built without clipboard support (no Qt): --clipboard is not available";
  return false;
#endif
}

}  // namespace

bool PutOnClipboard(const std::vector<uint8_t>& Png, std::string& Error) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 != nullptr && *x11 != '\0';
  const bool hasWayland = wayland != nullptr && *wayland != '\0';
  if (hasWayland)
    return OfferOnWayland(Png, "Wayland display " + tavrik::QuoteName(wayland), Error);
  if (hasX11) return OfferOnX11(Png, "display " + tavrik::QuoteName(x11), Error);
  Error = "no display for --clipboard (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return false;
}

}  // namespace tavrik_cli
