#!/usr/bin/env python3
"""A clipboard manager that owns CLIPBOARD_MANAGER but keeps nothing.

    fake_clipboard_manager.py refuse|silent

refuse: answers every request, SAVE_TARGETS included, with property None,
as a manager that declines to save the clipboard does.
silent: never answers, as a manager that hangs does.
Prints one line per request it gets ("SAVE_TARGETS refused", "SAVE_TARGETS
ignored"), and runs until it is ended or loses CLIPBOARD_MANAGER.
"""
import sys

from Xlib import X, display
from Xlib.protocol import event


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("refuse", "silent"):
        sys.exit("usage: fake_clipboard_manager.py refuse|silent")
    refuse = sys.argv[1] == "refuse"
    d = display.Display()
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly)
    manager = d.intern_atom("CLIPBOARD_MANAGER")
    window.set_selection_owner(manager, X.CurrentTime)
    if d.get_selection_owner(manager) != window:
        sys.exit("cannot own CLIPBOARD_MANAGER")
    d.flush()
    while True:
        e = d.next_event()
        if e.type == X.SelectionClear:
            return
        if e.type != X.SelectionRequest:
            continue
        target = d.get_atom_name(e.target)
        print(f"{target} {'refused' if refuse else 'ignored'}", flush=True)
        if refuse:
            answer = event.SelectionNotify(time=e.time, requestor=e.requestor,
                                           selection=e.selection, target=e.target,
                                           property=X.NONE)
            e.requestor.send_event(answer)
            d.flush()


if __name__ == "__main__":
    main()
