#include "WaylandClipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace tavrik {

namespace {

// Closes a descriptor when it goes out of scope.
class TFd {
 public:
  explicit TFd(int Fd) : FFd(Fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (FFd >= 0) close(FFd);
  }
  int Get() const { return FFd; }

 private:
  int FFd;
};

bool WriteAll(int Fd, const std::vector<uint8_t>& Bytes) {
  size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = write(Fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The first line wl-copy wrote to its error output, without the trailing
// blanks; empty when it wrote nothing.
std::string FirstLine(int Fd) {
  char buffer[512];
  const ssize_t n = pread(Fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return {};
  std::string text(buffer, static_cast<size_t>(n));
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

bool OfferPngWithWlCopy(const std::vector<uint8_t>& Png, std::string& Error) {
  // The picture goes in as a file rather than through a pipe: nothing can
  // block on a full pipe, and a wl-copy that dies early cannot raise SIGPIPE
  // in the caller.
  const TFd input(memfd_create("tavrik-png", MFD_CLOEXEC));
  const TFd errors(memfd_create("tavrik-wl-copy-errors", MFD_CLOEXEC));
  if (input.Get() < 0 || errors.Get() < 0 || !WriteAll(input.Get(), Png) ||
      lseek(input.Get(), 0, SEEK_SET) != 0) {
    Error = std::string("cannot hand the picture to wl-copy: ") + std::strerror(errno);
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, input.Get(), STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.Get(), STDERR_FILENO);
  // Whatever else the caller has open (a terminal, pipes read by its own
  // caller) stays out of the long-lived background process.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // Its own session, so that closing the caller's terminal does not end the
  // clipboard; default signal handling and no blocked signals, whatever the
  // caller chose for itself.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char program[] = "wl-copy";
  char typeOption[] = "--type";
  char type[] = "image/png";
  char* argv[] = {program, typeOption, type, nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    Error = spawned == ENOENT ? "wl-copy is not installed (it comes with wl-clipboard)"
                              : std::string("cannot run wl-copy: ") + std::strerror(spawned);
    return false;
  }

  // wl-copy returns once the selection is set, leaving a background process
  // to serve it.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kWlCopyTimeoutMs);
  int status = 0;
  pid_t done;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 || (done < 0 && errno == EINTR)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGTERM);
      waitpid(child, &status, 0);
      Error = "wl-copy did not take the picture within " + std::to_string(kWlCopyTimeoutMs / 1000) +
              " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;

  const std::string said = FirstLine(errors.Get());
  if (!said.empty())
    Error = said.rfind("wl-copy", 0) == 0 ? said : "wl-copy: " + said;
  else if (done == child && WIFEXITED(status))
    Error = "wl-copy failed with status " + std::to_string(WEXITSTATUS(status));
  else if (done == child && WIFSIGNALED(status))
    Error = "wl-copy was ended by signal " + std::to_string(WTERMSIG(status));
  else
    Error = std::string("cannot wait for wl-copy: ") + std::strerror(errno);
  return false;
}

}  // namespace tavrik
