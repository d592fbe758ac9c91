/*
 * Refuses an output that would land on the input or on an earlier item's output. Claim fills in
 * the template, has IdentifyOutput find the folder and name, and compares those. An item that
 * keeps its plain name in the known shared folder is not stored, since NumberOf can recover its
 * number; the rest go into FElsewhere. Claims must come in ascending order, because only a smaller
 * number counts as already taken.
 */
#include "OutputClaims.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "NumberedName.h"
#include "QuoteName.h"

namespace tavrik_files {

std::string TemplateFolder(const std::string& Template) {
  const size_t slash = Template.find_last_of('/');
  return slash == std::string::npos ? "" : Template.substr(0, slash + 1);
}

int FolderRefusal(const std::string& Folder) {
  const char* path = Folder.empty() ? "." : Folder.c_str();
  struct stat st {};
  return stat(path, &st) != 0             ? errno
         : !S_ISDIR(st.st_mode)           ? ENOTDIR
         : access(path, W_OK | X_OK) != 0 ? errno
                                          : 0;
}

// A folder failure ends the batch only when the items share that folder; otherwise a later item
// may still succeed elsewhere.
bool StopsAll(TFailureReach Reach, bool OneFolder) {
  return Reach == TFailureReach::FileSystem || (Reach == TFailureReach::Folder && OneFolder);
}

TOutputClaims::TOutputClaims(const std::string& Template, bool OneFolder,
                             const TFileIdentity& Input, const std::string& InputName,
                             const std::string& Item, const TOutputFolder* Folder)
    : FTemplate(Template),
      FNameTemplate(Template.substr(TemplateFolder(Template).size())),
      FInput(Input),
      FInputName(InputName),
      FItem(Item),
      FFolder(OneFolder && Folder != nullptr && Folder->IsOpen() ? Folder : nullptr) {
  if (FFolder != nullptr) {
    FFolderKnown = true;
    FFolderDevice = FFolder->Device();
    FFolderInode = FFolder->Inode();
    return;
  }
  const std::string folder = TemplateFolder(Template);
  struct stat st {};
  // When this is false, the device and inode are never compared and FElsewhere alone catches
  // duplicates.
  FFolderKnown = OneFolder && stat(folder.empty() ? "." : folder.c_str(), &st) == 0;
  FFolderDevice = st.st_dev;
  FFolderInode = st.st_ino;
}

std::string TOutputClaims::Claim(int64_t Number) {
  const std::string path = NumberedName(FTemplate, Number);
  const TFileIdentity output = FFolder != nullptr
                                   ? IdentifyOutput(*FFolder, NumberedName(FNameTemplate, Number))
                                   : IdentifyOutput(path);
  if (!output.Known) return "";  // its write says why
  // Made only for a refusal: every item of a batch passes here.
  const auto refused = [&path] { return "cannot write " + tavrik::QuoteName(path) + ": it is "; };
  if (SameFile(output, FInput)) return refused() + FInputName;
  auto key = std::make_tuple(output.FolderDevice, output.FolderInode, output.Name);
  int64_t earlier = 0;
  // Looked up before the own-name test: if item 2 links to out5, item 5 must be refused although
  // out5 is its plain name.
  if (const auto found = FElsewhere.find(key); found != FElsewhere.end()) {
    earlier = found->second;
  } else if (FFolderKnown && output.FolderDevice == FFolderDevice &&
             output.FolderInode == FFolderInode) {
    if (output.Name == NumberedName(FNameTemplate, Number)) return "";  // its own
    // A link to another item's plain name: an earlier item's is taken; a
    // later item finds this one remembered.
    const int64_t other = NumberOf(FNameTemplate, output.Name);
    // With out{n}, item 5 linking to out3 gives 3 and is refused; linking to out7, it is stored
    // for item 7 to find.
    if (other >= 1 && other < Number) earlier = other;
  }
  if (earlier != 0)
    return refused() + "the same file as " + FItem + " " + std::to_string(earlier) + "'s output " +
           tavrik::QuoteName(NumberedName(FTemplate, earlier));
  FElsewhere.emplace(std::move(key), Number);
  return "";
}

}  // namespace tavrik_files
