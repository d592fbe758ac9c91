#include "Pictures.h"

#include <cerrno>
#include <cstring>

#include "AtomicFile.h"
#include "PngWriter.h"
#include "QuoteName.h"
#include "SvgText.h"
#include "TerminalText.h"

namespace tavrik_cli {

tavrik::TPictureStyle StyleFor(const TOptions& Options) {
  tavrik::TPictureStyle style;
  style.Scale = Options.Scale;
  style.Foreground = Options.Foreground;
  style.Background = Options.Background;
  style.Dpi = Options.Dpi;
  return style;
}

bool WritePicture(std::FILE* Stream, const TSymbol& Symbol, const TOptions& Options,
                  std::string& Error) {
  if (Options.Format == TOutputFormat::Png)
    return tavrik::WritePng(Stream, Symbol, StyleFor(Options), Error);
  const std::string text = Options.Format == TOutputFormat::Svg
                               ? tavrik::SvgText(Symbol, StyleFor(Options))
                               : tavrik::TerminalText(Symbol, Options.Invert);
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

bool WritePictureFile(const std::string& Path, const TSymbol& Symbol, const TOptions& Options,
                      TWriteFailure& Failure) {
  Failure = TWriteFailure{};
  TAtomicFile file;
  if (!file.Open(Path, Failure.Reason)) {
    Failure.Reach = file.Reach();
    return false;
  }
  if (!WritePicture(file.Stream(), Symbol, Options, Failure.Reason)) {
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
