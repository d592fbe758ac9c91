// tavrik-encode: the Tavrik window's QR Code pictures from the command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "Batch.h"
#include "Clipboard.h"
#include "Input.h"
#include "NumberedName.h"
#include "Options.h"
#include "PictureFiles.h"
#include "PngWriter.h"
#include "QuoteName.h"
#include "Symbol.h"
#include "VelmarQRCode.h"

namespace {

using namespace tavrik_cli;

constexpr int kExitTooLong = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& Message) {
  std::fprintf(stderr, "tavrik-encode: %s\n", Message.c_str());
  return kExitUsage;
}

// Flushes and closes standard output after the program's output (Written:
// whether the writes themselves succeeded): a full disk or a closed
// descriptor may show only at the flush or the close.
int FinishStandardOutput(bool Written) {
  bool ok = Written;
  int error = errno;
  if (std::fflush(stdout) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (std::fclose(stdout) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) return Fail(std::string("cannot write to standard output: ") + std::strerror(error));
  return 0;
}

int WriteText(const std::string& Text) {
  return FinishStandardOutput(std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size());
}

// What each part needs of the command line, decided here once.
TSymbolSettings SymbolSettingsOf(const TOptions& Options) {
  TSymbolSettings symbol;
  symbol.Encoding = Options.Encoding;
  symbol.Level = Options.Level;
  symbol.QuietZone = Options.QuietZone;
  symbol.Request = Options.Request;
  symbol.Parts = Options.Parts;
  symbol.GS1Options = Options.GS1Options;
  symbol.GS1DigitalLink = Options.GS1DigitalLink;
  return symbol;
}

TPictureSettings PictureSettingsOf(const TOptions& Options) {
  TPictureSettings picture;
  picture.Format = Options.Format;
  picture.Style.Scale = Options.Scale;
  picture.Style.Foreground = Options.Foreground;
  picture.Style.Background = Options.Background;
  picture.Style.Dpi = Options.Dpi;
  picture.Invert = Options.Invert;
  return picture;
}

// Where the picture goes: a file (or standard output, "-"), the clipboard,
// or, with neither, the terminal.
struct TOutput {
  std::string File;
  bool Clipboard = false;
};

// Asked while the options are checked: a fixed size that lacks the
// encoding's mode is a usage error before any text is read.
std::string ProbeSymbol(const TOptions& Options) {
  return SizeLacksEncoding(SymbolSettingsOf(Options));
}

// The picture to standard output (-o -), or the terminal drawing.
int WriteToStandardOutput(const TPictureSettings& Picture, const TSymbol& Symbol) {
  std::string error;
  return FinishStandardOutput(WritePicture(stdout, Symbol, Picture, error));
}

int WriteFile(const std::string& Path, const TPictureSettings& Picture, const TSymbol& Symbol) {
  TWriteFailure failure;
  if (WritePictureFile(Path, Symbol, Picture, failure)) return 0;
  return Fail(failure.Message(Path));
}

int CopyToClipboard(const tavrik::TPictureStyle& Style, const TSymbol& Symbol) {
  const int64_t side = int64_t{std::max(Symbol.Columns(), Symbol.Rows())} * Style.Scale;
  if (side > kMaxClipboardSide)
    return Fail("the picture would be " + std::to_string(side) + " pixels " +
                (Symbol.Columns() >= Symbol.Rows() ? "wide" : "high") +
                ", and --clipboard takes at most " + std::to_string(kMaxClipboardSide) +
                "; lower --scale or --quiet-zone");
  std::vector<uint8_t> png;
  std::string error;
  if (!tavrik::EncodePng(Symbol, Style, png, error))
    return Fail("cannot make the clipboard's picture: " + error);
  if (!PutOnClipboard(png, error)) return Fail(error);
  return 0;
}

int WriteOutputs(const TOutput& Output, const TPictureSettings& Picture, const TSymbol& Symbol) {
  if (Output.File == "-") return WriteToStandardOutput(Picture, Symbol);
  if (!Output.File.empty()) {
    if (const int status = WriteFile(Output.File, Picture, Symbol); status != 0) return status;
  }
  if (Output.Clipboard) return CopyToClipboard(Picture.Style, Symbol);
  if (Output.File.empty()) return WriteToStandardOutput(Picture, Symbol);
  return 0;
}

// A structured append sequence, symbol k to NumberedName(Template, k).
int WriteSequence(const std::string& Template, const TPictureSettings& Picture,
                  const std::vector<TSymbol>& Symbols) {
  std::vector<std::string> paths;
  for (size_t k = 0; k < Symbols.size(); ++k)
    paths.push_back(NumberedName(Template, static_cast<int64_t>(k) + 1));
  TWriteFailure failure;
  std::string failed;
  if (WritePictureFiles(paths, Symbols, Picture, failure, failed)) return 0;
  return Fail(failure.Message(failed));
}

// Standard input past its bound, which no symbol (or sequence) holds.
std::string InputTooLong(bool Sequence) {
  if (Sequence)
    return "the text is too long for 16 QR Code symbols, the most a sequence has: more than " +
           std::to_string(kMaxSequenceInputBytes) +
           " bytes on standard input, and 16 symbols hold 113424 digits at most";
  return "the text is too long for a QR Code symbol: more than " + std::to_string(kMaxInputBytes) +
         " bytes on standard input, and the largest symbol holds 7089 digits";
}

int Run(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const TParseResult parsed = ParseOptions(args, ProbeSymbol);
  if (!parsed.Error.empty()) return Fail(parsed.Error + " (see --help)");
  const TOptions& options = parsed.Options;
  if (options.Help) return WriteText(HelpText());
  if (options.Version) return WriteText(std::string("tavrik-encode ") + TAVRIK_VERSION + "\n");
  const TSymbolSettings symbol = SymbolSettingsOf(options);
  const TPictureSettings picture = PictureSettingsOf(options);
  if (options.BatchFile) return RunBatch({*options.BatchFile, options.OutputFile, symbol, picture});

  std::string utf8;
  if (options.Text) {
    utf8 = *options.Text;
  } else {
    int readError = 0;
    // A sequence holds 16 symbols' worth.
    const bool sequence = symbol.Parts != 1;
    switch (ReadWholeText(stdin, utf8, &readError,
                          sequence ? kMaxSequenceInputBytes : kMaxInputBytes)) {
      case TReadResult::Text:
        break;
      case TReadResult::TooLong:
        std::fprintf(stderr, "tavrik-encode: %s\n", InputTooLong(sequence).c_str());
        return kExitTooLong;
      case TReadResult::Error:
        return Fail(std::string("cannot read the text from standard input: ") +
                    std::strerror(readError));
    }
  }
  std::u16string text;
  if (!StrictFromUTF8(utf8, text)) return Fail("the text is not valid UTF-8");

  const TEncodeResult encoded = EncodeText(text, symbol);
  for (const std::string& warning : encoded.Warnings)
    std::fprintf(stderr, "tavrik-encode: warning: %s\n", warning.c_str());
  if (encoded.Failure == TEncodeFailure::Refused) return Fail(encoded.Reason);
  if (encoded.Failure == TEncodeFailure::TooLong) {
    std::fprintf(stderr, "tavrik-encode: %s\n", encoded.Reason.c_str());
    return kExitTooLong;
  }
  if (symbol.Parts != 1) return WriteSequence(options.OutputFile, picture, encoded.Symbols);
  return WriteOutputs({options.OutputFile, options.Clipboard}, picture, encoded.Symbols.front());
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
    return Fail(std::string("unexpected error: ") + tavrik::QuoteName(e.what()));
  } catch (...) {
    return Fail("unexpected error");
  }
}
