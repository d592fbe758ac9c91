/*
 * Asks the X server about selections by name and waits for the answers on the caller's connection.
 * A name first becomes an atom, and a failed lookup ends as a "none" value or false, so callers
 * see no error details. A window from SelectionOwner can be matched with a ThisClient value
 * through CreatedBy. WatchOwner has to succeed before the event loop can receive the events that
 * IsOwnerChange recognises.
 */
#include "X11Selection.h"

#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace tavrik_clipboard {

xcb_atom_t AtomNamed(xcb_connection_t* Connection, const char* Name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name);
  // libxcb allocates the reply with malloc, so the atom is copied out before the reply is freed.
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

// Clearing the mask bits leaves the creator's base: with mask 0x1FFFFF, window 0x440000A gives
// 0x4400000.
bool CreatedBy(xcb_connection_t* Connection, xcb_window_t Window, uint32_t Client) {
  // The server gives every client the same mask and its own base.
  return Window != XCB_NONE && (Window & ~xcb_get_setup(Connection)->resource_id_mask) == Client;
}

bool WatchOwner(xcb_connection_t* Connection, const char* Name) {
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(Connection, &xcb_xfixes_id);
  if (xfixes == nullptr || !xfixes->present) return false;
  // The server takes no other XFixes request from a client before this one.
  std::free(xcb_xfixes_query_version_reply(
      Connection, xcb_xfixes_query_version(Connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
  const xcb_atom_t selection = AtomNamed(Connection, Name);
  if (selection == XCB_ATOM_NONE) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
  // The checked request waits for the server's verdict; a null error means it was accepted.
  xcb_generic_error_t* error = xcb_request_check(
      Connection, xcb_xfixes_select_selection_input_checked(
                      Connection, root, selection,
                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE));
  std::free(error);
  return error == nullptr;
}

bool IsOwnerChange(xcb_connection_t* Connection, const xcb_generic_event_t* Event,
                   xcb_atom_t Selection) {
  // Extension event numbers are assigned by the server, hence first_event. The mask drops the top
  // bit, which marks events sent by another client: 0xD7 becomes 0x57. The type is tested before
  // the cast.
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(Connection, &xcb_xfixes_id);
  return xfixes != nullptr && xfixes->present &&
         (Event->response_type & 0x7F) == xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY &&
         reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(Event)->selection ==
             Selection;
}

TServerGrab::TServerGrab(xcb_connection_t* Connection) : FConnection(Connection) {
  xcb_grab_server(FConnection);
}

// Without the flush the ungrab could stay in the output buffer, leaving other clients stalled.
TServerGrab::~TServerGrab() {
  xcb_ungrab_server(FConnection);
  xcb_flush(FConnection);
}

}  // namespace tavrik_clipboard
