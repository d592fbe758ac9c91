// What the window tests ask of an X server that xdotool and xclip do not:
//   x11_tool close WINDOW   ask WINDOW to close, as a window manager's close
//                           button does (a WM_DELETE_WINDOW message)
//   x11_tool owner NAME     print the owner of the selection NAME (0x0: none)
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      Connection, xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name),
      nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s close WINDOW | owner SELECTION\n", argv[0]);
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "x11_tool: cannot open the display\n");
    return 1;
  }
  const std::string command = argv[1];
  int status = 0;
  if (command == "close") {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&message));
    if (xcb_generic_error_t* error = xcb_request_check(connection, sent)) {
      std::fprintf(stderr, "x11_tool: cannot send to window %s\n", argv[2]);
      std::free(error);
      status = 1;
    }
  } else if (command == "owner") {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, Atom(connection, argv[2])), nullptr);
    std::printf("0x%x\n", reply != nullptr ? reply->owner : 0u);
    std::free(reply);
  } else {
    std::fprintf(stderr, "x11_tool: unknown command %s\n", argv[1]);
    status = 2;
  }
  xcb_disconnect(connection);
  return status;
}
