// tavrik-encode: the Tavrik window's QR Code pictures from the command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "Bitmap.h"
#include "Clipboard.h"
#include "Input.h"
#include "Options.h"
#include "Outputs.h"
#include "QuoteName.h"
#include "Symbol.h"
#include "VelmarQRCode.h"
#include "WaylandClipboard.h"

namespace {

using namespace tavrik_cli;

constexpr int kExitTooLong = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& Message) {
  std::fprintf(stderr, "tavrik-encode: %s\n", Message.c_str());
  return kExitUsage;
}

// Writes Text as all the program's output and closes standard output: a full
// disk or a closed descriptor may show only at the flush or the close.
int WriteStandardOutput(const std::string& Text) {
  bool ok = std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size();
  ok = std::fflush(stdout) == 0 && ok;
  int error = errno;
  if (std::fclose(stdout) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) return Fail(std::string("cannot write to standard output: ") + std::strerror(error));
  return 0;
}

int WriteFile(const TOptions& Options, const TSymbol& Symbol) {
  TAtomicFile file;
  std::string error;
  if (!file.Open(Options.OutputFile, error))
    return Fail("cannot write " + QuoteName(Options.OutputFile) + ": " + error);
  bool ok = true;
  if (Options.Format == TOutputFormat::Svg) {
    const std::string svg = SvgText(Symbol, Options.Scale);
    ok = std::fwrite(svg.data(), 1, svg.size(), file.Stream()) == svg.size();
    if (!ok) error = "write error";
  } else {
    ok = WritePng(file.Stream(), Symbol, Options.Scale, error);
  }
  if (!ok || !file.Commit(error))
    return Fail("cannot write " + QuoteName(Options.OutputFile) + ": " + error);
  return 0;
}

// The PNG file's bytes, in memory.
bool PngBytes(const TSymbol& Symbol, int32_t Scale, std::vector<uint8_t>& Png, std::string& Error) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (memory == nullptr) {
    Error = std::strerror(errno);
    return false;
  }
  bool ok = WritePng(memory, Symbol, Scale, Error);
  if (std::fclose(memory) != 0 && ok) {
    Error = std::strerror(errno);
    ok = false;
  }
  if (ok) Png.assign(data, data + size);
  std::free(data);
  return ok;
}

int CopyToClipboard(const TOptions& Options, const TSymbol& Symbol) {
  const int64_t side = int64_t{Symbol.Modules()} * Options.Scale;
  if (side > kMaxClipboardSide)
    return Fail("the picture would be " + std::to_string(side) +
                " pixels wide, and --clipboard takes at most " + std::to_string(kMaxClipboardSide) +
                "; lower --scale or --quiet-zone");
  // A Wayland compositor takes no selection from a program without input
  // events; wl-copy knows how to get one.
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY");
      wayland != nullptr && *wayland != '\0') {
    std::vector<uint8_t> png;
    std::string error;
    if (!PngBytes(Symbol, Options.Scale, png, error))
      return Fail("cannot make the picture for the clipboard: " + error);
    if (!tavrik::OfferPngWithWlCopy(png, error)) return Fail(error);
    return 0;
  }
  tavrik::TBitmap picture;
  PaintSymbol(Symbol, Options.Scale, picture);
  std::string error;
  if (!PutOnClipboard(picture, error)) return Fail(error);
  return 0;
}

int Run(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const TParseResult parsed = ParseOptions(args);
  if (!parsed.Error.empty()) return Fail(parsed.Error + " (see --help)");
  const TOptions& options = parsed.Options;
  if (options.Help) return WriteStandardOutput(HelpText());
  if (options.Version)
    return WriteStandardOutput(std::string("tavrik-encode ") + TAVRIK_VERSION + "\n");

  std::string utf8;
  if (options.Text) {
    utf8 = *options.Text;
  } else {
    switch (ReadWholeText(stdin, utf8)) {
      case TReadResult::Text:
      case TReadResult::End:
        break;
      case TReadResult::TooLong:
        std::fprintf(stderr,
                     "tavrik-encode: the text is too long for a QR Code symbol: more than %zu "
                     "bytes on standard input, and the largest symbol holds 7089 digits\n",
                     kMaxInputBytes);
        return kExitTooLong;
      case TReadResult::Error:
        return Fail("cannot read the text from standard input");
    }
  }
  const std::u16string text = velmar::FromUTF8(utf8);
  // Valid UTF-8 comes back byte for byte; anything else would be encoded
  // with replacement characters in it.
  const std::vector<uint8_t> again = velmar::ToUTF8(text);
  if (std::string(again.begin(), again.end()) != utf8) return Fail("the text is not valid UTF-8");

  const TEncodeResult encoded =
      EncodeText(text, options.Encoding, options.Level, options.QuietZone);
  for (const std::string& warning : encoded.Warnings)
    std::fprintf(stderr, "tavrik-encode: warning: %s\n", warning.c_str());
  if (!encoded.Symbol) {
    std::fprintf(stderr, "tavrik-encode: %s\n", encoded.TooLong.c_str());
    return kExitTooLong;
  }

  if (!options.OutputFile.empty()) {
    if (const int status = WriteFile(options, *encoded.Symbol); status != 0) return status;
  }
  if (options.Clipboard) {
    if (const int status = CopyToClipboard(options, *encoded.Symbol); status != 0) return status;
  }
  if (options.OutputFile.empty() && !options.Clipboard) {
    return WriteStandardOutput(TerminalText(*encoded.Symbol, options.Invert));
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Whatever escapes still ends in one line and a usage-class status, not
  // in std::terminate's abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(std::string("unexpected error: ") + QuoteName(e.what()));
  } catch (...) {
    return Fail("unexpected error");
  }
}
