// A symbol's picture in the format the settings ask for: to a stream, or to
// a file that appears whole or not at all.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "ModuleGrid.h"
#include "PictureFormat.h"
#include "PictureStyle.h"

namespace tavrik_files {

struct TPictureSettings {
  tavrik::TPictureFormat Format = tavrik::TPictureFormat::Terminal;
  tavrik::TPictureStyle Style;  // PNG and SVG
  bool Invert = false;          // the terminal drawing: dark modules as blocks
};

// The PNG, SVG or terminal drawing, by Picture.Format.
bool WritePicture(std::FILE* Stream, const tavrik::TModuleGrid& Symbol,
                  const TPictureSettings& Picture, std::string& Error);

// Why a picture file was not written.
struct TWriteFailure {
  std::string Reason;
  TFailureReach Reach = TFailureReach::ThisFile;  // whether it goes beyond this file
  std::string LeftBehind;                         // see TAtomicFile::LeftBehind

  // "cannot write 'Path': Reason", and the file left behind, if any.
  std::string Message(const std::string& Path) const;
};

// The same, written under a temporary name and renamed to Path (see
// TAtomicFile).
bool WritePictureFile(const std::string& Path, const tavrik::TModuleGrid& Symbol,
                      const TPictureSettings& Picture, TWriteFailure& Failure);

// The same for Folder.Given() + Name, in the folder held open (see
// TOutputFolder).
bool WritePictureFile(const TOutputFolder& Folder, const std::string& Name,
                      const tavrik::TModuleGrid& Symbol, const TPictureSettings& Picture,
                      TWriteFailure& Failure);

// Symbols[i] to Paths[i]: refused before anything is written when two
// paths are one file (see SameFile); otherwise every one written, flushed
// and closed under its temporary name, and every target checked to be
// replaceable (see ReplaceRefusal), before the first is renamed into place,
// and the renames done with the cleanup signals held off (see
// TAtomicFile::RenameAll). So a failed write leaves none of them; only a
// rename failing in spite of the checks, or a crash in the middle, can
// leave some. Failed is the path that failed.
bool WritePictureFiles(const std::vector<std::string>& Paths,
                       const std::vector<tavrik::TModuleGrid>& Symbols,
                       const TPictureSettings& Picture, TWriteFailure& Failure,
                       std::string& Failed);

}  // namespace tavrik_files
