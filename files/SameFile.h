// Whether two outputs of one run, or an output and the batch file, are one
// file, so that one write would replace the other.
#pragma once

#include <sys/types.h>

#include <string>

namespace tavrik_files {

// What an output name writes once its symbolic links are followed (as
// TAtomicFile follows them): a name in a folder, and the file there now.
struct TFileIdentity {
  bool Known = false;  // false when it cannot be told; its write says why
  bool Named = false;  // the folder and name are known
  dev_t FolderDevice = 0;
  ino_t FolderInode = 0;
  std::string Name;
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  nlink_t Links = 0;
};

// The name Path leads to and the file there. Not Known when a link cannot
// be followed or the folder is missing.
TFileIdentity IdentifyOutput(const std::string& Path);

class TOutputFolder;

// The same for Folder.Given() + Name, looked up in the folder held open; a
// link there is walked from it.
TFileIdentity IdentifyOutput(const TOutputFolder& Folder, const std::string& Name);

// The regular file open on Fd (standard input), without a name.
TFileIdentity IdentifyOpenFile(int Fd);

// One name in one folder, or one existing file without another name. (Two
// hard links are two names: writing one leaves the other's file alone.)
bool SameFile(const TFileIdentity& A, const TFileIdentity& B);

}  // namespace tavrik_files
