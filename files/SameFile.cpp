/*
 * Reduces an output name or an open descriptor to device and inode numbers, so that two spellings
 * of one path, such as a/x and ./a/x, compare equal. An output is identified by its folder and
 * last name as well as by the file there, which lets two outputs that do not exist yet be
 * compared.
 */
#include "SameFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "AtomicFile.h"

namespace tavrik_files {

namespace {

void SetFile(TFileIdentity& Identity, const struct stat& St) {
  Identity.Exists = true;
  Identity.Device = St.st_dev;
  Identity.Inode = St.st_ino;
  Identity.Links = St.st_nlink;
}

}  // namespace

namespace {

// The identity of Target, a path with every link resolved.
TFileIdentity IdentifyResolved(const std::string& Target) {
  TFileIdentity identity;
  const std::string& target = Target;
  const size_t slash = target.find_last_of('/');
  // The slash stays on the folder so that /a.png gives / and not an empty string, while a bare
  // a.png gives the current folder.
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  identity.Name = slash == std::string::npos ? target : target.substr(slash + 1);
  struct stat st {};
  if (identity.Name.empty() || stat(folder.c_str(), &st) != 0) return identity;
  identity.Known = identity.Named = true;
  identity.FolderDevice = st.st_dev;
  identity.FolderInode = st.st_ino;
  // This reuses st, so the folder's numbers must be copied first. A failure just leaves Exists
  // false, and the identity is still Known by folder and name.
  if (lstat(target.c_str(), &st) == 0) SetFile(identity, st);
  return identity;
}

}  // namespace

TFileIdentity IdentifyOutput(const std::string& Path) {
  std::string target, error;
  if (!ResolveLinks(Path, target, error)) return TFileIdentity{};
  return IdentifyResolved(target);
}

TFileIdentity IdentifyOutput(const TOutputFolder& Folder, const std::string& Name) {
  const bool plain =
      !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos;
  struct stat st {};
  if (!Folder.IsOpen()) return IdentifyOutput(Folder.Given() + Name);
  const bool found = plain && fstatat(Folder.Fd(), Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // errno is read only when fstatat has just run and failed. ENOENT means a new file, for which
  // the held folder and Name are already the answer; other failures go through ResolveLinks.
  if (!plain || (found ? S_ISLNK(st.st_mode) : errno != ENOENT)) {
    // A link there is followed from the held folder, as the write will.
    std::string target, error;
    if (!ResolveLinks(Folder, Name, target, error)) return TFileIdentity{};
    return IdentifyResolved(target);
  }
  TFileIdentity identity;
  identity.Known = identity.Named = true;
  identity.FolderDevice = Folder.Device();
  identity.FolderInode = Folder.Inode();
  identity.Name = Name;
  if (found) SetFile(identity, st);
  return identity;
}

TFileIdentity IdentifyOpenFile(int Fd) {
  TFileIdentity identity;
  struct stat st {};
  // A pipe or terminal stays not Known and so matches no output.
  if (fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode)) return identity;
  identity.Known = true;
  SetFile(identity, st);
  return identity;
}

bool SameFile(const TFileIdentity& A, const TFileIdentity& B) {
  if (!A.Known || !B.Known) return false;
  // An identity from IdentifyOpenFile is not Named, so it skips this test and can match only by
  // the file's own device and inode below.
  if (A.Named && B.Named && A.FolderDevice == B.FolderDevice && A.FolderInode == B.FolderInode &&
      A.Name == B.Name)
    return true;
  // Two names of one file with a single link: a file system that folds
  // case, say.
  return A.Exists && B.Exists && A.Device == B.Device && A.Inode == B.Inode && A.Links == 1;
}

}  // namespace tavrik_files
