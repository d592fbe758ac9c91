#include "AtomicFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "QuoteName.h"

namespace tavrik_files {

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

// Once per process: install the handler, except for a signal that is
// ignored (nohup, background jobs) or already handled.
void PrepareProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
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

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The access ACL as the kernel stores it (little-endian): a 4-byte version,
// then entries of a 2-byte tag, 2-byte permissions and a 4-byte id.
constexpr size_t kAclHeader = 4;
constexpr size_t kAclEntry = 8;
constexpr unsigned char kAclGroupObj = 0x04;
constexpr unsigned char kAclMask = 0x10;

// Old's access ACL, empty when it has none beyond its mode bits.
bool ReadAccessAcl(int Old, std::vector<char>& Acl, std::string& Error) {
  Acl.clear();
  for (;;) {
    const ssize_t size = fgetxattr(Old, kAccessAcl, nullptr, 0);
    if (size < 0 && (errno == ENODATA || errno == EOPNOTSUPP)) return true;
    if (size >= 0) {
      Acl.resize(static_cast<size_t>(size));
      const ssize_t n = fgetxattr(Old, kAccessAcl, Acl.data(), Acl.size());
      if (n >= 0) {
        Acl.resize(static_cast<size_t>(n));
        return true;
      }
    }
    if (errno != ERANGE) {  // ERANGE: it grew between the two calls
      Error = std::strerror(errno);
      return false;
    }
  }
}

// Takes every right from the owning group's entry; true when the ACL has a
// mask, which then stands in the mode's group bits instead of that entry.
bool DropGroupEntry(std::vector<char>& Acl) {
  bool masked = false;
  for (size_t at = kAclHeader; at + kAclEntry <= Acl.size(); at += kAclEntry) {
    const auto tag = static_cast<unsigned char>(Acl[at]);
    if (Acl[at + 1] != 0) continue;
    if (tag == kAclGroupObj) Acl[at + 2] = Acl[at + 3] = 0;
    masked = masked || tag == kAclMask;
  }
  return masked;
}

// Gives the new file the old one's owner, group, mode and access ACL as far
// as we may. When the group cannot be kept, the group that the new file gets
// instead is given no rights, so that a file shared with one group is not
// shared with another; named users and groups keep theirs. In a folder with
// a default ACL the new file inherited one: the old file's replaces it, or
// it goes when the old file had none.
bool KeepOwnerAndMode(int Fd, int Old, const struct stat& OldStat, std::string& Error) {
  std::vector<char> acl;
  if (!ReadAccessAcl(Old, acl, Error)) return false;
  mode_t mode = OldStat.st_mode & 0777;
  if (geteuid() == 0) {
    if (fchown(Fd, OldStat.st_uid, OldStat.st_gid) != 0) {
      Error = std::strerror(errno);
      return false;
    }
    mode = OldStat.st_mode & 07777;  // after fchown, which clears set-id bits
  } else {
    struct stat now {};
    if (fstat(Fd, &now) == 0 && now.st_gid != OldStat.st_gid &&
        fchown(Fd, static_cast<uid_t>(-1), OldStat.st_gid) != 0 && !DropGroupEntry(acl))
      mode &= ~static_cast<mode_t>(0070);
  }
  // The mode first: setting the ACL then leaves the mode's bits as the ACL
  // has them.
  if (fchmod(Fd, mode) != 0 ||
      (acl.empty() ? fremovexattr(Fd, kAccessAcl) != 0 && errno != ENODATA && errno != EOPNOTSUPP
                   : fsetxattr(Fd, kAccessAcl, acl.data(), acl.size(), 0) != 0)) {
    Error = std::strerror(errno);
    return false;
  }
  return true;
}

// mkstemp in a folder held open: Name's six letters at Letters are drawn
// at random until the name is new. Runs in a TTemporaryWindow, so it only
// makes system calls.
int CreateTemporary(int Folder, const char* Name, char* Letters, mode_t Mode) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
      // Entropy not ready so early after boot: unique enough with O_EXCL.
      unsigned n = counter.fetch_add(1) * 2654435761u ^ static_cast<unsigned>(getpid());
      for (unsigned char& b : bytes) b = static_cast<unsigned char>(n >>= 5);
    }
    for (int i = 0; i < 6; ++i) Letters[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
    const int fd = openat(Folder, Name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The kernel's guard for links in shared folders (fs.protected_symlinks),
// which never sees the links we read ourselves: in a folder that anyone may
// write to and only owners may delete from (sticky, as /tmp), a link is
// followed only when it belongs to us or to the folder's owner. Another
// user's link there could lead to any file we may write. Checked whether the
// machine's own guard is on or not.
bool MayFollow(int Folder, const std::string& Link, const struct stat& LinkStat,
               std::string& Error) {
  struct stat st {};
  if (fstat(Folder, &st) != 0) {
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

// Where a name leads: its folder, held open so that a link put in place of
// a folder on the way afterwards is not followed, and its name in there.
struct TDestination {
  int Folder = -1;
  std::string Name;
  std::string Path;  // the folder's path and Name, every link resolved
  bool Exists = false;
  struct stat Stat {};      // when it exists; never a link
  bool InOwnFolder = true;  // the folder the name itself names, no link at its end followed
  ~TDestination() {
    if (Folder >= 0) close(Folder);
  }
};

namespace {

constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Pushes Text's names onto Names (a stack: the next name last); a trailing
// slash asks for a folder.
void PushNames(const std::string& Text, std::vector<std::string>& Names) {
  std::vector<std::string> names;
  size_t from = 0;
  while (from <= Text.size()) {
    const size_t slash = std::min(Text.find('/', from), Text.size());
    if (slash > from) names.push_back(Text.substr(from, slash - from));
    from = slash + 1;
  }
  if (!Text.empty() && Text.back() == '/') names.push_back(".");
  Names.insert(Names.end(), names.rbegin(), names.rend());
}

// Link's text, read from Folder; false with errno set.
bool ReadLink(int Folder, const std::string& Link, const struct stat& LinkStat, std::string& Text) {
  std::vector<char> link(static_cast<size_t>(LinkStat.st_size > 0 ? LinkStat.st_size : 255) + 1);
  for (;;) {
    const ssize_t n = readlinkat(Folder, Link.c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < link.size()) {
      Text.assign(link.data(), static_cast<size_t>(n));
      return true;
    }
    link.resize(link.size() * 2);  // the link changed under us
  }
}

// Walks Path one name at a time, as the kernel would, but reads each link
// itself and judges it by MayFollow first, wherever it is: a folder on the
// way, the last name, or a name inside another link. Each folder is opened
// from the last without following links. False with Error and errno's
// Number (0 for a refused link) otherwise.
class TWalk {
 public:
  TWalk(TDestination& D, int& Number, std::string& Error) : D(D), Number(Number), Error(Error) {}

  // FolderOnly: Path is a folder (empty for the current one), walked to and
  // held open itself; D.Name stays empty.
  // Start: a relative Path starts in that held folder instead of here.
  bool Run(const std::string& Path, bool FolderOnly = false, const TOutputFolder* Start = nullptr) {
    if (Path.empty() && !FolderOnly) return Fail(ENOENT);
    PushNames(Path, FNames);
    if (FolderOnly) FNames.insert(FNames.begin(), ".");
    if (FNames.empty()) return Fail(EISDIR);  // "/"
    FAbsolute = !Path.empty() && Path.front() == '/';
    if (!FAbsolute && Start != nullptr && Start->IsOpen()) {
      if (!StartIn(*Start)) return false;
    } else {
      D.Folder = open(FAbsolute ? "/" : ".", kPathFlags);
    }
    if (D.Folder < 0) return Fail(errno);
    while (!FNames.empty()) {
      const std::string name = FNames.back();
      FNames.pop_back();
      const bool last = FNames.empty();
      if (last && FolderOnly && name == ".") break;
      if (last && (name == "." || name == "..")) return Fail(EISDIR);
      if (last && FAtOwnName && fstat(D.Folder, &FOwnFolder) != 0) return Fail(errno);
      if (name == ".") continue;
      struct stat st {};
      if (name != ".." && fstatat(D.Folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (!last || errno != ENOENT) return Fail(errno);
        D.Name = name;  // a new file
        break;
      }
      if (name != ".." && S_ISLNK(st.st_mode)) {
        if (!Follow(name, st, last)) return false;
        continue;
      }
      if (last) {
        D.Name = name;
        D.Exists = true;
        D.Stat = st;
        break;
      }
      if (!Enter(name, st)) return false;
    }
    D.Path = FolderText() + D.Name;
    D.InOwnFolder = InOwnFolderNow();
    return true;
  }

 private:
  // As many links as the kernel follows in one path (MAXSYMLINKS).
  static constexpr int kMaxLinks = 40;

  bool Fail(int N) {
    Number = N;
    Error = std::strerror(N);
    D.InOwnFolder = InOwnFolderNow();
    return false;
  }

  // The walk begins in a copy of Start's descriptor, shown as its path.
  bool StartIn(const TOutputFolder& Start) {
    D.Folder = fcntl(Start.Fd(), F_DUPFD_CLOEXEC, 0);
    if (D.Folder < 0) return Fail(errno);
    FAbsolute = !Start.Path().empty() && Start.Path().front() == '/';
    std::vector<std::string> names;
    PushNames(Start.Path(), names);
    for (auto name = names.rbegin(); name != names.rend(); ++name)
      if (*name != ".") FShown.push_back(*name);  // "." stands for its trailing slash
    return true;
  }

  // Whether the walk is still in (or back in) the folder Path names.
  bool InOwnFolderNow() const {
    struct stat now {};
    return FAtOwnName || (fstat(D.Folder, &now) == 0 && now.st_dev == FOwnFolder.st_dev &&
                          now.st_ino == FOwnFolder.st_ino);
  }

  // The folders walked, as text.
  std::string FolderText() const {
    std::string text = FAbsolute ? "/" : "";
    for (const std::string& name : FShown) text += name + "/";
    return text;
  }

  // Puts the link's names in its own place; Last: the link is Path's last
  // name.
  bool Follow(const std::string& Name, const struct stat& St, bool Last) {
    if (++FLinks > kMaxLinks) return Fail(ELOOP);
    if (!MayFollow(D.Folder, FolderText() + Name, St, Error)) {
      Number = 0;
      return false;
    }
    std::string text;
    if (!ReadLink(D.Folder, Name, St, text)) return Fail(errno);
    if (text.empty()) return Fail(ENOENT);
    if (Last) FAtOwnName = false;
    // A relative link is relative to the folder that holds it.
    if (text.front() == '/') {
      close(D.Folder);
      D.Folder = open("/", kPathFlags);
      if (D.Folder < 0) return Fail(errno);
      FAbsolute = true;
      FShown.clear();
    }
    PushNames(text, FNames);
    return true;
  }

  // Opens the folder Name (or "..") from the current one.
  bool Enter(const std::string& Name, const struct stat& St) {
    if (Name != ".." && !S_ISDIR(St.st_mode)) return Fail(ENOTDIR);
    const int next = openat(D.Folder, Name.c_str(), kPathFlags);
    if (next < 0) return Fail(errno);
    close(D.Folder);
    D.Folder = next;
    // Every folder walked is a real one, so ".." takes the last away.
    if (Name != "..")
      FShown.push_back(Name);
    else if (!FShown.empty() && FShown.back() != "..")
      FShown.pop_back();
    else if (!FAbsolute)
      FShown.push_back(Name);
    return true;
  }

  TDestination& D;
  int& Number;
  std::string& Error;
  std::vector<std::string> FNames;  // a stack: the next name last
  std::vector<std::string> FShown;  // the folders walked
  bool FAbsolute = false;
  bool FAtOwnName = true;  // no link at the end of Path followed yet
  struct stat FOwnFolder {};
  int FLinks = 0;
};

bool Walk(const std::string& Path, TDestination& D, int& Number, std::string& Error) {
  return TWalk(D, Number, Error).Run(Path);
}

// Name in a folder already walked and held open: the same as walking the
// whole path when Name is a plain name that is no link. False (nothing
// done) when it is a link or not a plain name: the caller walks the path.
bool LookIn(const TOutputFolder& Folder, const std::string& Name, TDestination& D, int& Number,
            bool& Looked) {
  Looked = false;
  if (Name.empty() || Name == "." || Name == ".." || Name.find('/') != std::string::npos)
    return false;
  struct stat st {};
  if (fstatat(Folder.Fd(), Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) {
      Looked = true;
      Number = errno;
      return false;
    }
  } else if (S_ISLNK(st.st_mode)) {
    return false;
  } else {
    D.Exists = true;
    D.Stat = st;
  }
  Looked = true;
  D.Name = Name;
  D.Path = Folder.Path() + Name;
  return true;
}

// The reach of a failure to create in the destination's folder: refused
// by the name's own folder, not by a link's elsewhere, it reaches the
// folder.
TFailureReach CreateReach(int Number, bool InOwnFolder) {
  const bool refused = Number == EACCES || Number == EPERM;
  return refused && InOwnFolder ? TFailureReach::Folder : ReachOf(Number);
}

// Whether the file at To may be replaced: Exists and Old tell what is
// there (also what the kernel reaches and we cannot). False with Error.
bool MayReplace(const std::string& Path, const TDestination& To, bool& Exists, struct stat& Old,
                std::string& Error) {
  // A name the kernel reaches but we cannot, such as /dev/stderr on a pipe
  // (its last link reads "pipe:[...]"), is judged by what it reaches.
  if (!Exists && stat(Path.c_str(), &Old) == 0 && !S_ISREG(Old.st_mode)) Exists = true;
  if (!Exists) return true;
  // Renaming over a device or a pipe (a link to /dev/null, say) would
  // replace the device node itself.
  if (!S_ISREG(Old.st_mode)) {
    Error = S_ISDIR(Old.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  // Replacing a file we may not write to would sidestep its permissions.
  if (faccessat(To.Folder, To.Name.c_str(), W_OK, 0) != 0) {
    Error = std::strerror(errno);
    return false;
  }
  return true;
}

// The old file opened to read its owner, mode and ACL from (a write-only
// file is opened for writing, but not written), and Old restated from it;
// -1 with Error.
int OpenOld(const TDestination& To, struct stat& Old, std::string& Error) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(To.Folder, To.Name.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && errno == EACCES) fd = openat(To.Folder, To.Name.c_str(), O_WRONLY | kFlags);
  if (fd < 0 || fstat(fd, &Old) != 0 || !S_ISREG(Old.st_mode)) {
    Error = fd < 0 ? std::strerror(errno) : "not a regular file";
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// A temporary file beside the destination, registered for the handler.
struct TTemporary {
  int Fd = -1;
  char* Path = nullptr;  // malloc'ed; the handler's, through Slot
  size_t NameAt = 0;     // where the name in the folder starts in Path
  int Slot = -1;
  int Number = 0;  // errno when none was made; 0 when every slot is taken
};

// Creates the temporary file beside the destination Path, in its folder
// InFolder, and registers it, both in one TTemporaryWindow, so a signal
// finds it registered or not there at all. The path is allocated first:
// nothing in the window may.
bool CreateRegistered(int InFolder, const std::string& Path, bool Replacing, TTemporary& T) {
  // The handler gets the whole path, its random letters filled in below.
  const std::string folder = Folder(Path);
  constexpr char kPrefix[] = ".tavrik-encode-";
  T.Path = strdup((folder + kPrefix + "XXXXXX").c_str());
  if (T.Path == nullptr) {
    T.Number = ENOMEM;
    return false;
  }
  T.NameAt = folder.size();
  char* const letters = T.Path + T.NameAt + sizeof kPrefix - 1;
  {
    const TTemporaryWindow window;
    // A new file gets what the kernel gives any new file there (the umask,
    // or the folder's default ACL); a replacement starts private.
    T.Fd = CreateTemporary(InFolder, T.Path + T.NameAt, letters, Replacing ? 0600 : 0666);
    T.Number = errno;
    if (T.Fd >= 0) {
      T.Slot = Register(T.Path);
      if (T.Slot < 0) {
        close(T.Fd);
        unlinkat(InFolder, T.Path + T.NameAt, 0);
        T.Fd = -1;
        T.Number = 0;
      }
    }
  }
  if (T.Fd >= 0) return true;
  std::free(T.Path);
  T.Path = nullptr;
  return false;
}

// A new file without a name in Folder, or -1 with errno.
int CreateUnnamed(int Folder) { return openat(Folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); }

// Whether an unnamed file failed only because the file system (or the
// kernel) has none: a file with a name is made instead.
bool NoUnnamedFiles(int Number) {
  return Number == EOPNOTSUPP || Number == EISDIR || Number == EINVAL;
}

// Gives the unnamed file Fd the name Name in Folder; never replaces a file.
int LinkUnnamed(int Fd, int Folder, const std::string& Name) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", Fd);
  return linkat(AT_FDCWD, path, Folder, Name.c_str(), AT_SYMLINK_FOLLOW);
}

// Whether a failed link leaves the rename as the way into place: /proc is
// missing (ENOENT), the file system takes no hard links (EPERM, EXDEV,
// EOPNOTSUPP), or a file took the name since it was found free (EEXIST).
// Anything else (no room, a folder that takes no more changes) would fail
// a rename alike.
bool LinkNotMade(int Number) {
  return Number == ENOENT || Number == EPERM || Number == EXDEV || Number == EOPNOTSUPP ||
         Number == EEXIST;
}

// Copies From's whole content to the end of To; false with errno.
bool CopyFile(int From, int To) {
  std::vector<char> buffer(64 * 1024);
  for (off_t at = 0;;) {
    const ssize_t n = pread(From, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(To, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = EIO;
        return false;
      }
      done += w;
    }
    at += n;
  }
}

}  // namespace

bool ResolveLinks(const TOutputFolder& Folder, const std::string& Name, std::string& Target,
                  std::string& Error) {
  if (!Folder.IsOpen()) return ResolveLinks(Folder.Given() + Name, Target, Error);
  TDestination destination;
  int number = 0;
  if (!TWalk(destination, number, Error).Run(Name, false, &Folder)) return false;
  Target = destination.Path;
  return true;
}

bool ResolveLinks(const std::string& Path, std::string& Target, std::string& Error) {
  TDestination destination;
  int number = 0;
  if (!Walk(Path, destination, number, Error)) return false;
  Target = destination.Path;
  return true;
}

int ReplaceRefusal(int Folder, const std::string& Name) {
  struct stat dir {};
  if (fstat(Folder, &dir) != 0) return errno;
  if (faccessat(Folder, ".", W_OK | X_OK, AT_EACCESS) != 0) return errno;
  struct stat st {};
  if (fstatat(Folder, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  const uid_t me = geteuid();
  if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me && dir.st_uid != me) return EPERM;
  return 0;
}

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Open(const std::string& Path, std::string& Error, TNewFile New) {
  Discard();
  PrepareProcess();
  FReach = TFailureReach::ThisFile;
  FLeftBehind.clear();
  TDestination to;
  int number = 0;
  if (!Walk(Path, to, number, Error)) {
    FReach = CreateReach(number, to.InOwnFolder);
    return false;
  }
  return OpenWalked(to, Path, true, New, Error);
}

bool TAtomicFile::Open(const TOutputFolder& Folder, const std::string& Name, std::string& Error,
                       TNewFile New) {
  if (!Folder.IsOpen()) return Open(Folder.Given() + Name, Error, New);
  Discard();
  PrepareProcess();
  FReach = TFailureReach::ThisFile;
  FLeftBehind.clear();
  TDestination to;
  int number = 0;
  bool looked = false;
  if (!LookIn(Folder, Name, to, number, looked)) {
    if (!looked) return OpenFrom(Folder, Name, New, Error);
    Error = std::strerror(number);
    FReach = CreateReach(number, true);
    return false;
  }
  to.Folder = Folder.Fd();
  const bool ok = OpenWalked(to, to.Path, false, New, Error);
  to.Folder = -1;  // the batch's, not ours to close
  return ok;
}

bool TAtomicFile::OpenFrom(const TOutputFolder& Folder, const std::string& Name, TNewFile New,
                           std::string& Error) {
  TDestination to;
  int number = 0;
  if (!TWalk(to, number, Error).Run(Name, false, &Folder)) {
    FReach = CreateReach(number, to.InOwnFolder);
    return false;
  }
  return OpenWalked(to, Folder.Path() + Name, true, New, Error);
}

bool TAtomicFile::OpenWalked(TDestination& to, const std::string& Path, bool OwnFolder,
                             TNewFile New, std::string& Error) {
  struct stat old = to.Stat;
  bool exists = to.Exists;
  // A new name looked up in a held folder is no link: nothing else to reach.
  if ((OwnFolder || exists) && !MayReplace(Path, to, exists, old, Error)) return false;
  const int oldFd = exists ? OpenOld(to, old, Error) : -1;
  if (exists && oldFd < 0) return false;

  FInOwnFolder = to.InOwnFolder;
  const int fd = CreateIn(to, exists, New, Error);
  if (fd < 0) {
    if (oldFd >= 0) close(oldFd);
    return false;
  }
  FFolder = to.Folder;
  FFolderBorrowed = !OwnFolder;
  to.Folder = -1;
  const bool ok = !exists || KeepOwnerAndMode(fd, oldFd, old, Error);
  if (oldFd >= 0) close(oldFd);
  if (!ok || !StartStream(fd, Error)) {
    close(fd);
    Discard();
    return false;
  }
  FPath = to.Path;
  FName = to.Name;
  return true;
}

int TAtomicFile::CreateIn(const TDestination& To, bool Replacing, TNewFile New,
                          std::string& Error) {
  if (!Replacing && New == TNewFile::Unnamed) {
    // What the kernel gives any new file there, as for a named one. Read
    // and write: a copy may have to be read back (see Link).
    const int fd = CreateUnnamed(To.Folder);
    if (fd >= 0) {
      FUnnamed = true;
      return fd;
    }
    if (!NoUnnamedFiles(errno)) {
      Error = std::strerror(errno);
      FReach = CreateReach(errno, FInOwnFolder);
      return -1;
    }
  }
  TTemporary temp;
  if (!CreateRegistered(To.Folder, To.Path, Replacing, temp)) {
    Error = temp.Number == 0 ? "too many files open at once" : std::strerror(temp.Number);
    FReach = CreateReach(temp.Number, FInOwnFolder);
    return -1;
  }
  FSlot = temp.Slot;
  FTempPath = temp.Path;
  FTempName = FTempPath.substr(temp.NameAt);
  return temp.Fd;
}

bool TAtomicFile::StartStream(int Fd, std::string& Error) {
  FStream = fdopen(Fd, "wb");
  if (FStream == nullptr) {
    Error = std::strerror(errno);
    return false;
  }
  // One write for a whole picture, and no fstat for the buffer's size.
  if (!FBuffer) FBuffer.reset(new char[kStreamBuffer]);
  setvbuf(FStream, FBuffer.get(), _IOFBF, kStreamBuffer);
  return true;
}

bool TAtomicFile::Commit(std::string& Error) {
  if (FUnnamed) return Link(Error);
  return Finish(Error) && Rename(Error);
}

bool TAtomicFile::Flush(std::string& Error) {
  if (std::fflush(FStream) == 0 && std::ferror(FStream) == 0) return true;
  return Failed(errno, Error);
}

bool TAtomicFile::Link(std::string& Error) {
  FReach = TFailureReach::ThisFile;
  if (FStream == nullptr) {
    Error = "not open";
    return false;
  }
  if (!Flush(Error)) return false;
  if (LinkUnnamed(fileno(FStream), FFolder, FName) != 0) {
    const int number = errno;
    if (LinkNotMade(number)) return CopyToNamed(Error) && Rename(Error);
    RenameFailed(number, Error);
    return false;
  }
  FUnnamed = false;
  const bool closed = std::fclose(FStream) == 0;
  FStream = nullptr;
  if (closed) return true;
  // Only a file system that reports write errors at the close gets here;
  // the name was free a moment ago, so what is there now is this file.
  const int number = errno;
  unlinkat(FFolder, FName.c_str(), 0);
  return Failed(number, Error);
}

bool TAtomicFile::CopyToNamed(std::string& Error) {
  TTemporary temp;
  if (!CreateRegistered(FFolder, FPath, false, temp)) {
    Error = temp.Number == 0 ? "too many files open at once" : std::strerror(temp.Number);
    FReach = CreateReach(temp.Number, FInOwnFolder);
    Discard();
    return false;
  }
  FSlot = temp.Slot;
  FTempPath = temp.Path;
  FTempName = FTempPath.substr(temp.NameAt);
  int number = CopyFile(fileno(FStream), temp.Fd) ? 0 : errno;
  if (close(temp.Fd) != 0 && number == 0) number = errno;
  std::fclose(FStream);  // the unnamed file goes with it
  FStream = nullptr;
  FUnnamed = false;
  return number == 0 || Failed(number, Error);
}

bool TAtomicFile::Finish(std::string& Error) {
  FReach = TFailureReach::ThisFile;
  if (FStream == nullptr) {
    Error = "not open";
    return false;
  }
  if (FUnnamed) return Flush(Error) && CopyToNamed(Error);
  const bool written = std::fflush(FStream) == 0 && std::ferror(FStream) == 0;
  const int savedErrno = errno;
  const bool closed = std::fclose(FStream) == 0;
  FStream = nullptr;
  return (written && closed) || Failed(written ? errno : savedErrno, Error);
}

bool TAtomicFile::Failed(int Number, std::string& Error) {
  Error = std::strerror(Number);
  FReach = ReachOf(Number);
  Discard();
  return false;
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
  const int number = ReplaceRefusal(FFolder, FName);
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
    if (renameat(FFolder, FTempName.c_str(), FFolder, FName.c_str()) == 0)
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
      if (renameat(file.FFolder, file.FTempName.c_str(), file.FFolder, file.FName.c_str()) != 0) {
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
    std::fclose(FStream);  // an unnamed file goes with it
    FStream = nullptr;
  }
  FUnnamed = false;
  if (!FTempPath.empty()) {
    // A folder made read-only since keeps it; the caller says so.
    if (unlinkat(FFolder, FTempName.c_str(), 0) != 0 && errno != ENOENT) FLeftBehind = FTempPath;
    FTempPath.clear();
  }
  std::free(Unregister(FSlot));
  FSlot = -1;
  if (FFolder >= 0 && !FFolderBorrowed) close(FFolder);
  FFolder = -1;
  FFolderBorrowed = false;
}

TOutputFolder::TOutputFolder(const std::string& Folder) : FGiven(Folder) {
  TDestination d;
  int number = 0;
  std::string error;
  if (!TWalk(d, number, error).Run(Folder, true)) return;
  FFd = d.Folder;
  d.Folder = -1;
  FPath = d.Path;
  struct stat st {};
  if (fstat(FFd, &st) != 0) {
    close(FFd);
    FFd = -1;
    return;
  }
  FDevice = st.st_dev;
  FInode = st.st_ino;
}

TOutputFolder::~TOutputFolder() {
  if (FFd >= 0) close(FFd);
}

}  // namespace tavrik_files
