#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "NumberedName.h"
#include "OptionTable.h"
#include "QuoteName.h"
#include "SymbolFamily.h"

namespace tavrik_cli {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

velmar::TErrorCorrectionLevel LevelNamed(char Name) {
  switch (Name) {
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

// A whole decimal number in [Min, Max]; no sign, no spaces, no suffix.
std::optional<int32_t> ParseRange(const std::string& Text, int32_t Min, int32_t Max) {
  if (Text.empty() || Text.size() > 9) return std::nullopt;
  for (char ch : Text)
    if (ch < '0' || ch > '9') return std::nullopt;
  const long value = std::strtol(Text.c_str(), nullptr, 10);
  if (value < Min || value > Max) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The format --format names (the values of its row), in any case: also a
// file name's extension.
std::optional<TOutputFormat> FormatNamed(const std::string& Name) {
  const std::string name = Lower(Name);
  if (name == "png") return TOutputFormat::Png;
  if (name == "svg") return TOutputFormat::Svg;
  if (name == "txt") return TOutputFormat::Terminal;
  return std::nullopt;
}

std::optional<TOutputFormat> FormatForFile(const std::string& File) {
  const size_t slash = File.find_last_of('/');
  const size_t dot = File.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return FormatNamed(File.substr(dot + 1));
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

// Names of standard output that the program writes to as to -o -: through
// them it could only reach a pipe or the terminal as a file.
bool IsStandardOutputName(const std::string& Name) {
  return Name == "/dev/stdout" || Name == "/dev/fd/1" || Name == "/proc/self/fd/1";
}

// A size --symversion names: a size of a family, or an rMQR height alone
// (Version 0).
struct TSize {
  velmar::TSymbolFamily Family = velmar::sfQR;
  int32_t Version = 0;
  int32_t Height = 0;
};

std::optional<TSize> ParseSize(const std::string& Name) {
  TSize size;
  if (velmar::SymbolSizeFromName(Name, size.Family, size.Version)) return size;
  for (const TSizeHeight& height : SizeHeights())
    if (Lower(Name) == Lower(height.Name)) return TSize{height.Family, 0, height.Height};
  return std::nullopt;
}

// What the command line said itself, where a default depends on the
// family, or a message names what was given.
struct TGiven {
  bool Family = false;
  bool Level = false;
  bool QuietZone = false;
  bool Encoding = false;
  std::optional<TSize> Size;
  std::string SizeName;  // as given
  std::string Mask;      // as given; empty for none
};

// "QR Code", "Micro QR", "rMQR".
std::string FamilyTitle(velmar::TSymbolFamily Family) {
  return velmar::DescriptionOf(Family)->Title;
}

// "a QR Code version", "a Micro QR size", "an rMQR size" or height.
std::string SizeKind(const TSize& Size) {
  const velmar::TFamilyDescription& family = *velmar::DescriptionOf(Size.Family);
  return Size.Version > 0 ? family.SizeKind : family.HeightKind;
}

// The levels of a size (of any size of the family for Version 0), "L or M".
std::string LevelsOf(velmar::TSymbolFamily Family, int32_t Version) {
  std::vector<std::string> names;
  for (char name : std::string("LMQH"))
    if (velmar::SymbolHasLevel(Family, Version, LevelNamed(name))) names.emplace_back(1, name);
  return Alternatives(names);
}

// Settles the family and the size, and the level and quiet zone the family
// gives by default; checks that the family has what the other options ask
// for. An error message, or empty.
std::string SettleSymbol(TOptions& o, const TGiven& Given) {
  velmar::TSymbolRequest& request = o.Request;
  if (Given.Size) {
    if (Given.Family && Given.Size->Family != request.Family)
      return "--symversion " + tavrik::QuoteName(Given.SizeName) + " is " + SizeKind(*Given.Size) +
             ", and --symbol asks for " + FamilyTitle(request.Family);
    request.Family = Given.Size->Family;
    request.Version = Given.Size->Version;
    request.Height = Given.Size->Height;
  }
  const velmar::TSymbolFamily family = request.Family;
  const std::string title = FamilyTitle(family);
  // A fixed size answers for its own levels, a free one for the family's.
  const int32_t version = request.Version;
  const std::string sized = version > 0 ? velmar::SymbolSizeName(family, version) : title;

  if (Given.Level) {
    // M1 detects errors and corrects none: it has no level to choose.
    if (version > 0 && velmar::DescriptionOf(family)->DetectsOnly(version))
      return sized + " has error detection only and takes no --level";
    if (!velmar::SymbolHasLevel(family, version, o.Level))
      return sized + " has no level " + std::string(1, o.Level.Name()) + ": use " +
             LevelsOf(family, version);
  } else {
    // L where the size has it, otherwise the lowest it has.
    for (char name : std::string("LMQH")) {
      o.Level = LevelNamed(name);
      if (velmar::SymbolHasLevel(family, version, o.Level)) break;
    }
  }
  if (!Given.QuietZone) o.QuietZone = velmar::SymbolQuietZone(family);

  const int32_t masks = velmar::SymbolMaskCount(family);
  if (!Given.Mask.empty() && masks == 1)
    return "--mask does not apply to " + title + ": it has one data mask";
  if (request.MaskPattern >= masks)
    return "--mask takes 0 to " + std::to_string(masks - 1) + " for " + title + ", not " +
           tavrik::QuoteName(Given.Mask);
  if (request.ECI && !velmar::SymbolHasECI(family))
    return "--eci does not apply to " + title + ": it carries no ECI designator";
  if (request.GS1 && !velmar::SymbolHasGS1(family))
    return "--gs1 does not apply to " + title + ": it carries no FNC1";
  if (o.Parts != 1 && !velmar::SymbolHasStructuredAppend(family))
    return "--parts does not apply to " + title + ": structured append is QR Code's alone";

  // A fixed size may lack the mode an encoding always uses (M1 holds
  // digits only): the empty text in that encoding shows it, the library
  // being the one that knows.
  if (version > 0 && !request.GS1 && o.Encoding != velmar::qrAuto &&
      o.Encoding != velmar::qrOptimal) {
    velmar::TEncoder encoder;
    velmar::TQRCode probe;
    encoder.BuildSymbol(u"", o.Encoding, o.Level, request, probe);
    if (probe.Matrix() == nullptr && probe.Facts().PayloadCapacity == 0)
      return sized + " cannot hold " + velmar::PayloadUnit(probe.Facts()) + " (--encoding " +
             velmar::EncodingName(o.Encoding) + "): choose a larger size or another encoding";
  }
  return "";
}

// Structured append joins 2 to 16 symbols (ISO/IEC 18004, 8.1).
constexpr int32_t kFewestParts = 2;
constexpr int32_t kMostParts = 16;

// The value of a Choice row as the row writes it, matched in any case;
// empty for none.
std::string FindChoice(const TOptionRow& Row, const std::string& Value) {
  for (const std::string& v : ValuesOf(Row))
    if (Lower(v) == Lower(Value)) return v;
  return "";
}

}  // namespace

TParseResult ParseOptions(const std::vector<std::string>& Args) {
  TParseResult result;
  TOptions& o = result.Options;
  std::vector<std::string> positional;
  std::optional<TOutputFormat> format;
  std::string formatName;  // as given
  std::string outputName;  // as given
  TGiven given;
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
    } else if (arg.size() > 2) {
      const TOptionRow* shortRow = FindOption(arg.substr(0, 2));
      if (shortRow != nullptr && shortRow->Kind != TValueKind::Flag) {
        name = arg.substr(0, 2);
        value = arg.substr(2);
      }
    }

    const TOptionRow* row = FindOption(name);
    if (row == nullptr) return fail("unknown option " + tavrik::QuoteName(arg));
    if (row->Kind == TValueKind::Flag && value) return fail("option '" + name + "' takes no value");
    if (row->Kind != TValueKind::Flag && !value) {
      if (i + 1 >= Args.size()) return fail("option '" + name + "' needs a value");
      value = Args[++i];
    }

    // The value checked by its kind: a number in range, one of the choices.
    int32_t number = 0;
    std::string choice;
    if (row->Kind == TValueKind::Number) {
      const auto n = ParseRange(*value, row->Min, row->Max);
      if (!n)
        return fail(name + " takes a whole number from " + std::to_string(row->Min) + " to " +
                    std::to_string(row->Max) + ", not " + tavrik::QuoteName(*value));
      number = *n;
    } else if (row->Kind == TValueKind::Choice) {
      choice = FindChoice(*row, *value);
      if (choice.empty())
        return fail(std::string("unknown ") + row->ValueWhat + " " + tavrik::QuoteName(*value) +
                    ": use " + Alternatives(ValuesOf(*row)));
    }

    switch (row->Id) {
      case TOptionId::Help:
        o.Help = true;
        break;
      case TOptionId::Version:
        o.Version = true;
        break;
      case TOptionId::Clipboard:
        o.Clipboard = true;
        break;
      case TOptionId::Invert:
        o.Invert = true;
        break;
      case TOptionId::Output:
        if (value->empty()) return fail("option '" + name + "' needs a file name");
        outputName = *value;
        o.OutputFile = IsStandardOutputName(*value) ? "-" : *value;
        break;
      case TOptionId::Format:
        formatName = *value;
        format = FormatNamed(choice);
        break;
      case TOptionId::Foreground:
      case TOptionId::Background: {
        const auto colour = ParseColour(*value);
        if (!colour)
          return fail(name + " takes a colour #RRGGBB or #RRGGBBAA, not " +
                      tavrik::QuoteName(*value));
        (row->Id == TOptionId::Foreground ? o.Foreground : o.Background) = *colour;
        break;
      }
      case TOptionId::Dpi:
        o.Dpi = number;
        break;
      case TOptionId::Batch:
        if (value->empty())
          return fail("option '--batch' needs a file name (or - for standard input)");
        o.BatchFile = *value;
        break;
      case TOptionId::Encoding:
        velmar::EncodingFromName(choice, o.Encoding);
        given.Encoding = true;
        break;
      case TOptionId::Level:
        o.Level = LevelNamed(choice[0]);
        given.Level = true;
        break;
      case TOptionId::QuietZone:
        o.QuietZone = number;
        given.QuietZone = true;
        break;
      case TOptionId::Symbol:
        velmar::SymbolFamilyFromName(choice, o.Request.Family);
        given.Family = true;
        break;
      case TOptionId::SymbolVersion: {
        const std::optional<TSize> size = ParseSize(*value);
        if (!size)
          return fail(
              "--symversion takes a version 1 to 40, a Micro QR size M1 to M4, an rMQR "
              "size R7x43 to R17x139 or an rMQR height R7 to R17, not " +
              tavrik::QuoteName(*value));
        given.Size = *size;
        given.SizeName = *value;
        break;
      }
      case TOptionId::Mask:
        o.Request.MaskPattern = number;
        given.Mask = *value;
        break;
      case TOptionId::Boost:
        o.Request.Boost = true;
        break;
      case TOptionId::ECI:
        o.Request.ECI = true;
        break;
      case TOptionId::GS1:
        o.Request.GS1 = true;
        break;
      case TOptionId::Parts:
        if (Lower(*value) == "auto") {
          o.Parts = 0;
        } else if (const auto n = ParseRange(*value, kFewestParts, kMostParts)) {
          o.Parts = *n;
        } else {
          return fail("--parts takes a whole number from " + std::to_string(kFewestParts) + " to " +
                      std::to_string(kMostParts) + " or auto, not " + tavrik::QuoteName(*value));
        }
        break;
      case TOptionId::Scale:
        o.Scale = number;
        break;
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

  if (std::string error = SettleSymbol(o, given); !error.empty()) return fail(error);
  if (o.Parts != 1) {
    if (o.BatchFile) return fail("--parts and --batch do not go together");
    if (o.Clipboard) return fail("--parts writes files; it does not go with --clipboard");
    if (o.OutputFile.empty() || o.OutputFile == "-")
      return fail(
          "--parts writes one file per symbol: give -o with {n} in the name, e.g. -o "
          "'part-{n}.png'");
    if (const std::string bad = BadNumberWidth(o.OutputFile); !bad.empty())
      return fail("the output name " + tavrik::QuoteName(o.OutputFile) + " has " +
                  tavrik::QuoteName(bad) + ": the width W of {n:W} is one digit, 1 to 9");
    if (!HasNumber(o.OutputFile))
      return fail("the output name " + tavrik::QuoteName(o.OutputFile) +
                  " has no {n}: every symbol would write the same file");
    if (o.Request.GS1)
      return fail("--parts and --gs1 do not go together: a GS1 string opens with FNC1 once");
  }
  if (o.Request.ECI) {
    if (o.Request.GS1)
      return fail("--eci and --gs1 do not go together: a GS1 element string carries no ECI");
    // auto carries the designator of the character set it chooses (none
    // when it chooses digits or capitals).
    if (velmar::ECIDesignator(o.Encoding) == 0 && o.Encoding != velmar::qrAuto)
      return fail("--eci and --encoding " + std::string(velmar::EncodingName(o.Encoding)) +
                  " do not go together: its characters read the same in every character set, so "
                  "no ECI designator names one");
  }
  if (o.Request.GS1 && given.Encoding)
    return fail("--gs1 chooses the segments itself; leave out --encoding");

  if (o.BatchFile) {
    if (!positional.empty()) return fail("--batch reads the texts from its file; give no TEXT");
    if (o.Clipboard) return fail("--batch and --clipboard do not go together");
    if (o.OutputFile.empty() || o.OutputFile == "-")
      return fail("--batch needs -o with {n} in the name, e.g. -o 'out/{n}.png'");
    if (const std::string bad = BadNumberWidth(o.OutputFile); !bad.empty())
      return fail("the output name " + tavrik::QuoteName(o.OutputFile) + " has " +
                  tavrik::QuoteName(bad) + ": the width W of {n:W} is one digit, 1 to 9");
    if (!HasNumber(o.OutputFile))
      return fail("the output name " + tavrik::QuoteName(o.OutputFile) +
                  " has no {n}: every line would write the same file");
  }
  return result;
}

std::string HelpText() {
  return R"(Usage: tavrik-encode [OPTION]... [TEXT]
       tavrik-encode --batch FILE -o 'DIR/{n}.png' [OPTION]...
Encode TEXT as one QR Code symbol (or Micro QR, rMQR, or a sequence: --symbol,
--parts) and write its picture to a file or standard output, put it on the
clipboard, or draw it on the terminal. With no TEXT, or when TEXT is -, the
text is read from standard input (UTF-8; one trailing newline, "\n" or
"\r\n", and a leading byte order mark are dropped). Put -- before a TEXT that
starts with '-'.

)" + OptionsHelp() +
         R"(
Without -o or --clipboard the symbol is drawn on standard output with the
half blocks ' ', '▀', '▄' and '█', two rows of modules per line, quiet zone
included. Light modules are the blocks, so that a phone reads the symbol on
a terminal with light text on a dark background; use --invert otherwise.

The defaults give exactly the picture of the Tavrik window: Shift-JIS, level
L, a quiet zone of 4 modules, 4 pixels per module, black on white.

Exit status: 0 on success; 1 when the text is too long for the symbols the
options allow (version 40 at the level by default), and then nothing is
written, or, with --batch, when any line failed (each is reported with its
line number; the others are written) or the batch stopped early;
2 on a usage error, a GS1 string refused, a file or standard output that
cannot be written or read, or no clipboard to reach. See tavrik-encode(1).
)";
}

}  // namespace tavrik_cli
