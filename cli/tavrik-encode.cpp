// tavrik-encode: the Tavrik window's QR Code pictures from the command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Clipboard.h"
#include "CodePage.h"
#include "Options.h"
#include "Outputs.h"
#include "Symbol.h"
#include "WaylandClipboard.h"

namespace {

using namespace tavrik_cli;

constexpr int kExitTooLong = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& Message) {
  std::fprintf(stderr, "tavrik-encode: %s\n", Message.c_str());
  return kExitUsage;
}

bool ReadStandardInput(std::string& Text) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) Text.append(buffer, n);
  if (std::ferror(stdin)) return false;
  // What `echo TEXT |` and a file's last line add is not part of the text.
  if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0)
    Text.resize(Text.size() - 2);
  else if (!Text.empty() && Text.back() == '\n')
    Text.pop_back();
  return true;
}

int WriteFile(const TOptions& Options, const TSymbol& Symbol) {
  TAtomicFile file;
  std::string error;
  if (!file.Open(Options.OutputFile, error))
    return Fail("cannot write '" + Options.OutputFile + "': " + error);
  bool ok = true;
  if (Options.Format == TOutputFormat::Svg) {
    const std::string svg = SvgText(Symbol, Options.Scale);
    ok = std::fwrite(svg.data(), 1, svg.size(), file.Stream()) == svg.size();
    if (!ok) error = "write error";
  } else {
    ok = WritePng(file.Stream(), Symbol, Options.Scale, error);
  }
  if (!ok || !file.Commit(error))
    return Fail("cannot write '" + Options.OutputFile + "': " + error);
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

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const TParseResult parsed = ParseOptions(args);
  if (!parsed.Error.empty()) return Fail(parsed.Error + " (see --help)");
  const TOptions& options = parsed.Options;
  if (options.Help) {
    std::fputs(HelpText(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("tavrik-encode %s\n", TAVRIK_VERSION);
    return 0;
  }

  std::string utf8;
  if (options.Text) {
    utf8 = *options.Text;
  } else if (!ReadStandardInput(utf8)) {
    return Fail("cannot read the text from standard input");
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
    const std::string drawing = TerminalText(*encoded.Symbol, options.Invert);
    if (std::fwrite(drawing.data(), 1, drawing.size(), stdout) != drawing.size() ||
        std::fflush(stdout) != 0)
      return Fail("cannot write to standard output");
  }
  return 0;
}
