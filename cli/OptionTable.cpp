/*
 * Holds the table of command line options and derives from it what the rest of the program needs:
 * lookup by name, lists of accepted values, the options part of --help and the bash completion
 * script. A row points to functions for its values and summaries, so the lists are built on
 * demand, several of them from the library's own families and encodings. The parser finds a row,
 * then checks the value by the row's kind, range or values. Help and completion walk the same rows
 * in table order. The table is constant and each function builds its result afresh, so the calls
 * need no particular order.
 */
#include "OptionTable.h"

#include <algorithm>
#include <iterator>

#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace tavrik_cli {

namespace {

// Serves both --output, as the extensions completion offers, and --format, as the accepted
// choices. A name added here must also be one that FormatNamed in the parser turns into a file
// format; otherwise --format would pass the value check and leave the format unset.
std::vector<std::string> PictureFormats() { return {"png", "svg", "txt"}; }

// Walks the encodings by number, which relies on the enumerators running from 0 to kEncodingCount
// - 1 without a gap.
std::vector<std::string> EncodingValues() {
  std::vector<std::string> names;
  for (int32_t e = 0; e < velmar::kEncodingCount; ++e)
    names.emplace_back(velmar::EncodingName(static_cast<velmar::TQRCodeEncoding>(e)));
  return names;
}

// Turns a name from EncodingValues back into its enumerator to ask the library for the line; a
// name the library does not know gives an empty summary.
std::string EncodingSummary(const std::string& Name) {
  velmar::TQRCodeEncoding encoding{};
  return velmar::EncodingFromName(Name, encoding) ? velmar::EncodingSummary(encoding) : "";
}

// Each value is a single letter because the parser passes just the first character of the choice
// to LevelNamed, which takes a letter it does not know as L.
std::vector<std::string> LevelValues() { return {"L", "M", "Q", "H"}; }

// Both ends are included, so 2 to 16 gives 15 strings; From above To gives none.
std::vector<std::string> Numbers(int32_t From, int32_t To) {
  std::vector<std::string> numbers;
  for (int32_t n = From; n <= To; ++n) numbers.push_back(std::to_string(n));
  return numbers;
}

// Offered by completion only: the row's kind is Other, so the parser checks the value itself
// against kFewestParts and kMostParts. The 2 and 16 here have to stay equal to those.
std::vector<std::string> PartsValues() {
  std::vector<std::string> values{"auto"};
  for (const std::string& n : Numbers(2, 16)) values.push_back(n);
  return values;
}

// For completion. The parser checks against the row's Min and Max, and SettleSymbol then applies
// the smaller limit of a family with fewer masks.
std::vector<std::string> MaskValues() { return Numbers(0, 7); }

// The parser hands the chosen name back to SymbolFamilyFromName, so the names must be the
// library's own.
std::vector<std::string> FamilyValues() {
  std::vector<std::string> names;
  for (int32_t f = 0; f < velmar::FamilyCount(); ++f)
    names.emplace_back(velmar::SymbolFamilyName(static_cast<velmar::TSymbolFamily>(f)));
  return names;
}

// Every size of every family, and every height that may be fixed alone, as
// --symversion takes them.
std::vector<std::string> SizeValues() {
  std::vector<std::string> sizes;
  for (int32_t f = 0; f < velmar::FamilyCount(); ++f) {
    const velmar::TFamilyDescription& family =
        *velmar::DescriptionOf(static_cast<velmar::TSymbolFamily>(f));
    // Sizes count from 1; the parser uses version 0 for a height given alone.
    for (int32_t v = 1; v <= family.SizeCount; ++v) sizes.push_back(family.SizeName(v));
  }
  for (const TSizeHeight& height : SizeHeights()) sizes.push_back(height.Name);
  return sizes;
}

// In the order --help lists them. @MIN@ and @MAX@ stand for a Number's
// range.
constexpr TOptionRow kRows[] = {
    {TOptionId::Output, "--output", 'o', TValueKind::File, "FILE", 0, 0, nullptr, PictureFormats,
     nullptr,
     "write the picture to FILE (- for standard output), as PNG, SVG or the terminal drawing by "
     "the name's extension (.png, .svg or .txt, any case) or --format"},
    {TOptionId::Format, "--format", 0, TValueKind::Choice, "FORMAT", 0, 0, "format", PictureFormats,
     nullptr,
     "png, svg or txt, whatever the name says; without -o a png or svg picture goes to standard "
     "output"},
    {TOptionId::Batch, "--batch", 0, TValueKind::File, "FILE", 0, 0, nullptr, nullptr, nullptr,
     "encode every line of FILE (- for standard input), LF or CRLF, into its own file: -o must "
     "hold {n}, the line number from 1, or {n:W}, the number zero-padded to W digits (1 to 9); an "
     "empty line is an empty text; a line over 32768 bytes, or a full disk, stops it"},
    {TOptionId::Parts, "--parts", 0, TValueKind::Other, "N|auto", 0, 0, nullptr, PartsValues,
     nullptr,
     "split the text over N QR Code symbols, 2 to 16, that a reader joins back into the whole "
     "(structured append), or over the fewest that hold it (auto), each of one version and level; "
     "-o must hold {n}, the symbol's place from 1, as for --batch"},
    {TOptionId::Clipboard, "--clipboard", 0, TValueKind::Flag, nullptr, 0, 0, nullptr, nullptr,
     nullptr,
     "put the picture on the system clipboard, as the Tavrik window does, and return as soon as "
     "it is offered; it stays pasteable until another program takes the clipboard"},
    {TOptionId::Encoding, "--encoding", 0, TValueKind::Choice, "NAME", 0, 0, "encoding",
     EncodingValues, EncodingSummary,
     "how the text becomes data (default shift-jis, the window's); characters the encoding "
     "cannot carry are left out or become '?', with a warning:"},
    {TOptionId::Level, "--level", 0, TValueKind::Choice, "L|M|Q|H", 0, 0, "level", LevelValues,
     nullptr,
     "error correction level (default L): about 7, 15, 25 or 30 % of the symbol can be restored"},
    {TOptionId::Symbol, "--symbol", 0, TValueKind::Choice, "KIND", 0, 0, "symbol", FamilyValues,
     nullptr,
     "qr (QR Code, the default), micro (Micro QR, M1 to M4, 11 to 17 modules square, for tiny "
     "parts) or rmqr (rectangular Micro QR, R7x43 to R17x139, for narrow labels); Micro QR and "
     "rMQR default to a quiet zone of 2, rMQR to level M, the lowest it has"},
    {TOptionId::SymbolVersion, "--symversion", 0, TValueKind::Other, "SIZE", 0, 0, nullptr,
     SizeValues, nullptr,
     "the symbol's size instead of the smallest that holds the text: a version 1 to 40, a Micro "
     "QR size M1 to M4 or an rMQR size R7x43 to R17x139 (each sets --symbol), or an rMQR height "
     "R7 to R17 (the width is chosen); a text it cannot hold is too long"},
    {TOptionId::Mask, "--mask", 0, TValueKind::Number, "N", 0, 7, nullptr, MaskValues, nullptr,
     "data mask @MIN@ to @MAX@ (Micro QR 0 to 3; rMQR has one) instead of the one that scores "
     "best, to make a published symbol again module for module"},
    {TOptionId::Boost, "--boost", 0, TValueKind::Flag, nullptr, 0, 0, nullptr, nullptr, nullptr,
     "raise the level to the highest that still holds the text in the version chosen"},
    {TOptionId::ECI, "--eci", 0, TValueKind::Flag, nullptr, 0, 0, nullptr, nullptr, nullptr,
     "start the symbol with the ECI designator of the encoding's character set (latin-1 3, "
     "shift-jis and optimal 20, utf-8 26; lossless that of the set it picks), so that a reader "
     "that honours it reads the text as "
     "written; auto gets the designator of the character set it chooses, and none for digits or "
     "capitals; numeric and alphanumeric have none"},
    {TOptionId::GS1, "--gs1", 0, TValueKind::Flag, nullptr, 0, 0, nullptr, nullptr, nullptr,
     "the text is a GS1 element string, (01)09501101530003(17)250101(10)ABC: it is checked as a "
     "GS1 Syntax Dictionary checks it (every component and its linters, the AIs each requires "
     "or excludes) and carried after FNC1 in the shortest split; a GS1 Digital Link URI "
     "(https://...) is checked the same way and carried as plain text"},
    {TOptionId::GS1DigitalLink, "--gs1-digital-link", 0, TValueKind::Maybe, "[=STEM]", 0, 0,
     nullptr, nullptr, nullptr,
     "with --gs1: carry the element string's GS1 Digital Link URI instead, under STEM (default "
     "https://id.gs1.org), as plain text in the shortest split"},
    {TOptionId::GS1NoAssociations, "--gs1-no-associations", 0, TValueKind::Flag, nullptr, 0, 0,
     nullptr, nullptr, nullptr,
     "with --gs1: leave out the AIs each AI requires or excludes, for a string that is one of "
     "several carriers on an item"},
    {TOptionId::QuietZone, "--quiet-zone", 0, TValueKind::Number, "N", 0, 100, nullptr, nullptr,
     nullptr,
     "light margin around the symbol in modules, @MIN@ to @MAX@ (default 4; 2 for Micro QR and "
     "rMQR)"},
    {TOptionId::Scale, "--scale", 0, TValueKind::Number, "N", 1, 64, nullptr, nullptr, nullptr,
     "pixels per module in a PNG and on the clipboard, @MIN@ to @MAX@ (default 4); an SVG is N "
     "pixels per module at 100 % and stays sharp at any size"},
    {TOptionId::Foreground, "--foreground", 0, TValueKind::Other, "COLOUR", 0, 0, nullptr, nullptr,
     nullptr,
     "colour of the dark modules in PNG, SVG and on the clipboard: #RRGGBB or #RRGGBBAA (the # "
     "may be left out), default #000000"},
    {TOptionId::Background, "--background", 0, TValueKind::Other, "COLOUR", 0, 0, nullptr, nullptr,
     nullptr,
     "colour of the light modules and the quiet zone, default #ffffff; #ffffff00 is a transparent "
     "background"},
    {TOptionId::Dpi, "--dpi", 0, TValueKind::Number, "N", 1, 100000, nullptr, nullptr, nullptr,
     "resolution stored in a PNG, @MIN@ to @MAX@ (default none)"},
    {TOptionId::Invert, "--invert", 0, TValueKind::Flag, nullptr, 0, 0, nullptr, nullptr, nullptr,
     "on the terminal, draw dark modules as blocks (for dark text on a light background)"},
    {TOptionId::Help, "--help", 'h', TValueKind::Flag, nullptr, 0, 0, nullptr, nullptr, nullptr,
     "show this help and exit"},
    {TOptionId::Version, "--version", 0, TValueKind::Flag, nullptr, 0, 0, nullptr, nullptr, nullptr,
     "show the version and exit"},
};

// The last column a line of help may fill. Paragraphs start at kHelpColumn, which leaves them 79 -
// 23 = 56 columns.
constexpr size_t kWidth = 79;
constexpr size_t kHelpColumn = 23;

// The search resumes behind the inserted text, so a To that contains From is not replaced again.
// From must not be empty: it would match at every position and the loop would not end.
void ReplaceAll(std::string& Text, const std::string& From, const std::string& To) {
  for (size_t at = Text.find(From); at != std::string::npos; at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
}

// Text's words in lines of at most kWidth columns, the first after First
// (already written, that many columns wide), the others indented by Indent.
std::string Wrap(const std::string& Text, size_t First, size_t Indent) {
  std::string out;
  size_t column = First;
  bool lineEmpty = true;
  for (size_t at = 0; at < Text.size();) {
    // Without another space find gives npos, which the minimum cuts to the end of the text; at
    // then lands past the end and the loop stops.
    const size_t end = std::min(Text.find(' ', at), Text.size());
    const std::string word = Text.substr(at, end - at);
    at = end + 1;
    // Doubled, leading and trailing spaces give empty words; skipping them leaves single spaces
    // between words.
    if (word.empty()) continue;
    // Columns count characters; the texts' only non-ASCII is UTF-8.
    const auto columns = static_cast<size_t>(std::count_if(word.begin(), word.end(), [](char c) {
      // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter
      // takes one column.
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
    // The 1 is the space before the word. At column 70 a word of 8 fits exactly (70 + 1 + 8 = 79)
    // and one of 9 moves down. A word on an empty line is never moved, so one wider than the line
    // overruns it instead of leaving a blank line.
    if (!lineEmpty && column + 1 + columns > kWidth) {
      out += "\n" + std::string(Indent, ' ');
      column = Indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += columns;
    lineEmpty = false;
  }
  return out + "\n";
}

// One single-quoted shell word, 'L M Q H', which compgen -W splits again at the spaces. Nothing is
// escaped, so a word must hold neither a space nor a single quote.
std::string Quoted(const std::vector<std::string>& Words) {
  std::string out;
  for (const std::string& w : Words) out += (out.empty() ? "" : " ") + w;
  return "'" + out + "'";
}

// A case pattern for bash: "-o | --output".
std::string CasePattern(const TOptionRow& Row) {
  std::string pattern;
  if (Row.Short != 0) pattern = std::string("-") + Row.Short + " | ";
  return pattern + Row.Name;
}

}  // namespace

// The span views the static table, so it and pointers to its rows stay valid for the whole run.
std::span<const TOptionRow> OptionRows() { return kRows; }

// Matches the whole name, case included, and the first matching row wins, so names and short
// letters must be unique. A joined "-oFILE" is not found: SplitArgument cuts it to "-o" before
// asking.
const TOptionRow* FindOption(std::string_view Name) {
  for (const TOptionRow& row : kRows) {
    if (Name == row.Name) return &row;
    if (row.Short != 0 && Name.size() == 2 && Name[0] == '-' && Name[1] == row.Short) return &row;
  }
  return nullptr;
}

// Row.Values may be null, so callers come through here instead of calling it directly.
std::vector<std::string> ValuesOf(const TOptionRow& Row) {
  return Row.Values != nullptr ? Row.Values() : std::vector<std::string>{};
}

// The separator goes before each value but the first, and is " or " before the last: four levels
// give "L, M, Q or H", two values "a or b", one stands alone.
std::string Alternatives(const std::vector<std::string>& Values) {
  std::string out;
  for (size_t i = 0; i < Values.size(); ++i)
    out += (i == 0 ? "" : i + 1 < Values.size() ? ", " : " or ") + Values[i];
  return out;
}

std::vector<TSizeHeight> SizeHeights() {
  std::vector<TSizeHeight> all;
  for (int32_t f = 0; f < velmar::FamilyCount(); ++f) {
    const auto id = static_cast<velmar::TSymbolFamily>(f);
    const velmar::TFamilyDescription& family = *velmar::DescriptionOf(id);
    // A null prefix marks a family whose height cannot be fixed alone.
    if (family.HeightPrefix == nullptr) continue;
    std::vector<int32_t> heights;
    // Sizes that differ only in width share a height, which is kept once.
    for (int32_t v = 1; v <= family.SizeCount; ++v)
      if (std::find(heights.begin(), heights.end(), family.Height(v)) == heights.end())
        heights.push_back(family.Height(v));
    // Sorted as numbers, before the names are made: as text "R11" would come before "R7".
    std::sort(heights.begin(), heights.end());
    for (int32_t height : heights)
      all.push_back({id, height, family.HeightPrefix + std::to_string(height)});
  }
  return all;
}

std::string OptionLabel(const TOptionRow& Row) {
  // Four spaces take the place of "-o, ", so that long names line up with or without a short one.
  std::string label = Row.Short != 0 ? std::string("-") + Row.Short + ", " : "    ";
  label += Row.Name;
  if (Row.ValueName != nullptr) {
    // "--gs1-digital-link[=STEM]": a value only after '='.
    if (Row.Kind != TValueKind::Maybe) label += ' ';
    label += Row.ValueName;
  }
  return label;
}

std::string OptionsHelp() {
  std::string out;
  for (const TOptionRow& row : kRows) {
    const std::string label = "  " + OptionLabel(row);
    std::string help = row.Help;
    // Done for every row; a paragraph without the markers comes through unchanged.
    ReplaceAll(help, "@MIN@", std::to_string(row.Min));
    ReplaceAll(help, "@MAX@", std::to_string(row.Max));
    out += label;
    // At least two spaces must part label and paragraph. "      --encoding NAME" is 21 wide and
    // just fits (21 + 2 = 23); "      --symversion SIZE" is 23 wide and gets a line to itself.
    // Either way the paragraph starts at kHelpColumn, as Wrap is told.
    if (label.size() + 2 > kHelpColumn) {
      out += "\n" + std::string(kHelpColumn, ' ');
    } else {
      out += std::string(kHelpColumn - label.size(), ' ');
    }
    out += Wrap(help, kHelpColumn, kHelpColumn);
    if (row.Summary == nullptr) continue;
    // One line per value, its summary hanging beside it.
    for (const std::string& value : ValuesOf(row)) {
      // The value starts two columns right of the paragraph and its further lines four. For
      // "shift-jis: " the head is 25 + 11 = 36 wide, where Wrap goes on counting.
      const std::string head = std::string(kHelpColumn + 2, ' ') + value + ": ";
      out += head + Wrap(row.Summary(value), head.size(), kHelpColumn + 4);
    }
  }
  return out;
}

// The script first looks at the word before the cursor: an option that takes a value gets a case
// arm that completes the value and returns. Otherwise it falls through to the option names,
// offered once the current word starts with a dash.
std::string BashCompletion() {
  std::string out =
      "# bash completion for tavrik-encode, made from its option table when it is built\n"
      "_tavrik_encode() {\n"
      "  local cur prev words cword split\n"
      "  _init_completion -s || return\n"
      "\n"
      "  case $prev in\n";
  std::vector<std::string> nothingToOffer;
  for (const TOptionRow& row : kRows) {
    // The next word is not a value of these kinds, so they get no arm and completion goes on to
    // the option names.
    if (row.Kind == TValueKind::Flag || row.Kind == TValueKind::Maybe) continue;
    const std::vector<std::string> values = ValuesOf(row);
    if (row.Kind == TValueKind::File) {
      // Each extension goes in lower and upper case, "png|PNG|svg|SVG|txt|TXT". Without
      // extensions, as for --batch, the glob stays empty and _filedir offers any file.
      std::string glob;
      for (const std::string& v : values) {
        std::string upper = v;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        glob += (glob.empty() ? "" : "|") + v + "|" + upper;
      }
      out += "    " + CasePattern(row) + ")\n      _filedir" +
             (glob.empty() ? "" : " '@(" + glob + ")'") + "\n      return\n      ;;\n";
    } else if (!values.empty()) {
      out += "    " + CasePattern(row) + ")\n      COMPREPLY=($(compgen -W " + Quoted(values) +
             " -- \"$cur\"))\n      return\n      ;;\n";
    } else {
      // A value that cannot be listed, such as a colour or a scale; these options share one arm
      // below.
      nothingToOffer.push_back(CasePattern(row));
    }
  }
  // The arm only returns, so that option names are not offered where a value belongs. With no
  // pattern it would be a bare ")", a syntax error in the script, hence the test.
  if (!nothingToOffer.empty()) {
    std::string pattern;
    for (const std::string& p : nothingToOffer) pattern += (pattern.empty() ? "" : " | ") + p;
    out += "    " + pattern + ")\n      return\n      ;;\n";
  }
  // All rows count here, flags included, with the short form ahead of the long one.
  std::vector<std::string> names;
  for (const TOptionRow& row : kRows) {
    if (row.Short != 0) names.push_back(std::string("-") + row.Short);
    names.emplace_back(row.Name);
  }
  // "$split && return" ends completion after "--name=value" when no arm took it, since option
  // names do not belong behind the "=".
  out +=
      "  esac\n"
      "  $split && return\n"
      "\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W " +
      Quoted(names) +
      " -- \"$cur\"))\n"
      "    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
      "  fi\n"
      "} && complete -F _tavrik_encode tavrik-encode\n";
  return out;
}

}  // namespace tavrik_cli
