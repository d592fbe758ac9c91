#include "Pictures.h"

#include "AtomicFile.h"
#include "PngWriter.h"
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

bool WritePictureFile(const std::string& Path, const TSymbol& Symbol, const TOptions& Options,
                      std::string& Error) {
  TAtomicFile file;
  if (!file.Open(Path, Error)) return false;
  return WritePicture(file.Stream(), Symbol, Options, Error) && file.Commit(Error);
}

}  // namespace tavrik_cli
