// SIGTERM, SIGHUP and SIGINT end the window the way closing it does: the
// event loop quits and the program's exit path runs (which keeps the last
// picture on the clipboard), instead of the process dying on the spot.
#pragma once

namespace tavrik {

// Call once the application object exists. A signal the program was
// started with ignored (nohup, a background job) stays ignored. A second
// signal, once the loop has been asked to quit, ends the program at once.
void QuitOnSignals();

}  // namespace tavrik
