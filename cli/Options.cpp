#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "QuoteName.h"

namespace tavrik_cli {

namespace {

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
  if (ext == "txt") return TOutputFormat::Terminal;
  return std::nullopt;
}

// "#RRGGBB" or "#RRGGBBAA", the '#' optional as qrencode users write them;
// hex digits in either case. The result is ARGB.
std::optional<uint32_t> ParseColour(const std::string& Text) {
  const std::string hex = !Text.empty() && Text[0] == '#' ? Text.substr(1) : Text;
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
  const auto value = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
  if (hex.size() == 6) return 0xFF000000u | value;
  return (value >> 8) | (value << 24);  // RRGGBBAA to AARRGGBB
}

// The position of the first {n} or {n:W} at or after From, and its length.
std::optional<std::pair<size_t, size_t>> FindNumber(const std::string& Template, size_t From) {
  for (size_t at = Template.find("{n", From); at != std::string::npos;
       at = Template.find("{n", at + 1)) {
    if (Template.compare(at, 3, "{n}") == 0) return std::make_pair(at, size_t{3});
    if (Template.size() >= at + 5 && Template[at + 2] == ':' && Template[at + 3] >= '1' &&
        Template[at + 3] <= '9' && Template[at + 4] == '}')
      return std::make_pair(at, size_t{5});
  }
  return std::nullopt;
}

// The first "{n:" that does not start a {n:W} with W from 1 to 9, as it
// stands in Template (up to its '}'), or empty.
std::string BadWidth(const std::string& Template) {
  for (size_t at = Template.find("{n:"); at != std::string::npos;
       at = Template.find("{n:", at + 1)) {
    const auto found = FindNumber(Template, at);
    if (found && found->first == at) continue;
    const size_t close = Template.find('}', at);
    return Template.substr(at, close == std::string::npos ? std::string::npos : close - at + 1);
  }
  return "";
}

// Names of standard output that the program writes to as to -o -: through
// them it could only reach a pipe or the terminal as a file.
bool IsStandardOutputName(const std::string& Name) {
  return Name == "/dev/stdout" || Name == "/dev/fd/1" || Name == "/proc/self/fd/1";
}

}  // namespace

TParseResult ParseOptions(const std::vector<std::string>& Args) {
  TParseResult result;
  TOptions& o = result.Options;
  std::vector<std::string> positional;
  std::optional<TOutputFormat> format;
  std::string formatName;  // as given
  std::string outputName;  // as given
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
                            name == "--level" || name == "--quiet-zone" || name == "--scale" ||
                            name == "--format" || name == "--foreground" ||
                            name == "--background" || name == "--dpi" || name == "--batch";
    const bool isFlag = name == "-h" || name == "--help" || name == "--version" ||
                        name == "--clipboard" || name == "--invert";
    if (!takesValue && !isFlag) return fail("unknown option " + tavrik::QuoteName(arg));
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
      outputName = *value;
      o.OutputFile = IsStandardOutputName(*value) ? "-" : *value;
    } else if (name == "--format") {
      const std::string wanted = Lower(*value);
      formatName = *value;
      if (wanted == "png")
        format = TOutputFormat::Png;
      else if (wanted == "svg")
        format = TOutputFormat::Svg;
      else if (wanted == "txt")
        format = TOutputFormat::Terminal;
      else
        return fail("unknown format " + tavrik::QuoteName(*value) + ": use png, svg or txt");
    } else if (name == "--foreground" || name == "--background") {
      const auto colour = ParseColour(*value);
      if (!colour)
        return fail(name + " takes a colour #RRGGBB or #RRGGBBAA, not " +
                    tavrik::QuoteName(*value));
      (name == "--foreground" ? o.Foreground : o.Background) = *colour;
    } else if (name == "--dpi") {
      const auto n = ParseRange(*value, kMinDpi, kMaxDpi);
      if (!n)
        return fail("--dpi takes a whole number from " + std::to_string(kMinDpi) + " to " +
                    std::to_string(kMaxDpi) + ", not " + tavrik::QuoteName(*value));
      o.Dpi = *n;
    } else if (name == "--batch") {
      if (value->empty())
        return fail("option '--batch' needs a file name (or - for standard input)");
      o.BatchFile = *value;
    } else if (name == "--encoding") {
      if (!velmar::EncodingFromName(Lower(*value), o.Encoding))
        return fail("unknown encoding " + tavrik::QuoteName(*value) + ": use " + EncodingNames());
    } else if (name == "--level") {
      const std::string wanted = Lower(*value);
      if (wanted.size() != 1 || std::string("lmqh").find(wanted[0]) == std::string::npos)
        return fail("unknown level " + tavrik::QuoteName(*value) + ": use L, M, Q or H");
      o.Level = static_cast<char>(std::toupper(static_cast<unsigned char>(wanted[0])));
    } else if (name == "--quiet-zone" || name == "--scale") {
      const bool quiet = name == "--quiet-zone";
      const int32_t min = quiet ? kMinQuietZone : kMinScale;
      const int32_t max = quiet ? kMaxQuietZone : kMaxScale;
      const auto n = ParseRange(*value, min, max);
      if (!n)
        return fail(name + " takes a whole number from " + std::to_string(min) + " to " +
                    std::to_string(max) + ", not " + tavrik::QuoteName(*value));
      (quiet ? o.QuietZone : o.Scale) = *n;
    }
  }

  if (o.Help || o.Version) return result;
  if (positional.size() > 1)
    return fail("more than one text given (" + std::to_string(positional.size()) +
                " arguments); quote a text that holds spaces");
  if (positional.size() == 1 && positional[0] != "-") o.Text = positional[0];

  // The picture format: --format, else the output name's extension; PNG on
  // standard output, the terminal drawing without -o.
  if (format) {
    o.Format = *format;
  } else if (o.OutputFile == "-") {
    o.Format = TOutputFormat::Png;
  } else if (!o.OutputFile.empty()) {
    const auto byName = FormatForFile(o.OutputFile);
    if (!byName)
      return fail("cannot tell the picture format of " + tavrik::QuoteName(o.OutputFile) +
                  ": name it .png, .svg or .txt, or give --format");
    o.Format = *byName;
  }
  // The clipboard takes a PNG; without -o, --format png says no more than
  // that, and another format has no file to go to.
  if (o.Clipboard && o.OutputFile.empty() && format) {
    if (*format != TOutputFormat::Png)
      return fail("--clipboard takes a PNG picture; --format " + tavrik::QuoteName(formatName) +
                  " needs -o FILE for its own picture");
    format.reset();
  }
  // --format png or svg without -o: the picture goes to standard output.
  if (o.OutputFile.empty() && format && *format != TOutputFormat::Terminal) o.OutputFile = "-";
  if (o.OutputFile == "-" && o.Clipboard)
    return fail("--clipboard and -o " + tavrik::QuoteName(outputName) +
                " (standard output) do not go together; write the picture to a file");

  if (o.BatchFile) {
    if (!positional.empty()) return fail("--batch reads the texts from its file; give no TEXT");
    if (o.Clipboard) return fail("--batch and --clipboard do not go together");
    if (o.OutputFile.empty() || o.OutputFile == "-")
      return fail("--batch needs -o with {n} in the name, e.g. -o 'out/{n}.png'");
    if (const std::string bad = BadWidth(o.OutputFile); !bad.empty())
      return fail("the output name " + tavrik::QuoteName(o.OutputFile) + " has " +
                  tavrik::QuoteName(bad) + ": the width W of {n:W} is one digit, 1 to 9");
    if (!HasLineNumber(o.OutputFile))
      return fail("the output name " + tavrik::QuoteName(o.OutputFile) +
                  " has no {n}: every line would write the same file");
  }
  return result;
}

