// Both sides of tavrik-clipboard-keeper that need no toolkit: starting it
// with a picture (tavrik-encode --clipboard, and the window as it ends), and
// what the keeper does for itself before it opens the display. Its Qt side,
// which serves the pastes, is app/ClipboardKeeper.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Helper.h"

namespace tavrik_clipboard {

// The keeper installed beside the running program (libexec/tavrik, found
// through /proc/self/exe, and laid out the same way in the build tree),
// never whatever PATH finds. False with a one-line reason when the running
// program cannot be found.
bool KeeperPath(std::string& Path, std::string& Error);

// When a keeper started for an X client takes the clipboard.
enum class TKeeperTake {
  FromClient,   // at once, while the client or nobody holds it (kTakeFromOption)
  AfterClient,  // once the client has let it go, while nobody holds it (kAfterOption)
};

// The keeper at Path, taking the clipboard as When says from Client (an X
// client's resource-id base) when given, else at once.
TCommand KeeperCommand(const std::string& Path, std::optional<uint32_t> Client = std::nullopt,
                       TKeeperTake When = TKeeperTake::FromClient);

// How a hand-over to the keeper ended.
enum class TKeeperOutcome {
  Serving,      // the keeper owns the clipboard and serves on
  Superseded,   // a newer picture holds the clipboard; the keeper has gone
  NoClipboard,  // no system clipboard on the Qt platform in use
  Refused,      // the keeper took the picture for no PNG it keeps
  Failed,       // the keeper ended without a word (no display, or it broke)
  TimedOut,     // no word within the time allowed; the keeper was ended
};

// Starts the keeper with Png and waits, at most Timeout, for its word.
// Error says why when it cannot be started (the outcome is then Failed).
TKeeperOutcome OfferWithKeeper(const std::vector<uint8_t>& Png, std::chrono::milliseconds Timeout,
                               std::string& Error);

// --- the keeper's own side ---

// What a keeper does first, whoever started it: it keeps no descriptor but
// 0, 1 and 2 (a pipe its starter's caller reads to the end must end when the
// starter does), leaves the starter's session and working folder, leaves no
// core, and survives a reader of its answer that has gone (SIGPIPE).
void SettleAsKeeper();

// Whether Data begins as a PNG the keeper keeps: the signature, then an
// IHDR chunk (its CRC right) of a width and a height from 1 to
// kLargestKeptSide.
bool PngHeaderFits(const uint8_t* Data, size_t Size);

// How reading the picture ended.
enum class TPictureRead {
  Read,     // all of it, within kLargestKeptPng bytes, with a header that fits
  Refused,  // not so; reading stopped at the header or the bound
  Failed,   // standard input could not be read
};

// Reads the picture from standard input to its end, then points standard
// input at /dev/null.
TPictureRead ReadPicture(std::vector<uint8_t>& Png);

// Writes one of the answers above on standard output, then points standard
// output at /dev/null: whoever waits for the answer stops waiting there.
void Answer(char Word);

// The X client named by a --take-from or --after argument in Client, and
// which of them in When, or no client when the arguments hold neither.
// False when the argument is malformed.
bool ClientArgument(int Argc, char* Argv[], std::optional<uint32_t>& Client, TKeeperTake& When);

}  // namespace tavrik_clipboard
