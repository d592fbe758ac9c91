#include "AtomicFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "QuoteName.h"

namespace tavrik_cli {

namespace {

// The temporary files still open, for the signal handler. A slot holds a
// malloc'ed path or null; whoever exchanges a path out of a slot owns it, so
// the handler and a thread closing its file never both touch one path. The
// handler only unlinks (it may not free).
constexpr int kSlots = 256;
std::atomic<char*> gTemporaries[kSlots];
static_assert(std::atomic<char*>::is_always_lock_free);

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set by the first cleanup signal. From then on no thread creates or renames
// a temporary file, so none appears after the handler has removed the ones
// it found (a batch's other threads keep running until the process ends).
std::atomic<bool> gEnding{false};
// Threads between creating a temporary file and registering it, or between
// renaming it and unregistering it; the handler waits for them.
std::atomic<int> gInWindow{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void RemoveTemporariesAndDie(int Signal) {
  const int savedErrno = errno;
  // A second signal on another thread (timeout(1) signals the process, then
  // its group) must not end the process halfway through the cleanup: it
  // waits, and the process ends by the first.
  if (gEnding.exchange(true))
    for (;;) pause();
  // A thread inside the window holds these signals off itself, so it is
  // another thread, one system call away from leaving it.
  while (gInWindow.load() != 0) sched_yield();
  for (auto& slot : gTemporaries)
    if (char* path = slot.exchange(nullptr)) unlink(path);
  // Back to the default action: the signal raised here is delivered when the
  // handler returns (it is blocked until then), so the parent sees it.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(Signal, &byDefault, nullptr);
  raise(Signal);
  errno = savedErrno;
}

mode_t gUmask = 022;

// Once per process: read the umask (umask() can only be read by setting it,
// which would race between threads) and install the handler, except for a
// signal that is ignored (nohup, background jobs) or already handled.
void PrepareProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    gUmask = umask(0);
    umask(gUmask);
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
    for (int s : kCleanupSignals) {
      struct sigaction old {};
      if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
          (old.sa_flags & SA_SIGINFO) == 0)
        sigaction(s, &action, nullptr);
    }
  });
}

// The slot now holding Path (malloc'ed), or -1 when all are taken. Neither
// this nor Unregister allocates or frees: they run where the handler may be
// waiting for them, and it may have interrupted malloc on another thread.
int Register(char* Path) {
  for (int i = 0; i < kSlots; ++i) {
    char* expected = nullptr;
    if (gTemporaries[i].compare_exchange_strong(expected, Path)) return i;
  }
  return -1;
}

// The path the slot held, for the caller to free.
char* Unregister(int Slot) { return Slot >= 0 ? gTemporaries[Slot].exchange(nullptr) : nullptr; }

// Around creating and registering a temporary file, and renaming and
// unregistering it: the cleanup signals are held off this thread, and the
// handler on any other thread waits until the window is left (so nothing in
// it may wait for a lock, malloc's included). Once a signal is being handled
// the window does not open: the thread waits for the end of the process,
// which is only moments away.
class TTemporaryWindow {
 public:
  TTemporaryWindow() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &FOld);
    // Entering before looking (both sequentially consistent): either the
    // handler sees this thread inside, or this thread sees the handler.
    gInWindow.fetch_add(1);
    if (gEnding.load()) {
      gInWindow.fetch_sub(1);
      for (;;) pause();
    }
  }
  ~TTemporaryWindow() {
    gInWindow.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TTemporaryWindow(const TTemporaryWindow&) = delete;
  TTemporaryWindow& operator=(const TTemporaryWindow&) = delete;

 private:
  sigset_t FOld;
};

std::string Folder(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? "" : Path.substr(0, slash + 1);
}

bool SetMode(int Fd, mode_t Mode, std::string& Error) {
  if (fchmod(Fd, Mode) == 0) return true;
  Error = std::strerror(errno);
  return false;
}

// Gives the new file Old's owner, group and mode as far as we may. A file
// whose group cannot be kept loses its group bits, so that a file shared
// with one group is not shared with another.
bool KeepOwnerAndMode(int Fd, const struct stat& Old, std::string& Error) {
  mode_t mode = Old.st_mode & 0777;
  if (geteuid() == 0) {
    if (fchown(Fd, Old.st_uid, Old.st_gid) != 0) {
      Error = std::strerror(errno);
      return false;
    }
    mode = Old.st_mode & 07777;  // after fchown, which clears set-id bits
  } else {
    struct stat now {};
    if (fstat(Fd, &now) == 0 && now.st_gid != Old.st_gid &&
        (fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0))
      mode &= ~static_cast<mode_t>(0070);
  }
  return SetMode(Fd, mode, Error);
}

