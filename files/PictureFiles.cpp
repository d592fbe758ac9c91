/*
 * Turns a symbol into PNG, SVG or terminal text and puts it into files through TAtomicFile. The
 * small helpers each run one step of that class and, when it fails, copy its details into the
 * caller's TWriteFailure, so the steps chain with && and stop at the first failure. A single
 * picture goes through open, write and commit. A set of pictures splits the commit into finish,
 * check and rename, and each of these covers the whole set before the next begins.
 */
#include "PictureFiles.h"

#include <cerrno>
#include <cstring>

#include "AtomicFile.h"
#include "PngWriter.h"
#include "QuoteName.h"
#include "SameFile.h"
#include "SvgText.h"
#include "TerminalText.h"

namespace tavrik_files {

bool WritePicture(std::FILE* Stream, const tavrik::TModuleGrid& Symbol,
                  const TPictureSettings& Picture, std::string& Error) {
  if (Picture.Format == tavrik::TPictureFormat::Png)
    return tavrik::WritePng(Stream, Symbol, Picture.Style, Error);
  const std::string text = Picture.Format == tavrik::TPictureFormat::Svg
                               ? tavrik::SvgText(Symbol, Picture.Style)
                               : tavrik::TerminalText(Symbol, Picture.Invert);
  // A full count only means the stream took the bytes. They may still sit in its buffer, so a full
  // disk can also show later, when the file is flushed.
  if (std::fwrite(text.data(), 1, text.size(), Stream) == text.size()) return true;
  Error = "write error";
  return false;
}

std::string TWriteFailure::Message(const std::string& Path) const {
  std::string message = "cannot write " + tavrik::QuoteName(Path) + ": " + Reason;
  if (!LeftBehind.empty())
    message += "; its folder no longer lets " + tavrik::QuoteName(LeftBehind) + " be removed";
  return message;
}

namespace {

bool Open(TAtomicFile& File, const std::string& Path, TWriteFailure& Failure,
          TNewFile New = TNewFile::Named) {
  if (File.Open(Path, Failure.Reason, New)) return true;
  Failure.Reach = File.Reach();
  return false;
}

bool Open(TAtomicFile& File, const TOutputFolder& Folder, const std::string& Name,
          TWriteFailure& Failure) {
  if (File.Open(Folder, Name, Failure.Reason, TNewFile::Unnamed)) return true;
  Failure.Reach = File.Reach();
  return false;
}

bool Write(TAtomicFile& File, const tavrik::TModuleGrid& Symbol, const TPictureSettings& Picture,
           TWriteFailure& Failure) {
  if (WritePicture(File.Stream(), Symbol, Picture, Failure.Reason)) return true;
  // The stream's own error says more than libpng's "Write Error"; libpng's
  // way out of a failed write leaves errno as the write set it.
  const int number = errno;
  // The errno copy has to come before any other call that could change it. When the stream's error
  // flag is clear, the failure came from the drawing itself: WritePicture's Reason stays and Reach
  // keeps its reset value, ThisFile.
  if (std::ferror(File.Stream()) != 0) {
    Failure.Reason = std::strerror(number);
    Failure.Reach = ReachOf(number);
  }
  return false;
}

bool Commit(TAtomicFile& File, TWriteFailure& Failure) {
  if (File.Commit(Failure.Reason)) return true;
  Failure.Reach = File.Reach();
  Failure.LeftBehind = File.LeftBehind();
  return false;
}

bool Finish(TAtomicFile& File, TWriteFailure& Failure) {
  if (File.Finish(Failure.Reason)) return true;
  Failure.Reach = File.Reach();
  Failure.LeftBehind = File.LeftBehind();
  return false;
}

}  // namespace

bool WritePictureFile(const std::string& Path, const tavrik::TModuleGrid& Symbol,
                      const TPictureSettings& Picture, TWriteFailure& Failure) {
  // The helpers fill in only the fields their own step knows, so a Failure reused from an earlier
  // picture would otherwise keep that one's Reach or LeftBehind.
  Failure = TWriteFailure{};
  TAtomicFile file;
  return Open(file, Path, Failure, TNewFile::Unnamed) && Write(file, Symbol, Picture, Failure) &&
         Commit(file, Failure);
}

bool WritePictureFile(const TOutputFolder& Folder, const std::string& Name,
                      const tavrik::TModuleGrid& Symbol, const TPictureSettings& Picture,
                      TWriteFailure& Failure) {
  Failure = TWriteFailure{};
  TAtomicFile file;
  return Open(file, Folder, Name, Failure) && Write(file, Symbol, Picture, Failure) &&
         Commit(file, Failure);
}

bool WritePictureFiles(const std::vector<std::string>& Paths,
                       const std::vector<tavrik::TModuleGrid>& Symbols,
                       const TPictureSettings& Picture, TWriteFailure& Failure,
                       std::string& Failed) {
  Failure = TWriteFailure{};
  // Two names of one file would each replace the other's picture.
  std::vector<TFileIdentity> identities;
  // Each path is compared with all earlier ones, so four paths take six comparisons and the later
  // of two equal paths is reported in Failed. A path that cannot be identified matches nothing
  // here and goes on to the open below.
  for (size_t i = 0; i < Paths.size(); ++i) {
    identities.push_back(IdentifyOutput(Paths[i]));
    for (size_t k = 0; k < i; ++k)
      if (SameFile(identities[k], identities[i])) {
        Failed = Paths[i];
        Failure.Reason = "it is the same file as " + tavrik::QuoteName(Paths[k]);
        return false;
      }
  }
  // One TAtomicFile per path, all alive until the function returns, because the later loops come
  // back to the same files. Symbols must hold at least as many entries as Paths, as it is indexed
  // without a check.
  std::vector<TAtomicFile> files(Paths.size());
  for (size_t i = 0; i < Paths.size(); ++i) {
    Failed = Paths[i];
    if (!Open(files[i], Paths[i], Failure) || !Write(files[i], Symbols[i], Picture, Failure))
      return false;
  }
  // Every file complete before the first rename: a full disk shows here,
  // while the old files are all still in place.
  for (size_t i = 0; i < Paths.size(); ++i) {
    Failed = Paths[i];
    if (!Finish(files[i], Failure)) return false;
  }
  for (size_t i = 0; i < Paths.size(); ++i) {
    Failed = Paths[i];
    if (!files[i].Replaceable(Failure.Reason)) {
      Failure.Reach = files[i].Reach();
      Failure.LeftBehind = files[i].LeftBehind();
      return false;
    }
  }
  std::string error;
  // The result is both the number of files now in place and the index of the one that failed. With
  // three paths and a result of 1, Paths[0] has been replaced, Paths[1] is reported in Failed, and
  // the reason ends by naming Paths[0] as already in place.
  const size_t renamed = TAtomicFile::RenameAll(files, error);
  if (renamed == Paths.size()) return true;
  // Only a rename refused against the checks above ends here.
  Failed = Paths[renamed];
  Failure.Reason = error;
  Failure.Reach = files[renamed].Reach();
  Failure.LeftBehind = files[renamed].LeftBehind();
  for (size_t i = 0; i < renamed; ++i)
    Failure.Reason += (i == 0 ? "; already in place: " : ", ") + tavrik::QuoteName(Paths[i]);
  return false;
}

}  // namespace tavrik_files
