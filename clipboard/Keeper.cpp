#include "Keeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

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
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, Fd);
  close(null);
}

}  // namespace

bool KeeperPath(std::string& Path, std::string& Error) {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) {
    Error =
        std::string("cannot find the clipboard keeper: /proc/self/exe: ") + std::strerror(errno);
    return false;
  }
  const std::string self(exe, static_cast<size_t>(n));
  Path = self.substr(0, self.rfind('/') + 1) + TAVRIK_KEEPER_FROM_BIN;
  return true;
}

TCommand KeeperCommand(const std::string& Path, std::optional<uint32_t> Client, TKeeperTake When) {
  TCommand command{Path, {}, false};
  if (Client) {
    char client[16];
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
    keeper.Release();  // it serves on, on its own
    return TKeeperOutcome::Serving;
  }
  if (wait.What == THelperWait::TimedOut) return TKeeperOutcome::TimedOut;  // killed on return
  if (wait.What == THelperWait::Answered && wait.Word == kKeeperSuperseded)
    return TKeeperOutcome::Superseded;
  if (wait.What == THelperWait::Answered && wait.Word == kKeeperNoClipboard)
    return TKeeperOutcome::NoClipboard;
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

bool ReadPicture(std::vector<uint8_t>& Png) {
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    Png.insert(Png.end(), buffer, buffer + n);
  }
  ToNull(STDIN_FILENO);
  return !Png.empty();
}

void Answer(char Word) {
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
    errno = 0;
    const unsigned long value = std::strtoul(Argv[i + 1], &end, 16);
    if (errno != 0 || end == Argv[i + 1] || *end != '\0' || value > UINT32_MAX) return false;
    Client = static_cast<uint32_t>(value);
  }
  return true;
}

}  // namespace tavrik_clipboard
