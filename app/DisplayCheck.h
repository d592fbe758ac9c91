// Whether the window has a display to open on, asked before Qt is: Qt's
// platform plugin aborts the program (SIGABRT, maybe a core file) when it
// cannot connect, so the program looks first and says what is missing.
#pragma once

#include <string>
#include <vector>

namespace tavrik {

// Args are the program's arguments (Qt reads -platform, -display and
// -platformpluginpath there), the environment the rest: -platform or
// QT_QPA_PLATFORM, a list separated by ';' of names with options after ':',
// in any case, as Qt takes it; otherwise Wayland (when WAYLAND_DISPLAY is
// set) and X11. True when one of the platforms to be tried is one Qt has a
// plugin for and can connect: an X server that answers, or a Wayland
// compositor that answers a round trip, each within 5 seconds. Platforms
// without a display (offscreen, minimal, vnc...) are left to Qt. Otherwise
// false, with Why naming each display or platform tried, and for a platform
// Qt does not have, those it has, on one line.
bool CanReachDisplay(const std::vector<std::string>& Args, std::string& Why);

}  // namespace tavrik
