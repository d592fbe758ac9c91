#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "QuoteName.h"

namespace tavrik_cli {

namespace {

struct TEncodingName {
  const char* Name;
  velmar::TQRCodeEncoding Encoding;
};

constexpr TEncodingName kEncodings[] = {
    {"auto", velmar::qrAuto},
    {"shift-jis", velmar::qrShiftJIS},
    {"utf-8", velmar::qrUTF8NoBOM},
    {"utf-8-bom", velmar::qrUTF8BOM},
    {"latin-1", velmar::qrISO88591},
    {"numeric", velmar::qrNumeric},
    {"alphanumeric", velmar::qrAlphanumeric},
    {"optimal", velmar::qrOptimal},
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A whole decimal number in [Min, Max]; no sign, no spaces, no suffix.
std::optional<int32_t> ParseRange(const std::string& Text, int32_t Min, int32_t Max) {
  if (Text.empty() || Text.size() > 9) return std::nullopt;
  for (char ch : Text)
    if (ch < '0' || ch > '9') return std::nullopt;
  const long value = std::strtol(Text.c_str(), nullptr, 10);
  if (value < Min || value > Max) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<TOutputFormat> FormatForFile(const std::string& File) {
  const size_t slash = File.find_last_of('/');
  const size_t dot = File.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  const std::string ext = Lower(File.substr(dot + 1));
  if (ext == "png") return TOutputFormat::Png;
  if (ext == "svg") return TOutputFormat::Svg;
  return std::nullopt;
}

}  // namespace

TParseResult ParseOptions(const std::vector<std::string>& Args) {
  TParseResult result;
  TOptions& o = result.Options;
  std::vector<std::string> positional;
  auto fail = [&result](std::string message) {
    result.Error = std::move(message);
    return result;
  };

  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    if (arg == "--") {
      positional.insert(positional.end(), Args.begin() + static_cast<ptrdiff_t>(i) + 1, Args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {  // includes "-", standard input
      positional.push_back(arg);
      continue;
    }

    // Split "--name=value" and "-oFILE"; a value may also be the next argument.
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2 && arg[1] == 'o') {
      name = "-o";
      value = arg.substr(2);
    }

    const bool takesValue = name == "-o" || name == "--output" || name == "--encoding" ||
                            name == "--level" || name == "--quiet-zone" || name == "--scale";
    const bool isFlag = name == "-h" || name == "--help" || name == "--version" ||
                        name == "--clipboard" || name == "--invert";
    if (!takesValue && !isFlag) return fail("unknown option " + QuoteName(arg));
    if (isFlag && value) return fail("option '" + name + "' takes no value");
    if (takesValue && !value) {
      if (i + 1 >= Args.size()) return fail("option '" + name + "' needs a value");
      value = Args[++i];
    }

    if (name == "-h" || name == "--help") {
      o.Help = true;
    } else if (name == "--version") {
      o.Version = true;
    } else if (name == "--clipboard") {
      o.Clipboard = true;
    } else if (name == "--invert") {
      o.Invert = true;
    } else if (name == "-o" || name == "--output") {
      if (value->empty()) return fail("option '" + name + "' needs a file name");
      const auto format = FormatForFile(*value);
      if (!format)
        return fail("cannot tell the picture format of " + QuoteName(*value) +
                    ": name it .png or .svg");
      o.OutputFile = *value;
      o.Format = *format;
    } else if (name == "--encoding") {
      const std::string wanted = Lower(*value);
      const auto it = std::find_if(std::begin(kEncodings), std::end(kEncodings),
                                   [&wanted](const TEncodingName& e) { return wanted == e.Name; });
      if (it == std::end(kEncodings))
        return fail("unknown encoding " + QuoteName(*value) +
                    ": use auto, shift-jis, utf-8, utf-8-bom, latin-1, numeric, alphanumeric "
                    "or optimal");
      o.Encoding = it->Encoding;
    } else if (name == "--level") {
      const std::string wanted = Lower(*value);
      if (wanted.size() != 1 || std::string("lmqh").find(wanted[0]) == std::string::npos)
        return fail("unknown level " + QuoteName(*value) + ": use L, M, Q or H");
      o.Level = static_cast<char>(std::toupper(static_cast<unsigned char>(wanted[0])));
    } else if (name == "--quiet-zone" || name == "--scale") {
      const bool quiet = name == "--quiet-zone";
      const int32_t min = quiet ? kMinQuietZone : kMinScale;
      const int32_t max = quiet ? kMaxQuietZone : kMaxScale;
      const auto n = ParseRange(*value, min, max);
      if (!n)
        return fail(name + " takes a whole number from " + std::to_string(min) + " to " +
                    std::to_string(max) + ", not " + QuoteName(*value));
      (quiet ? o.QuietZone : o.Scale) = *n;
    }
  }

  if (positional.size() > 1)
    return fail("more than one text given (" + std::to_string(positional.size()) +
                " arguments); quote a text that holds spaces");
  if (positional.size() == 1 && positional[0] != "-") o.Text = positional[0];
  return result;
}

velmar::TErrorCorrectionLevel LevelFor(char Level) {
  switch (Level) {
    case 'M':
      return velmar::TErrorCorrectionLevel::M();
    case 'Q':
      return velmar::TErrorCorrectionLevel::Q();
    case 'H':
      return velmar::TErrorCorrectionLevel::H();
    default:
      return velmar::TErrorCorrectionLevel::L();
  }
}

const char* EncodingName(velmar::TQRCodeEncoding Encoding) {
  for (const auto& e : kEncodings)
    if (e.Encoding == Encoding) return e.Name;
  return "?";
}

const char* HelpText() {
  return R"(Usage: tavrik-encode [OPTION]... [TEXT]
Encode TEXT as one QR Code symbol and write its picture to a file, put it on
the clipboard, or draw it on the terminal. With no TEXT, or when TEXT is -,
the text is read from standard input (UTF-8; one trailing newline, "\n" or
"\r\n", is dropped). Put -- before a TEXT that starts with '-'.

  -o, --output FILE    write the picture to FILE, as PNG or SVG by the name's
                       extension (.png or .svg, any case)
      --clipboard      put the picture on the system clipboard, as the Tavrik
                       window does, and return at once; it stays pasteable
                       until another program takes the clipboard
      --encoding NAME  how the text becomes data: shift-jis (default), utf-8,
                       utf-8-bom, latin-1, numeric, alphanumeric, or auto
                       (numeric, alphanumeric or Latin-1 when the whole text
                       allows it, Shift-JIS otherwise), or optimal: the same
                       Shift-JIS bytes in the smallest symbol any mix of
                       numeric, alphanumeric, Kanji and byte segments gives;
                       smaller than shift-jis for kanji and kana (13 bits
                       each instead of 16) and for runs of digits
      --level L|M|Q|H  error correction level (default L): about 7, 15, 25 or
                       30 % of the symbol can be restored
      --quiet-zone N   light margin around the symbol in modules, 0 to 100
                       (default 4)
      --scale N        pixels per module in a PNG and on the clipboard, 1 to 64
                       (default 4); an SVG is N pixels per module at 100 %
                       and stays sharp at any size
      --invert         on the terminal, draw dark modules as blocks (for dark
                       text on a light background)
  -h, --help           show this help and exit
      --version        show the version and exit

Without -o or --clipboard the symbol is drawn on standard output with the
half blocks ' ', '▀', '▄' and '█', two rows of modules per line, quiet zone
included. Light modules are the blocks, so that a phone reads the symbol on
a terminal with light text on a dark background; use --invert otherwise.

The defaults give exactly the picture of the Tavrik window: Shift-JIS, level
L, a quiet zone of 4 modules, 4 pixels per module, black on white.
Characters that the encoding cannot carry are dropped (numeric, alphanumeric,
latin-1) or become '?' (shift-jis, optimal), with a warning.

Exit status: 0 on success; 1 when the text is too long for a symbol (version
40) at the level, and then nothing is written; 2 on a usage error, a file
or standard output that cannot be written, or no clipboard to reach.
)";
}

}  // namespace tavrik_cli
