/*
 * Writes to a temporary file in the destination's own folder and renames it over the destination
 * at the end. Open must succeed before Stream is used, and Commit finishes the job. A failed
 * Commit, a second Open or destruction goes through Discard, which leaves the destination as it
 * was.
 */
#include "Outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrik_cli {

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Open(const std::string& Path, std::string& Error) {
  Discard();
  // Replacing a file we may not write to would sidestep its permissions.
  if (access(Path.c_str(), F_OK) == 0 && access(Path.c_str(), W_OK) != 0) {
    Error = std::strerror(errno);
    return false;
  }
  const size_t slash = Path.find_last_of('/');
  // Keeps the slash: "out/a.png" gives "out/", and a bare "a.png" gives "", the current folder.
  // Staying in one folder keeps the rename within one file system.
  const std::string dir = slash == std::string::npos ? "" : Path.substr(0, slash + 1);
  std::string temp = dir + ".tavrik-encode-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    Error = std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = umask(0);
  umask(mask);
  // With a umask of 022 this gives 0644.
  fchmod(fd, 0666 & ~mask);
  FStream = fdopen(fd, "wb");
  if (FStream == nullptr) {
    Error = std::strerror(errno);
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  FPath = Path;
  FTempPath = temp;
  return true;
}

bool TAtomicFile::Commit(std::string& Error) {
  if (FStream == nullptr) {
    Error = "not open";
    return false;
  }
  // The flush pushes out buffered bytes; ferror also catches an earlier write that failed. errno
  // is saved next because fclose may overwrite it.
  const bool written = std::fflush(FStream) == 0 && std::ferror(FStream) == 0;
  const int savedErrno = errno;
  const bool closed = std::fclose(FStream) == 0;
  FStream = nullptr;
  if (!written || !closed) {
    Error = std::strerror(written ? errno : savedErrno);
    Discard();
    return false;
  }
  if (std::rename(FTempPath.c_str(), FPath.c_str()) != 0) {
    Error = std::strerror(errno);
    Discard();
    return false;
  }
  // With the name cleared, a later Discard has nothing to unlink.
  FTempPath.clear();
  return true;
}

void TAtomicFile::Discard() {
  if (FStream != nullptr) {
    std::fclose(FStream);
    FStream = nullptr;
  }
  if (!FTempPath.empty()) {
    unlink(FTempPath.c_str());
    FTempPath.clear();
  }
}

}  // namespace tavrik_cli
