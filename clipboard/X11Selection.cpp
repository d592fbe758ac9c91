#include "X11Selection.h"

#include <cstdlib>
#include <cstring>

namespace tavrik_clipboard {

xcb_atom_t AtomNamed(xcb_connection_t* Connection, const char* Name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(Connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

xcb_window_t SelectionOwner(xcb_connection_t* Connection, const char* Name) {
  const xcb_atom_t selection = AtomNamed(Connection, Name);
  if (selection == XCB_ATOM_NONE) return XCB_NONE;
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
      Connection, xcb_get_selection_owner(Connection, selection), nullptr);
  if (reply == nullptr) return XCB_NONE;
  const xcb_window_t owner = reply->owner;
  std::free(reply);
  return owner;
}

bool ClipboardManagerRuns(xcb_connection_t* Connection) {
  return SelectionOwner(Connection, "CLIPBOARD_MANAGER") != XCB_NONE;
}

uint32_t ThisClient(xcb_connection_t* Connection) {
  return xcb_get_setup(Connection)->resource_id_base;
}

bool CreatedBy(xcb_connection_t* Connection, xcb_window_t Window, uint32_t Client) {
  // The server gives every client the same mask and its own base.
  return Window != XCB_NONE && (Window & ~xcb_get_setup(Connection)->resource_id_mask) == Client;
}

TServerGrab::TServerGrab(xcb_connection_t* Connection) : FConnection(Connection) {
  xcb_grab_server(FConnection);
}

TServerGrab::~TServerGrab() {
  xcb_ungrab_server(FConnection);
  xcb_flush(FConnection);
}

}  // namespace tavrik_clipboard
