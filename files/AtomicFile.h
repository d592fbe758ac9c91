// A file that appears whole or not at all: written under a temporary name
// beside its destination and renamed into place, or written without a name
// and linked into place.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tavrik_files {

// How far the cause of a failed write reaches, for a batch that must not
// try every later line against a cause that fails them all alike.
enum class TFailureReach : unsigned char {
  ThisFile,    // this name only (its link, its old file, ...)
  Folder,      // the name's own folder takes no new file
  FileSystem,  // no space or quota left, or mounted read-only
};

// FileSystem for ENOSPC, EDQUOT and EROFS; ThisFile otherwise.
TFailureReach ReachOf(int ErrorNumber);

struct TDestination;

// How a new file (one whose name is free when it is opened) stays out of
// sight until it is complete. A file that replaces another is always Named.
enum class TNewFile : unsigned char {
  Named,  // under a temporary name, renamed into place
  // Without a name (O_TMPFILE), linked into place by Commit: no name to
  // remove on a signal, and a link never replaces a file. Named where the
  // file system has no such files; copied to a named one where the link
  // cannot be made (no /proc, no hard links) or the name was taken
  // meanwhile, which is then replaced as a rename would.
  Unnamed,
};

// The output folder of a batch, walked once (as TAtomicFile walks a path)
// and held open, so that each file is looked up, created and renamed in it
// by name alone. Not open when the walk fails: each file then walks its own
// path and says why.
class TOutputFolder {
 public:
  // Folder as a template's folder part: empty or ending in '/'.
  explicit TOutputFolder(const std::string& Folder);
  TOutputFolder(const TOutputFolder&) = delete;
  TOutputFolder& operator=(const TOutputFolder&) = delete;
  ~TOutputFolder();

  bool IsOpen() const { return FFd >= 0; }
  int Fd() const { return FFd; }
  const std::string& Given() const { return FGiven; }
  // Its path with every link resolved, ending in '/' (empty: the current folder).
  const std::string& Path() const { return FPath; }
  dev_t Device() const { return FDevice; }
  ino_t Inode() const { return FInode; }

 private:
  std::string FGiven;
  std::string FPath;
  int FFd = -1;
  dev_t FDevice = 0;
  ino_t FInode = 0;
};

// A file written under a temporary name beside its destination and renamed
// into place on Commit; dropped if never committed.
//
// The destination is the file a symbolic link at Path leads to (a dangling
// link gets its target created), so the link stays a link. Path is walked
// one name at a time and every link on it is read here, never by the
// kernel: a link in a sticky folder writable by all, wherever it is (a
// folder on the way, the last name, a name inside another link), is
// followed only when it belongs to the caller (effective user) or to the
// folder's owner, as the kernel's fs.protected_symlinks has it, whether that
// is on or not. The destination's folder is held open from the walk to the
// rename, so a link put in place of a folder meanwhile is not followed.
// Only a regular file is replaced: a folder, a device or a pipe is refused.
// A replaced file keeps its permission bits and access ACL, and, when
// running as root, its owner and group; a group that cannot be kept gets no
// rights, in the bits or the ACL's entry for it. A new file gets what the
// kernel gives any new file there: 0666 & ~umask, or the folder's default
// ACL. The replacement is a new inode: other hard links to the old file keep
// the old content. A new file may be written without a name (see TNewFile).
//
// SIGINT, SIGTERM and SIGHUP (unless ignored when the first file opens)
// remove every temporary file still open, from any thread, and then end the
// process by the same signal.
class TAtomicFile {
 public:
  TAtomicFile() = default;
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;
  ~TAtomicFile();

