// tavrik-encode: the Tavrik window's QR Code pictures from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "Batch.h"
#include "Clipboard.h"
#include "CodePage.h"
#include "Options.h"
#include "Pictures.h"
#include "PngWriter.h"
#include "Symbol.h"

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

// The picture to standard output (-o -), or the terminal drawing.
int WriteToStandardOutput(const TOptions& Options, const TSymbol& Symbol) {
  std::string error;
  if (!WritePicture(stdout, Symbol, Options, error) || std::fflush(stdout) != 0)
    return Fail("cannot write to standard output");
  return 0;
}

int WriteFile(const TOptions& Options, const TSymbol& Symbol) {
  std::string error;
  if (!WritePictureFile(Options.OutputFile, Symbol, Options, error))
    return Fail("cannot write '" + Options.OutputFile + "': " + error);
  return 0;
}

int CopyToClipboard(const TOptions& Options, const TSymbol& Symbol) {
  const int64_t side = int64_t{Symbol.Modules()} * Options.Scale;
  if (side > kMaxClipboardSide)
    return Fail("the picture would be " + std::to_string(side) +
                " pixels wide, and --clipboard takes at most " + std::to_string(kMaxClipboardSide) +
                "; lower --scale or --quiet-zone");
  std::vector<uint8_t> png;
  std::string error;
  if (!tavrik::EncodePng(Symbol, StyleFor(Options), png, error))
    return Fail("cannot make the clipboard's picture: " + error);
  if (!PutOnClipboard(png, error)) return Fail(error);
  return 0;
}

int WriteOutputs(const TOptions& Options, const TSymbol& Symbol) {
  if (Options.OutputFile == "-") return WriteToStandardOutput(Options, Symbol);
  if (!Options.OutputFile.empty()) {
    if (const int status = WriteFile(Options, Symbol); status != 0) return status;
  }
  if (Options.Clipboard) return CopyToClipboard(Options, Symbol);
  if (Options.OutputFile.empty()) return WriteToStandardOutput(Options, Symbol);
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
  if (options.BatchFile) return RunBatch(options);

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
  return WriteOutputs(options, *encoded.Symbol);
}
