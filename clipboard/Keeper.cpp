/*
 * Starts the clipboard keeper for a program that has a picture, and does the keeper's own work
 * before any display is opened. On the starting side, the keeper's path is derived from the
 * running executable, the PNG goes to its standard input, and one byte read back decides the
 * outcome. On the keeper's side, descriptors and session are settled, the picture is read and
 * bounded, and the answer byte is written. Reading and answering each end by pointing their
 * standard descriptor at /dev/null, so each can be done only once per process.
 */
#include "Keeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "KeeperProtocol.h"
#include "QuoteName.h"

namespace tavrik_clipboard {

namespace {

// Points a standard descriptor at /dev/null, so that nobody waits on it.
void ToNull(int Fd) {
  // O_CLOEXEC marks only this temporary descriptor; the copy dup2 makes does not inherit it. The
  // dup2 also closes whatever Fd referred to, which is what lets the other end of a pipe see it
  // end.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, Fd);
  close(null);
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would overflow
// int. The bytes 00 00 20 00 give 8192.
uint32_t BigEndian32(const uint8_t* Data) {
  return uint32_t{Data[0]} << 24 | uint32_t{Data[1]} << 16 | uint32_t{Data[2]} << 8 | Data[3];
}

// Signature, then IHDR's length, type, 13 bytes of data and CRC.
constexpr size_t kPngHeaderSize = 8 + 4 + 4 + 13 + 4;

}  // namespace

bool KeeperPath(std::string& Path, std::string& Error) {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) {
    Error =
        std::string("cannot find the clipboard keeper: /proc/self/exe: ") + std::strerror(errno);
    return false;
  }
  // readlink writes no terminating NUL, so the length has to come from its result.
  const std::string self(exe, static_cast<size_t>(n));
  Path = self.substr(0, self.rfind('/') + 1) + TAVRIK_KEEPER_FROM_BIN;
  return true;
}

TCommand KeeperCommand(const std::string& Path, std::optional<uint32_t> Client, TKeeperTake When) {
  TCommand command{Path, {}, false};
  if (Client) {
    char client[16];
    // The 0x prefix is accepted by the base 16 parse in ClientArgument. The longest value,
    // 0xffffffff, takes 11 bytes with its NUL.
    std::snprintf(client, sizeof client, "0x%x", static_cast<unsigned>(*Client));
    command.Arguments = {When == TKeeperTake::AfterClient ? kAfterOption : kTakeFromOption, client};
  }
  return command;
}

TKeeperOutcome OfferWithKeeper(const std::vector<uint8_t>& Png, std::chrono::milliseconds Timeout,
                               std::string& Error) {
  std::string path;
  if (!KeeperPath(path, Error)) return TKeeperOutcome::Failed;
  THelper keeper;
  if (const int failed = keeper.Start(KeeperCommand(path), Png, true); failed != 0) {
    Error = "cannot start the clipboard keeper " + tavrik::QuoteName(path) + ": " +
            std::strerror(failed);
    return TKeeperOutcome::Failed;
  }
  const THelperWait wait = WaitForHelper(keeper, Timeout);
  if (wait.What == THelperWait::Answered && wait.Word == kKeeperServing) {
    // Without this, the destructor of keeper would kill the process that now holds the clipboard.
    keeper.Release();  // it serves on, on its own
    return TKeeperOutcome::Serving;
  }
  if (wait.What == THelperWait::TimedOut) return TKeeperOutcome::TimedOut;  // killed on return
  if (wait.What == THelperWait::Answered && wait.Word == kKeeperSuperseded)
    return TKeeperOutcome::Superseded;
  if (wait.What == THelperWait::Answered && wait.Word == kKeeperNoClipboard)
    return TKeeperOutcome::NoClipboard;
  if (wait.What == THelperWait::Answered && wait.Word == kKeeperRefused)
    return TKeeperOutcome::Refused;
  // Reached when the keeper ended without answering, or answered with an unknown byte; Error stays
  // as the caller left it.
  return TKeeperOutcome::Failed;
}

void SettleAsKeeper() {
  close_range(STDERR_FILENO + 1, ~0U, 0);
  setsid();  // fails harmlessly when the starter already gave it a session
  if (chdir("/") != 0) {
    // The starter's folder stays busy; nothing else depends on it.
  }
  // Qt aborts when it cannot reach the display; that is no crash to keep.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  signal(SIGPIPE, SIG_IGN);
}

bool PngHeaderFits(const uint8_t* Data, size_t Size) {
  static constexpr uint8_t kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                         0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (Size < kPngHeaderSize || std::memcmp(Data, kStart, sizeof kStart) != 0) return false;
  const uint32_t width = BigEndian32(Data + 16);
  const uint32_t height = BigEndian32(Data + 20);
  // The CRC covers the chunk's type and data, bytes 12 to 28, and is stored at byte 29.
  return width > 0 && width <= kLargestKeptSide && height > 0 && height <= kLargestKeptSide &&
         crc32(0, Data + 12, 4 + 13) == BigEndian32(Data + 29);
}

TPictureRead ReadPicture(std::vector<uint8_t>& Png) {
  Png.clear();
  // The header is looked at as soon as it is in: anything else is refused
  // without reading on, and nothing is read past the largest picture.
  TPictureRead result = TPictureRead::Read;
  uint8_t buffer[65536];
  for (;;) {
    // Until the header is complete only its missing bytes are requested: after 20 bytes, the next
    // read asks for 13.
    const size_t want = Png.size() < kPngHeaderSize ? kPngHeaderSize - Png.size() : sizeof buffer;
    const ssize_t n = read(STDIN_FILENO, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = TPictureRead::Failed;
      break;
    }
    const bool ended = n == 0;
    Png.insert(Png.end(), buffer, buffer + n);
    // Input that ends before 33 bytes, empty input included, is refused here because PngHeaderFits
    // rejects short data.
    if ((Png.size() >= kPngHeaderSize || ended) && !PngHeaderFits(Png.data(), Png.size())) {
      result = TPictureRead::Refused;
      break;
    }
    if (Png.size() > kLargestKeptPng) {
      result = TPictureRead::Refused;
      break;
    }
    if (ended) break;
  }
  ToNull(STDIN_FILENO);
  if (result != TPictureRead::Read) Png = {};
  return result;
}

void Answer(char Word) {
  // Only an interrupted write is retried; a reader that has gone gives EPIPE, and the loop ends.
  while (write(STDOUT_FILENO, &Word, 1) < 0 && errno == EINTR) {
  }
  ToNull(STDOUT_FILENO);
}

bool ClientArgument(int Argc, char* Argv[], std::optional<uint32_t>& Client, TKeeperTake& When) {
  Client.reset();
  When = TKeeperTake::FromClient;
  for (int i = 1; i < Argc; ++i) {
    const std::string_view option(Argv[i]);
    if (option != kTakeFromOption && option != kAfterOption) continue;
    if (i + 1 == Argc) return false;
    When = option == kAfterOption ? TKeeperTake::AfterClient : TKeeperTake::FromClient;
    char* end = nullptr;
    // strtoul reports overflow only through errno and never clears it, so an older error would
    // otherwise reject a good number.
    errno = 0;
    const unsigned long value = std::strtoul(Argv[i + 1], &end, 16);
    if (errno != 0 || end == Argv[i + 1] || *end != '\0' || value > UINT32_MAX) return false;
    // The loop goes on, so when options are repeated the last one decides both Client and When.
    Client = static_cast<uint32_t>(value);
  }
  return true;
}

}  // namespace tavrik_clipboard