// The kernel's guard for links in shared folders (fs.protected_symlinks),
// which never sees the links we read ourselves: in a folder that anyone may
// write to and only owners may delete from (sticky, as /tmp), a link is
// followed only when it belongs to us or to the folder's owner. Another
// user's link there could lead to any file we may write. Checked whether the
// machine's own guard is on or not.
bool MayFollow(const std::string& Link, const struct stat& LinkStat, std::string& Error) {
  const std::string folder = Folder(Link);
  struct stat st {};
  if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0) {
    Error = std::strerror(errno);
    return false;
  }
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  if (!shared || LinkStat.st_uid == geteuid() || LinkStat.st_uid == st.st_uid) return true;
  Error = "the symbolic link " + tavrik::QuoteName(Link) +
          " belongs to another user in a shared folder (sticky and writable by all) and is not "
          "followed";
  return false;
}

}  // namespace

bool ResolveLinks(const std::string& Path, std::string& Target, std::string& Error) {
  // As many links as the kernel follows in one path (MAXSYMLINKS).
  constexpr int kMaxLinks = 40;
  std::string current = Path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    // A missing file or an unreachable folder is for the caller's open to
    // report; a name that is not a link is the destination.
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      Target = current;
      return true;
    }
    if (!MayFollow(current, st, Error)) return false;
    std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    for (;;) {
      const ssize_t n = readlink(current.c_str(), link.data(), link.size());
      if (n < 0) {
        Error = std::strerror(errno);
        return false;
      }
      if (static_cast<size_t>(n) < link.size()) {
        link.resize(static_cast<size_t>(n));
        break;
      }
      link.resize(link.size() * 2);  // the link changed under us
    }
    std::string next(link.begin(), link.end());
    // A relative link is relative to the folder that holds it.
    current = next.front() == '/' ? next : Folder(current) + next;
  }
  Error = std::strerror(ELOOP);
  return false;
}

