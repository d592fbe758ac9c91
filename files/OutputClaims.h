// The numbered outputs of a batch, claimed one by one in order, so that an
// output that is the batch's own input or an earlier item's output is
// refused instead of replacing it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "AtomicFile.h"
#include "SameFile.h"

namespace tavrik_files {

// The folder part of an output template, up to and with its last '/';
// empty for the current folder.
std::string TemplateFolder(const std::string& Template);

// Why nothing can be written into Folder (as TemplateFolder gives it): the
// errno of a folder that is missing, is no folder or may not be written
// to; 0 when it may.
int FolderRefusal(const std::string& Folder);

// Whether a failure of this reach stops every later item alike (see
// TFailureReach): always for the file system, for the folder when every
// output goes into one folder.
bool StopsAll(TFailureReach Reach, bool OneFolder);

// A plain name in the one output folder holds its own number (NumberOf
// reads it back), so only outputs that links lead elsewhere, or that lie in
// folders of their own, are remembered.
class TOutputClaims {
 public:
  // Template holds {n} or {n:W}; OneFolder: its folder holds none. Input
  // is the file the items come from (not Known for none) and InputName how
  // messages name it; Item names one item ("line").
  // Folder: the one output folder held open (OneFolder), so that a plain
  // name is looked up in it without walking the path again.
  TOutputClaims(const std::string& Template, bool OneFolder, const TFileIdentity& Input,
                const std::string& InputName, const std::string& Item,
                const TOutputFolder* Folder = nullptr);

  // Empty, or why item Number (from 1, claimed in order) may not write its
  // output.
  std::string Claim(int64_t Number);

 private:
  std::string FTemplate;
  std::string FNameTemplate;  // after the folder
  bool FFolderKnown = false;
  dev_t FFolderDevice = 0;
  ino_t FFolderInode = 0;
  TFileIdentity FInput;
  std::string FInputName;
  std::string FItem;
  const TOutputFolder* FFolder = nullptr;
  std::map<std::tuple<dev_t, ino_t, std::string>, int64_t> FElsewhere;
};

}  // namespace tavrik_files
