/*
 * Draws a symbol in the chosen format, either to an open stream or through TAtomicFile to a path.
 * WritePictureFile opens, draws with WritePicture and commits, and returns at the first step that
 * fails with TWriteFailure filled in. TWriteFailure::Message turns that into one line for the
 * user.
 */
#include "Pictures.h"

#include <cerrno>
#include <cstring>

#include "AtomicFile.h"
#include "PngWriter.h"
#include "QuoteName.h"
#include "SvgText.h"
#include "TerminalText.h"

namespace tavrik_cli {

bool WritePicture(std::FILE* Stream, const TSymbol& Symbol, const TPictureSettings& Picture,
                  std::string& Error) {
  if (Picture.Format == TOutputFormat::Png)
    return tavrik::WritePng(Stream, Symbol, Picture.Style, Error);
  // Any format other than Png and Svg is drawn as terminal text. Both texts are built whole in
  // memory, so one fwrite count tells whether all of it was taken.
  const std::string text = Picture.Format == TOutputFormat::Svg
                               ? tavrik::SvgText(Symbol, Picture.Style)
                               : tavrik::TerminalText(Symbol, Picture.Invert);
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

bool WritePictureFile(const std::string& Path, const TSymbol& Symbol,
                      const TPictureSettings& Picture, TWriteFailure& Failure) {
  // Clears what an earlier call left, so a reused Failure cannot show an old LeftBehind.
  Failure = TWriteFailure{};
  TAtomicFile file;
  if (!file.Open(Path, Failure.Reason)) {
    Failure.Reach = file.Reach();
    return false;
  }
  if (!WritePicture(file.Stream(), Symbol, Picture, Failure.Reason)) {
    // The stream's own error says more than libpng's "Write Error"; libpng's
    // way out of a failed write leaves errno as the write set it.
    const int number = errno;
    if (std::ferror(file.Stream()) != 0) {
      Failure.Reason = std::strerror(number);
      Failure.Reach = ReachOf(number);
    }
    return false;
  }
  if (!file.Commit(Failure.Reason)) {
    Failure.Reach = file.Reach();
    Failure.LeftBehind = file.LeftBehind();
    return false;
  }
  return true;
}

}  // namespace tavrik_cli
