// How a program talks to tavrik-clipboard-keeper, the process that keeps a
// picture on an X11 clipboard after the program that made it has ended.
//
// The keeper is started with the picture, a PNG, on its standard input (end
// of input ends the picture). Once it has settled it writes one byte on its
// standard output and serves pastes until another program takes the
// clipboard or the display ends.
#pragma once

namespace tavrik_clipboard {

// The keeper's one-byte answers.
// It owns the clipboard and serves the picture.
constexpr char kKeeperServing = 'R';
// The Qt platform in use has no system clipboard (offscreen, minimal...).
constexpr char kKeeperNoClipboard = 'N';
// Another program holds the clipboard: a newer picture (another keeper
// started at the same time), or, with kTakeFromOption or kAfterOption,
// whatever took the clipboard from the program that handed the picture over
// (a clipboard manager too). Nothing is kept.
constexpr char kKeeperSuperseded = 'S';

// "--take-from CLIENT": take the clipboard only while the X client CLIENT
// (its resource-id base, in hexadecimal) or nobody holds it, checked and
// taken in one step; a program that hands its own picture over as it ends
// passes itself, so that whatever another program copied meanwhile stays.
inline constexpr const char* kTakeFromOption = "--take-from";

// "--after CLIENT": wait while the X client CLIENT holds the clipboard, and
// once it has let it go (ended, or handed it to a clipboard manager) take it
// only when nobody holds it. A program ending while a clipboard manager runs
// passes itself: a manager that takes the clipboard keeps it, one that
// declines or never answers leaves it to the keeper.
inline constexpr const char* kAfterOption = "--after";

}  // namespace tavrik_clipboard
