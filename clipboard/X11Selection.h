// Questions about an X11 clipboard that Qt does not answer, asked on a
// connection the caller already has (Qt's own, in the window and the
// keeper). Needs libxcb, no toolkit.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace tavrik_clipboard {

// The atom named Name, created when missing; XCB_ATOM_NONE when the server
// cannot be asked.
xcb_atom_t AtomNamed(xcb_connection_t* Connection, const char* Name);

// The window owning the selection named Name (CLIPBOARD, CLIPBOARD_MANAGER),
// or XCB_NONE when nobody does or the server cannot be asked.
xcb_window_t SelectionOwner(xcb_connection_t* Connection, const char* Name);

// Whether a clipboard manager runs: an owner of CLIPBOARD_MANAGER, which by
// freedesktop's ClipboardManager convention takes the clipboard's content
// (SAVE_TARGETS) when the program owning it ends. Qt makes that hand-over
// itself as the application ends.
bool ClipboardManagerRuns(xcb_connection_t* Connection);

// The X client behind Connection, named by the base of the resource ids the
// server gave it: every window it creates carries it.
uint32_t ThisClient(xcb_connection_t* Connection);

// Whether Window was created by Client (a ThisClient() value, perhaps of
// another process on the same server).
bool CreatedBy(xcb_connection_t* Connection, xcb_window_t Window, uint32_t Client);

// Asks the server (XFixes) to tell this connection of every change of the
// owner of the selection named Name, including an owner that ends or
// destroys its window. False when the server cannot.
bool WatchOwner(xcb_connection_t* Connection, const char* Name);

// Whether Event tells of such a change of the owner of Selection.
bool IsOwnerChange(xcb_connection_t* Connection, const xcb_generic_event_t* Event,
                   xcb_atom_t Selection);

// Holds the server for this connection alone while it lives, so that a
// look at the clipboard's owner and taking it are one step to every other
// client.
class TServerGrab {
 public:
  explicit TServerGrab(xcb_connection_t* Connection);
  ~TServerGrab();
  TServerGrab(const TServerGrab&) = delete;
  TServerGrab& operator=(const TServerGrab&) = delete;

 private:
  xcb_connection_t* FConnection;
};

}  // namespace tavrik_clipboard