std::string BatchFileName(const std::string& Template, int64_t Line) {
  std::string out;
  size_t from = 0;
  const std::string number = std::to_string(Line);
  while (const auto found = FindNumber(Template, from)) {
    const auto [at, length] = *found;
    out.append(Template, from, at - from);
    if (length == 5) {
      const size_t width = static_cast<size_t>(Template[at + 3] - '0');
      if (number.size() < width) out.append(width - number.size(), '0');
    }
    out += number;
    from = at + length;
  }
  out.append(Template, from, std::string::npos);
  return out;
}

bool HasLineNumber(const std::string& Template) { return FindNumber(Template, 0).has_value(); }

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

std::string EncodingNames() {
  std::string names;
  for (int32_t e = 0; e < velmar::kEncodingCount; ++e) {
    if (e > 0) names += e + 1 < velmar::kEncodingCount ? ", " : " or ";
    names += velmar::EncodingName(static_cast<velmar::TQRCodeEncoding>(e));
  }
  return names;
}

const char* HelpText() {
  return R"(Usage: tavrik-encode [OPTION]... [TEXT]
       tavrik-encode --batch FILE -o 'DIR/{n}.png' [OPTION]...
Encode TEXT as one QR Code symbol and write its picture to a file or standard
output, put it on the clipboard, or draw it on the terminal. With no TEXT, or
when TEXT is -, the text is read from standard input (UTF-8; one trailing
newline, "\n" or "\r\n", and a leading byte order mark are dropped). Put --
before a TEXT that starts with '-'.

  -o, --output FILE    write the picture to FILE (- for standard output), as
                       PNG, SVG or the terminal drawing by the name's
                       extension (.png, .svg or .txt, any case) or --format
      --format FORMAT  png, svg or txt, whatever the name says; without -o a
                       png or svg picture goes to standard output
      --batch FILE     encode every line of FILE (- for standard input), LF
                       or CRLF, into its own file: -o must hold {n}, the line
                       number from 1, or {n:W}, the number zero-padded to W
                       digits (1 to 9); an empty line is an empty text; a
                       line over 32768 bytes, or a full disk, stops it
      --clipboard      put the picture on the system clipboard, as the Tavrik
                       window does, and return as soon as it is offered; it
                       stays pasteable until another program takes the
                       clipboard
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
      --foreground COLOUR, --background COLOUR
                       colours of the dark and the light modules in PNG, SVG
                       and on the clipboard: #RRGGBB or #RRGGBBAA (the # may
                       be left out); #ffffff00 is a transparent background
                       (default #000000 on #ffffff)
      --dpi N          resolution stored in a PNG, 1 to 100000 (default none)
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
40) at the level, and then nothing is written, or, with --batch, when any
line failed (each is reported with its line number; the others are written)
or the batch stopped early;
2 on a usage error, a file or standard output that cannot be written or read,
or no clipboard to reach. See tavrik-encode(1).
)";
}

}  // namespace tavrik_cli
