#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "NumberedName.h"
#include "OptionTable.h"
#include "QuoteName.h"
#include "SymbolFamily.h"

namespace tavrik_cli {

using namespace tavrik_files;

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
std::optional<tavrik::TPictureFormat> FormatNamed(const std::string& Name) {
  const auto format = tavrik::PictureFormatNamed(Lower(Name));
  if (!format || !tavrik::IsFileFormat(*format)) return std::nullopt;
  return format;
}

std::optional<tavrik::TPictureFormat> FormatForFile(const std::string& File) {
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

// The families that have structured append, "QR Code" (or "A and B").
std::string StructuredAppendTitles() {
  std::string titles;
  for (int32_t f = 0; f < velmar::FamilyCount(); ++f) {
    const velmar::TFamilyDescription& family =
        *velmar::DescriptionOf(static_cast<velmar::TSymbolFamily>(f));
    if (family.HasStructuredAppend)
      titles += (titles.empty() ? "" : " and ") + std::string(family.Title);
  }
  return titles;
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
    return "--parts does not apply to " + title + ": structured append is " +
           StructuredAppendTitles() + "'s alone";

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

// One option of the command line: its row, its name as given, and its
// value checked by the row's kind.
struct TArgument {
  const TOptionRow* Row = nullptr;
  std::string Name;
  std::optional<std::string> Value;
  int32_t Number = 0;  // of a Number row
  std::string Choice;  // of a Choice row, as the row writes it
};

// What the command line said besides the options' own settings.
struct TCommandLine {
  std::vector<std::string> Positional;
  std::optional<tavrik::TPictureFormat> Format;
  std::string FormatName;  // as given
  std::string OutputName;  // as given
  TGiven Given;
};

// Splits "--name=value" and "-oFILE" into A's name and value.
void SplitArgument(const std::string& Arg, TArgument& A) {
  A.Name = Arg;
  if (Arg.rfind("--", 0) == 0) {
    const size_t eq = Arg.find('=');
    if (eq != std::string::npos) {
      A.Name = Arg.substr(0, eq);
      A.Value = Arg.substr(eq + 1);
    }
  } else if (Arg.size() > 2) {
    const TOptionRow* shortRow = FindOption(Arg.substr(0, 2));
    if (shortRow != nullptr && shortRow->Kind != TValueKind::Flag) {
      A.Name = Arg.substr(0, 2);
      A.Value = Arg.substr(2);
    }
  }
}

// The value checked by its row's kind: a number in range, one of the
// choices. An error message, or empty.
std::string CheckValue(TArgument& A) {
  const TOptionRow& row = *A.Row;
  if (row.Kind == TValueKind::Number) {
    const auto n = ParseRange(*A.Value, row.Min, row.Max);
    if (!n)
      return A.Name + " takes a whole number from " + std::to_string(row.Min) + " to " +
             std::to_string(row.Max) + ", not " + tavrik::QuoteName(*A.Value);
    A.Number = *n;
  } else if (row.Kind == TValueKind::Choice) {
    A.Choice = FindChoice(row, *A.Value);
    if (A.Choice.empty())
      return std::string("unknown ") + row.ValueWhat + " " + tavrik::QuoteName(*A.Value) +
             ": use " + Alternatives(ValuesOf(row));
  }
  return "";
}

// The parse step for the option at Args[At]: its row and value, taking
// the next argument as the value where the option needs one.
std::string ReadOption(const std::vector<std::string>& Args, size_t& At, TArgument& A) {
  const std::string& arg = Args[At];
  SplitArgument(arg, A);
  A.Row = FindOption(A.Name);
  if (A.Row == nullptr) return "unknown option " + tavrik::QuoteName(arg);
  if (A.Row->Kind == TValueKind::Flag && A.Value) return "option '" + A.Name + "' takes no value";
  if (A.Row->Kind != TValueKind::Flag && A.Row->Kind != TValueKind::Maybe && !A.Value) {
    if (At + 1 >= Args.size()) return "option '" + A.Name + "' needs a value";
    A.Value = Args[++At];
  }
  return CheckValue(A);
}

// The apply step for --gs1 and the options that go with it.
void ApplyGS1Option(const TArgument& A, TOptions& o) {
  if (A.Row->Id == TOptionId::GS1) o.Request.GS1 = true;
  if (A.Row->Id == TOptionId::GS1DigitalLink) o.GS1DigitalLink = A.Value.value_or("");
  if (A.Row->Id == TOptionId::GS1NoAssociations) o.GS1Options |= velmar::kGS1NoAssociations;
}

// The apply step for the options that shape the symbol.
std::string ApplySymbolOption(const TArgument& A, TGiven& Given, TOptions& o) {
  const std::string value = A.Value.value_or("");
  switch (A.Row->Id) {
    case TOptionId::Encoding:
      velmar::EncodingFromName(A.Choice, o.Encoding);
      Given.Encoding = true;
      break;
    case TOptionId::Level:
      o.Level = LevelNamed(A.Choice[0]);
      Given.Level = true;
      break;
    case TOptionId::QuietZone:
      o.QuietZone = A.Number;
      Given.QuietZone = true;
      break;
    case TOptionId::Symbol:
      velmar::SymbolFamilyFromName(A.Choice, o.Request.Family);
      Given.Family = true;
      break;
    case TOptionId::SymbolVersion:
      Given.Size = ParseSize(value);
      if (!Given.Size)
        return "--symversion takes a version 1 to 40, a Micro QR size M1 to M4, an rMQR size "
               "R7x43 to R17x139 or an rMQR height R7 to R17, not " +
               tavrik::QuoteName(value);
      Given.SizeName = value;
      break;
    case TOptionId::Mask:
      o.Request.MaskPattern = A.Number;
      Given.Mask = value;
      break;
    case TOptionId::Parts:
      if (Lower(value) == "auto") {
        o.Parts = 0;
      } else if (const auto n = ParseRange(value, kFewestParts, kMostParts)) {
        o.Parts = *n;
      } else {
        return "--parts takes a whole number from " + std::to_string(kFewestParts) + " to " +
               std::to_string(kMostParts) + " or auto, not " + tavrik::QuoteName(value);
      }
      break;
    case TOptionId::Boost:
      o.Request.Boost = true;
      break;
    case TOptionId::ECI:
      o.Request.ECI = true;
      break;
    case TOptionId::GS1:
    case TOptionId::GS1DigitalLink:
    case TOptionId::GS1NoAssociations:
      ApplyGS1Option(A, o);
      break;
    default:  // the program's and the picture's options: ApplyOption's
      break;
  }
  return "";
}

// The apply step: the option's setting in o, or an error message.
std::string ApplyOption(const TArgument& A, TCommandLine& Line, TOptions& o) {
  switch (A.Row->Id) {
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
      if (A.Value->empty()) return "option '" + A.Name + "' needs a file name";
      Line.OutputName = *A.Value;
      o.OutputFile = IsStandardOutputName(*A.Value) ? "-" : *A.Value;
      break;
    case TOptionId::Format:
      Line.FormatName = *A.Value;
      Line.Format = FormatNamed(A.Choice);
      break;
    case TOptionId::Foreground:
    case TOptionId::Background: {
      const auto colour = ParseColour(*A.Value);
      if (!colour)
        return A.Name + " takes a colour #RRGGBB or #RRGGBBAA, not " + tavrik::QuoteName(*A.Value);
      (A.Row->Id == TOptionId::Foreground ? o.Foreground : o.Background) = *colour;
      break;
    }
    case TOptionId::Dpi:
      o.Dpi = A.Number;
      break;
    case TOptionId::Batch:
      if (A.Value->empty()) return "option '--batch' needs a file name (or - for standard input)";
      o.BatchFile = *A.Value;
      break;
    case TOptionId::Scale:
      o.Scale = A.Number;
      break;
    case TOptionId::Encoding:
    case TOptionId::Level:
    case TOptionId::QuietZone:
    case TOptionId::Symbol:
    case TOptionId::SymbolVersion:
    case TOptionId::Mask:
    case TOptionId::Parts:
    case TOptionId::Boost:
    case TOptionId::ECI:
    case TOptionId::GS1:
    case TOptionId::GS1DigitalLink:
    case TOptionId::GS1NoAssociations:
      return ApplySymbolOption(A, Line.Given, o);
  }
  return "";
}

// Parses and applies every argument in order; the first error stops it.
std::string ReadArguments(const std::vector<std::string>& Args, TCommandLine& Line, TOptions& o) {
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& arg = Args[i];
    if (arg == "--") {
      Line.Positional.insert(Line.Positional.end(), Args.begin() + static_cast<ptrdiff_t>(i) + 1,
                             Args.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {  // includes "-", standard input
      Line.Positional.push_back(arg);
      continue;
    }
    TArgument argument;
    if (std::string error = ReadOption(Args, i, argument); !error.empty()) return error;
    if (std::string error = ApplyOption(argument, Line, o); !error.empty()) return error;
  }
  return "";
}

// The picture format: --format, else the output name's extension; PNG on
// standard output, the terminal drawing without -o.
std::string ChooseFormat(const std::optional<tavrik::TPictureFormat>& Format, TOptions& o) {
  if (Format) {
    o.Format = *Format;
  } else if (o.OutputFile == "-") {
    o.Format = tavrik::TPictureFormat::Png;
  } else if (!o.OutputFile.empty()) {
    const auto byName = FormatForFile(o.OutputFile);
    if (!byName)
      return "cannot tell the picture format of " + tavrik::QuoteName(o.OutputFile) +
             ": name it .png, .svg or .txt, or give --format";
    o.Format = *byName;
  }
  return "";
}

// The format, then where a picture without -o goes.
std::string SettleFormat(TCommandLine& Line, TOptions& o) {
  std::optional<tavrik::TPictureFormat>& format = Line.Format;
  if (std::string error = ChooseFormat(format, o); !error.empty()) return error;
  // The clipboard takes a PNG; without -o, --format png says no more than
  // that, and another format has no file to go to.
  if (o.Clipboard && o.OutputFile.empty() && format) {
    if (*format != tavrik::TPictureFormat::Png)
      return "--clipboard takes a PNG picture; --format " + tavrik::QuoteName(Line.FormatName) +
             " needs -o FILE for its own picture";
    format.reset();
  }
  // --format png or svg without -o: the picture goes to standard output.
  // (A string, not the literal: GCC 12 warns falsely of -Wrestrict here.)
  if (o.OutputFile.empty() && format && *format != tavrik::TPictureFormat::Terminal)
    o.OutputFile = std::string("-");
  if (o.OutputFile == "-" && o.Clipboard)
    return "--clipboard and -o " + tavrik::QuoteName(Line.OutputName) +
           " (standard output) do not go together; write the picture to a file";
  return "";
}

// A numbered output name that can number: a {n} with a one-digit width.
// Each is what one of them writes ("symbol", "line").
std::string CheckNumberedOutput(const std::string& Name, const char* Each) {
  if (const std::string bad = BadNumberWidth(Name); !bad.empty())
    return "the output name " + tavrik::QuoteName(Name) + " has " + tavrik::QuoteName(bad) +
           ": the width W of {n:W} is one digit, 1 to 9";
  if (!HasNumber(Name))
    return "the output name " + tavrik::QuoteName(Name) + " has no {n}: every " + Each +
           " would write the same file";
  return "";
}

std::string CheckParts(const TOptions& o) {
  if (o.Parts == 1) return "";
  if (o.BatchFile) return "--parts and --batch do not go together";
  if (o.Clipboard) return "--parts writes files; it does not go with --clipboard";
  if (o.OutputFile.empty() || o.OutputFile == "-")
    return "--parts writes one file per symbol: give -o with {n} in the name, e.g. -o "
           "'part-{n}.png'";
  if (std::string error = CheckNumberedOutput(o.OutputFile, "symbol"); !error.empty()) return error;
  if (o.Request.GS1)
    return "--parts and --gs1 do not go together: a GS1 string opens with FNC1 once";
  return "";
}

std::string CheckECIAndGS1(const TOptions& o, const TGiven& Given) {
  if (o.Request.ECI) {
    if (o.Request.GS1)
      return "--eci and --gs1 do not go together: a GS1 element string carries no ECI";
    // auto carries the designator of the character set it chooses (none
    // when it chooses digits or capitals).
    if (velmar::ECIDesignator(o.Encoding) == 0 && o.Encoding != velmar::qrAuto)
      return "--eci and --encoding " + std::string(velmar::EncodingName(o.Encoding)) +
             " do not go together: its characters read the same in every character set, so no "
             "ECI designator names one";
  }
  if (!o.Request.GS1 && (o.GS1DigitalLink || o.GS1Options != 0))
    return std::string(o.GS1DigitalLink ? "--gs1-digital-link" : "--gs1-no-associations") +
           " needs --gs1";
  if (o.Request.GS1 && Given.Encoding)
    return "--gs1 chooses the segments itself; leave out --encoding";
  return "";
}

std::string CheckBatch(const TOptions& o, const TCommandLine& Line) {
  if (!o.BatchFile) return "";
  if (!Line.Positional.empty()) return "--batch reads the texts from its file; give no TEXT";
  if (o.Clipboard) return "--batch and --clipboard do not go together";
  if (o.OutputFile.empty() || o.OutputFile == "-")
    return "--batch needs -o with {n} in the name, e.g. -o 'out/{n}.png'";
  return CheckNumberedOutput(o.OutputFile, "line");
}

// The check step: the text, the format, the symbol (the Probe last, where
// the library is asked), then how the options go together. The first error
// found, in this order, or empty.
std::string CheckOptions(TCommandLine& Line, TOptions& o, TSymbolProbe Probe) {
  if (Line.Positional.size() > 1)
    return "more than one text given (" + std::to_string(Line.Positional.size()) +
           " arguments); quote a text that holds spaces";
  if (Line.Positional.size() == 1 && Line.Positional[0] != "-") o.Text = Line.Positional[0];
  std::string error = SettleFormat(Line, o);
  if (error.empty()) error = SettleSymbol(o, Line.Given);
  if (error.empty() && Probe != nullptr) error = Probe(o);
  if (error.empty()) error = CheckParts(o);
  if (error.empty()) error = CheckECIAndGS1(o, Line.Given);
  if (error.empty()) error = CheckBatch(o, Line);
  return error;
}

}  // namespace

TParseResult ParseOptions(const std::vector<std::string>& Args, TSymbolProbe Probe) {
  TParseResult result;
  TOptions& o = result.Options;
  TCommandLine line;
  result.Error = ReadArguments(Args, line, o);
  if (result.Error.empty() && !o.Help && !o.Version) result.Error = CheckOptions(line, o, Probe);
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
