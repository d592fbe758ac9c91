#include "WlCopy.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "QuoteName.h"

namespace tavrik_clipboard {

namespace {

// The first line wl-copy wrote to its error output so far, without trailing
// blanks; empty when it wrote nothing. Its background process keeps the pipe
// open, so only what is there is read.
std::string FirstLine(int Fd) {
  char buffer[512];
  const ssize_t n = read(Fd, buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string text(buffer, static_cast<size_t>(n));
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

TCommand WlCopyCommand() { return {"wl-copy", {"--type", "image/png"}, true}; }

bool OfferPngWithWlCopy(const std::vector<uint8_t>& Png, std::chrono::milliseconds Timeout,
                        std::string& Error) {
  THelper wlCopy;
  if (const int failed = wlCopy.Start(WlCopyCommand(), Png, false, true); failed != 0) {
    Error = failed == ENOENT ? "wl-copy is not installed (it comes with wl-clipboard)"
                             : std::string("cannot run wl-copy: ") + std::strerror(failed);
    return false;
  }
  const THelperWait wait = WaitForHelper(wlCopy, Timeout);
  if (wait.What == THelperWait::TimedOut) {
    Error = "wl-copy did not take the picture within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Timeout).count()) +
            " s";
    return false;  // ended as wlCopy goes
  }
  const int status = wait.Status;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && wlCopy.Delivered()) return true;

  fcntl(wlCopy.ErrorsFd(), F_SETFL, O_NONBLOCK);
  const std::string said = FirstLine(wlCopy.ErrorsFd());
  // wl-copy's own words are a value like any other: quoted, on one line.
  const std::string own = "wl-copy: ";
  if (!said.empty())
    Error = own + tavrik::QuoteName(said.rfind(own, 0) == 0 ? said.substr(own.size()) : said);
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    Error = "wl-copy failed with status " + std::to_string(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    Error = "wl-copy was ended by signal " + std::to_string(WTERMSIG(status));
  else
    Error = "wl-copy did not read the whole picture";
  return false;
}

}  // namespace tavrik_clipboard
