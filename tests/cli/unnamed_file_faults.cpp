// A test-only LD_PRELOAD library: the faults a file system or a machine
// without unnamed files would give, so that a test meets each way back to
// files written under a temporary name. Set in the environment:
//   TAVRIK_TEST_UNNAMED_OPEN_ERRNO=N  an O_TMPFILE open fails with errno N
//   TAVRIK_TEST_LINK_ERRNO=N          every linkat fails with errno N
//   TAVRIK_TEST_TAKE_NAME_AT_LINK=1   linkat first creates a file "taken"
//                                     at the name, as another program might
//   TAVRIK_TEST_FAULT_LOG=PATH        one line appended per fault made
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename F>
F Next(const char* Name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, Name));
}

int Wanted(const char* Variable) {
  const char* value = std::getenv(Variable);
  return value != nullptr ? std::atoi(value) : 0;
}

void Log(const char* What) {
  const char* path = std::getenv("TAVRIK_TEST_FAULT_LOG");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t ignored = write(fd, What, std::strlen(What));
  (void)ignored;
  close(fd);
}

int OpenAt(const char* Name, int Folder, const char* Path, int Flags, va_list Rest) {
  const mode_t mode = (Flags & O_CREAT) != 0 || (Flags & O_TMPFILE) == O_TMPFILE
                          ? static_cast<mode_t>(va_arg(Rest, int))
                          : 0;
  if ((Flags & O_TMPFILE) == O_TMPFILE && Wanted("TAVRIK_TEST_UNNAMED_OPEN_ERRNO") != 0) {
    Log("open\n");
    errno = Wanted("TAVRIK_TEST_UNNAMED_OPEN_ERRNO");
    return -1;
  }
  return Next<int (*)(int, const char*, int, ...)>(Name)(Folder, Path, Flags, mode);
}

}  // namespace

extern "C" {

int openat(int Folder, const char* Path, int Flags, ...) {
  va_list rest;
  va_start(rest, Flags);
  const int fd = OpenAt("openat", Folder, Path, Flags, rest);
  va_end(rest);
  return fd;
}

int openat64(int Folder, const char* Path, int Flags, ...) {
  va_list rest;
  va_start(rest, Flags);
  const int fd = OpenAt("openat64", Folder, Path, Flags, rest);
  va_end(rest);
  return fd;
}

int linkat(int FromFolder, const char* From, int ToFolder, const char* To, int Flags) noexcept {
  if (Wanted("TAVRIK_TEST_LINK_ERRNO") != 0) {
    Log("link\n");
    errno = Wanted("TAVRIK_TEST_LINK_ERRNO");
    return -1;
  }
  if (Wanted("TAVRIK_TEST_TAKE_NAME_AT_LINK") != 0) {
    const int fd = Next<int (*)(int, const char*, int, ...)>("openat")(
        ToFolder, To, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const ssize_t ignored = write(fd, "taken\n", 6);
      (void)ignored;
      close(fd);
      Log("take\n");
    }
  }
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(FromFolder, From,
                                                                          ToFolder, To, Flags);
}

}  // extern "C"
