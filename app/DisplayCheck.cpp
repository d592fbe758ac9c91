#include "DisplayCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tavrik {

namespace {

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? value : "";
}

// A value from the environment or the command line, shown on one line.
std::string Shown(const std::string& Value) {
  std::string out = "'";
  for (char ch : Value) out += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '?' : ch;
  return out + "'";
}

// The value after Name (-name or --name, as Qt accepts both), if given.
std::string Argument(const std::vector<std::string>& Args, const std::string& Name) {
  for (size_t i = 0; i + 1 < Args.size(); ++i)
    if (Args[i] == "-" + Name || Args[i] == "--" + Name) return Args[i + 1];
  return "";
}

bool CanReachX11(const std::string& Display, std::string& Why) {
  if (Display.empty()) {
    Why = "DISPLAY is not set";
    return false;
  }
  xcb_connection_t* connection = xcb_connect(Display.c_str(), nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (!reached) Why = "the X display " + Shown(Display) + " does not answer";
  return reached;
}

bool CanReachWayland(std::string& Why) {
  if (!Env("WAYLAND_SOCKET").empty()) return true;  // a connection handed over
  std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
      Why = "the Wayland display " + Shown(name) + " cannot be found: XDG_RUNTIME_DIR is not set";
      return false;
    }
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  bool reached = false;
  if (path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    reached =
        fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
  }
  if (!reached) Why = "the Wayland display " + Shown(name) + " has no compositor at " + Shown(path);
  return reached;
}

}  // namespace

bool CanReachDisplay(const std::vector<std::string>& Args, std::string& Why) {
  std::string platforms = Argument(Args, "platform");
  if (platforms.empty()) platforms = Env("QT_QPA_PLATFORM");
  std::string display = Argument(Args, "display");
  if (display.empty()) display = Env("DISPLAY");
  if (platforms.empty()) {
    if (display.empty() && Env("WAYLAND_DISPLAY").empty()) {
      Why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    platforms = Env("WAYLAND_DISPLAY").empty() ? "xcb" : "wayland;xcb";
  }

  std::string reasons;
  size_t start = 0;
  while (start <= platforms.size()) {
    size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    // "name:option=value,..." passes options to the plugin.
    const std::string entry = platforms.substr(start, end - start);
    const std::string name = entry.substr(0, entry.find(':'));
    start = end + 1;
    std::string why;
    if (name == "xcb") {
      if (CanReachX11(display, why)) return true;
    } else if (name == "wayland" || name == "wayland-egl") {
      if (CanReachWayland(why)) return true;
    } else if (!name.empty()) {
      return true;  // a platform without a display server, Qt's to judge
    }
    if (!why.empty()) reasons += (reasons.empty() ? "" : "; ") + why;
  }
  Why = reasons.empty() ? "no platform named in QT_QPA_PLATFORM" : reasons;
  return false;
}

}  // namespace tavrik