int ReplaceRefusal(const std::string& Target) {
  const std::string folder = Folder(Target);
  const char* name = folder.empty() ? "." : folder.c_str();
  struct stat dir {};
  if (stat(name, &dir) != 0) return errno;
  if (faccessat(AT_FDCWD, name, W_OK | X_OK, AT_EACCESS) != 0) return errno;
  struct stat st {};
  if (lstat(Target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  const uid_t me = geteuid();
  if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me && dir.st_uid != me) return EPERM;
  return 0;
}

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Open(const std::string& Path, std::string& Error) {
  Discard();
  PrepareProcess();
  FReach = TFailureReach::ThisFile;
  FLeftBehind.clear();
  std::string target;
  if (!ResolveLinks(Path, target, Error)) return false;
  struct stat old {};
  // lstat: a link that appeared since it was resolved is not followed.
  bool exists = lstat(target.c_str(), &old) == 0;
  // A name the kernel reaches but we cannot, such as /dev/stderr on a pipe
  // (its last link reads "pipe:[...]"), is judged by what it reaches.
  if (!exists && stat(Path.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) exists = true;
  // Renaming over a device or a pipe (a link to /dev/null, say) would
  // replace the device node itself.
  if (exists && !S_ISREG(old.st_mode)) {
    Error = S_ISDIR(old.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  // Replacing a file we may not write to would sidestep its permissions.
  if (exists && access(target.c_str(), W_OK) != 0) {
    Error = std::strerror(errno);
    return false;
  }

  FInOwnFolder = Folder(target) == Folder(Path);
  // mkstemp fills in the X's of the copy the handler will see.
  char* temp = strdup((Folder(target) + ".tavrik-encode-XXXXXX").c_str());
  if (temp == nullptr) {
    Error = std::strerror(ENOMEM);
    return false;
  }
  int fd = -1;
  int number = 0;
  {
    const TTemporaryWindow window;
    fd = mkstemp(temp);
    number = errno;
    if (fd >= 0) {
      FSlot = Register(temp);
      if (FSlot < 0) {
        close(fd);
        unlink(temp);
        fd = -1;
        number = 0;
      }
    }
  }
  if (fd < 0) {
    std::free(temp);
    if (number == 0) {
      Error = "too many files open at once";
      return false;
    }
    Error = std::strerror(number);
    // Refused by the name's own folder, not by a link's elsewhere.
    const bool refused = number == EACCES || number == EPERM;
    FReach = refused && FInOwnFolder ? TFailureReach::Folder : ReachOf(number);
    return false;
  }
  FTempPath = temp;
  // mkstemp makes the file private; give it the mode the file has, or the
  // one a new file would get.
  bool ok = exists ? KeepOwnerAndMode(fd, old, Error) : SetMode(fd, 0666 & ~gUmask, Error);
  if (ok) {
    FStream = fdopen(fd, "wb");
    if (FStream == nullptr) {
      Error = std::strerror(errno);
      ok = false;
    }
  }
  if (!ok) {
    close(fd);
    Discard();
    return false;
  }
  FPath = target;
  return true;
}

bool TAtomicFile::Commit(std::string& Error) { return Finish(Error) && Rename(Error); }

bool TAtomicFile::Finish(std::string& Error) {
  FReach = TFailureReach::ThisFile;
  if (FStream == nullptr) {
    Error = "not open";
    return false;
  }
  const bool written = std::fflush(FStream) == 0 && std::ferror(FStream) == 0;
  const int savedErrno = errno;
  const bool closed = std::fclose(FStream) == 0;
  FStream = nullptr;
  if (!written || !closed) {
    const int number = written ? errno : savedErrno;
    Error = std::strerror(number);
    FReach = ReachOf(number);
    Discard();
    return false;
  }
  return true;
}

void TAtomicFile::RenameFailed(int Number, std::string& Error) {
  Error = std::strerror(Number);
  // EACCES: the folder takes no more changes (EPERM is a sticky folder's
  // answer for one file).
  FReach = Number == EACCES && FInOwnFolder ? TFailureReach::Folder : ReachOf(Number);
  Discard();
}

bool TAtomicFile::Replaceable(std::string& Error) {
  FReach = TFailureReach::ThisFile;
  if (FTempPath.empty() || FStream != nullptr) {
    Error = "not finished";
    return false;
  }
  const int number = ReplaceRefusal(FPath);
  if (number == 0) return true;
  RenameFailed(number, Error);
  return false;
}

bool TAtomicFile::Rename(std::string& Error) {
  FReach = TFailureReach::ThisFile;
  if (FTempPath.empty() || FStream != nullptr) {
    Error = "not finished";
    return false;
  }
  int number = 0;
  char* registered = nullptr;
  {
    const TTemporaryWindow window;
    if (std::rename(FTempPath.c_str(), FPath.c_str()) == 0)
      registered = Unregister(FSlot);
    else
      number = errno;
  }
  if (number != 0) {
    RenameFailed(number, Error);
    return false;
  }
  std::free(registered);
  FTempPath.clear();
  FSlot = -1;
  return true;
}

size_t TAtomicFile::RenameAll(std::vector<TAtomicFile>& Files, std::string& Error) {
  for (size_t i = 0; i < Files.size(); ++i)
    if (Files[i].FTempPath.empty() || Files[i].FStream != nullptr) {
      Error = "not finished";
      return i;
    }
  // Allocated before the window, in which nothing may allocate.
  std::vector<char*> registered(Files.size(), nullptr);
  size_t done = 0;
  int number = 0;
  {
    // One window for all: a signal meanwhile stays pending and acts once
    // the window closes, when the sequence is whole.
    const TTemporaryWindow window;
    for (; done < Files.size(); ++done) {
      TAtomicFile& file = Files[done];
      if (std::rename(file.FTempPath.c_str(), file.FPath.c_str()) != 0) {
        number = errno;
        break;
      }
      registered[done] = Unregister(file.FSlot);
    }
  }
  for (size_t i = 0; i < done; ++i) {
    std::free(registered[i]);
    Files[i].FTempPath.clear();
    Files[i].FSlot = -1;
  }
  if (done < Files.size()) Files[done].RenameFailed(number, Error);
  return done;
}

TFailureReach ReachOf(int Number) {
  return Number == ENOSPC || Number == EDQUOT || Number == EROFS ? TFailureReach::FileSystem
                                                                 : TFailureReach::ThisFile;
}

void TAtomicFile::Discard() {
  if (FStream != nullptr) {
    std::fclose(FStream);
    FStream = nullptr;
  }
  if (!FTempPath.empty()) {
    // A folder made read-only since keeps it; the caller says so.
    if (unlink(FTempPath.c_str()) != 0 && errno != ENOENT) FLeftBehind = FTempPath;
    FTempPath.clear();
  }
  std::free(Unregister(FSlot));
  FSlot = -1;
}

}  // namespace tavrik_cli