  bool Open(const std::string& Path, std::string& Error, TNewFile New = TNewFile::Named);
  // The same for Folder's Given() + Name, looked up in the held folder
  // without walking its path again; a link there is walked from it.
  bool Open(const TOutputFolder& Folder, const std::string& Name, std::string& Error,
            TNewFile New = TNewFile::Named);
  std::FILE* Stream() { return FStream; }
  // Finish, then Rename; an unnamed file is linked into place instead.
  bool Commit(std::string& Error);
  // Commit in steps, for files that must all be complete before any is
  // renamed. Finish writes out and closes the temporary file (an unnamed
  // one is copied to a named one first).
  bool Finish(std::string& Error);
  // After Finish: whether the rename would be allowed (see MayReplace).
  bool Replaceable(std::string& Error);
  bool Rename(std::string& Error);
  // Renames every finished file of Files into place, in order, with SIGINT,
  // SIGTERM and SIGHUP held off until the last rename is done, so that a
  // signal cannot leave some renamed and the rest removed. Stops at the
  // first rename that fails and returns its index (Error says why; the
  // files before it stay renamed); Files.size() when all are in place.
  static size_t RenameAll(std::vector<TAtomicFile>& Files, std::string& Error);
  // After a failed Open or Commit.
  TFailureReach Reach() const { return FReach; }
  // After a failed Commit: the temporary file, when its folder no longer
  // lets it be removed; otherwise empty.
  const std::string& LeftBehind() const { return FLeftBehind; }

 private:
  void Discard();
  // Open for Name walked from Folder, a link there followed from there.
  bool OpenFrom(const TOutputFolder& Folder, const std::string& Name, TNewFile New,
                std::string& Error);
  // Open after the walk; OwnFolder: To.Folder is ours to keep and close.
  bool OpenWalked(TDestination& To, const std::string& Path, bool OwnFolder, TNewFile New,
                  std::string& Error);
  // The temporary file in To's folder: unnamed when New allows, else named
  // and registered. -1 with Error and FReach.
  int CreateIn(const TDestination& To, bool Replacing, TNewFile New, std::string& Error);
  bool StartStream(int Fd, std::string& Error);
  // The unnamed file's stream written out (still open); dropped on failure.
  bool Flush(std::string& Error);
  // The unnamed file linked into place, or renamed by way of a copy.
  bool Link(std::string& Error);
  // The flushed unnamed file copied to a named temporary file and closed,
  // as Finish leaves a named one.
  bool CopyToNamed(std::string& Error);
  // Error and Reach for a rename that failed or would fail; drops the file.
  void RenameFailed(int Number, std::string& Error);
  // Error and Reach for a write, close or copy that failed with Number;
  // drops the file. Always false.
  bool Failed(int Number, std::string& Error);

  std::string FPath;  // the destination, links resolved
  std::string FTempPath;
  int FFolder = -1;       // the destination's folder, held open (O_PATH)
  std::string FName;      // the destination's name in it
  std::string FTempName;  // the temporary file's name in it
  int FSlot = -1;         // in the signal handler's registry
  std::FILE* FStream = nullptr;
  TFailureReach FReach = TFailureReach::ThisFile;
  std::string FLeftBehind;
  bool FInOwnFolder = true;      // the destination is in the folder Path names
  bool FFolderBorrowed = false;  // FFolder is a TOutputFolder's
  bool FUnnamed = false;         // FStream's file has no name yet
  static constexpr size_t kStreamBuffer = 64 * 1024;
  std::unique_ptr<char[]> FBuffer;  // the stream's
};

// Path with every link on it resolved, as TAtomicFile::Open walks it (a
// missing last name is kept). False with a reason on a loop, an unreadable
// link or folder, or another user's link in a sticky folder writable by all.
bool ResolveLinks(const std::string& Path, std::string& Target, std::string& Error);
// The same for Name walked from the held Folder.
bool ResolveLinks(const TOutputFolder& Folder, const std::string& Name, std::string& Target,
                  std::string& Error);

// Whether a file of ours may be renamed over Name in the open Folder (links
// already resolved), as the kernel will judge it: the folder takes changes
// from us, no folder is in the way, and in a sticky folder an existing file
// belongs to us or to the folder's owner (root may replace any). Otherwise
// the errno the rename would meet.
int ReplaceRefusal(int Folder, const std::string& Name);

}  // namespace tavrik_files
