// The option table and what is made from it or held to it: --help, the
// bash completion as bash runs it, and the man page.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "OptionTable.h"
#include "VelmarQREncoder.h"

namespace {

using namespace tavrik_cli;
using tavrik_cli_test::ReadFile;
using tavrik_cli_test::RunResult;

// Whether Text holds Word with no letter, digit or '-' on either side.
bool NamesWord(const std::string& Text, const std::string& Word) {
  for (size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + 1)) {
    const auto edge = [](char c) {
      return !std::isalnum(static_cast<unsigned char>(c)) && c != '-';
    };
    const bool before = at == 0 || edge(Text[at - 1]);
    const bool after = at + Word.size() == Text.size() || edge(Text[at + Word.size()]);
    if (before && after) return true;
  }
  return false;
}

// What a reader of the page sees of its source: roff's "\-" is '-', and
// font changes are no text.
std::string ManPageText() {
  std::string page = ReadFile(TAVRIK_MAN_PAGE);
  EXPECT_FALSE(page.empty()) << TAVRIK_MAN_PAGE;
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  return std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
}

std::vector<std::string> EncodingNames() {
  std::vector<std::string> names;
  for (int32_t e = 0; e < velmar::kEncodingCount; ++e)
    names.emplace_back(velmar::EncodingName(static_cast<velmar::TQRCodeEncoding>(e)));
  return names;
}

// Every option, every value of an option that takes one of a list, and
// every encoding option of the library.
std::vector<std::string> NamesToFind(bool ShortNames) {
  std::vector<std::string> names = EncodingNames();
  for (const TOptionRow& row : OptionRows()) {
    names.emplace_back(row.Name);
    if (ShortNames && row.Short != 0) names.push_back(std::string("-") + row.Short);
    if (row.Kind == TValueKind::Choice)
      for (const std::string& value : ValuesOf(row)) names.push_back(value);
  }
  return names;
}

TEST(OptionTable, TheManPageNamesEveryOptionAndValue) {
  const std::string page = ManPageText();
  for (const std::string& name : NamesToFind(true)) EXPECT_TRUE(NamesWord(page, name)) << name;
}

TEST(OptionTable, TheCompletionNamesEveryOptionAndValue) {
  const std::string script = ReadFile(TAVRIK_COMPLETION);
  for (const std::string& name : NamesToFind(true)) EXPECT_TRUE(NamesWord(script, name)) << name;
}

class Help : public tavrik_cli_test::CliFixture {};

TEST_F(Help, NamesEveryOptionAndValueWithinItsWidth) {
  const RunResult help = Run({"--help"});
  ASSERT_EQ(help.status, 0);
  for (const TOptionRow& row : OptionRows())
    EXPECT_NE(help.out.find(OptionLabel(row)), std::string::npos) << row.Name;
  for (const std::string& name : NamesToFind(false)) EXPECT_TRUE(NamesWord(help.out, name)) << name;
  // Every line fits a terminal of 80 columns.
  for (size_t at = 0, end; at < help.out.size(); at = end + 1) {
    end = help.out.find('\n', at);
    const std::string line = help.out.substr(at, end - at);
    const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_LE(columns, 79) << line;
  }
}

// The completion as bash runs it on Tab, with bash-completion's helpers,
// in a folder w holding a.png, b.jpg, c.SVG and the folder sub.
class Completion : public tavrik_cli_test::CliFixture {
 protected:
  std::vector<std::string> Complete(const std::vector<std::string>& Words) {
    tavrik_cli_test::Process p;
    p.Argv = {"/bin/bash", "-c",
              "source /usr/share/bash-completion/bash_completion && source \"$0\" || exit 9\n"
              "COMP_WORDS=(\"$@\"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
              "COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()\n"
              "_tavrik_encode tavrik-encode \"${COMP_WORDS[COMP_CWORD]}\" "
              "\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
              "printf '%s\\n' \"${COMPREPLY[@]}\"",
              TAVRIK_COMPLETION, "tavrik-encode"};
    p.Argv.insert(p.Argv.end(), Words.begin(), Words.end());
    p.Env = tavrik_cli_test::EnvironmentWith({});
    p.Folder = dir / "w";
    p.Scratch = dir / "io";
    const RunResult r = tavrik_cli_test::RunProcess(p);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> offered;
    for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
      if (end > at) offered.push_back(r.out.substr(at, end - at));
    std::sort(offered.begin(), offered.end());
    return offered;
  }
};

TEST_F(Completion, OffersWhatEachOptionTakes) {
  tavrik_cli_test::fs::create_directories(dir / "w" / "sub");
  for (const char* name : {"a.png", "b.jpg", "c.SVG"})
    tavrik_cli_test::WriteFile(dir / "w" / name, "");
  std::vector<std::string> encodings = EncodingNames();
  std::sort(encodings.begin(), encodings.end());
  std::vector<std::string> longNames;
  for (const TOptionRow& row : OptionRows()) longNames.emplace_back(row.Name);
  std::sort(longNames.begin(), longNames.end());
  struct Case {
    std::vector<std::string> words;  // the last is the word being completed
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      {{"--enc"}, {"--encoding"}},
      {{"--"}, longNames},
      {{"--encoding", ""}, encodings},
      {{"--encoding", "o"}, {"optimal"}},
      {{"--encoding=utf"}, {"utf-8", "utf-8-bom"}},
      {{"x", "--level", ""}, {"H", "L", "M", "Q"}},
      {{"--format", ""}, {"png", "svg", "txt"}},
      {{"-o", ""}, {"a.png", "c.SVG", "sub"}},
      {{"--output", "a"}, {"a.png"}},
      {{"--batch", "b"}, {"b.jpg"}},
      {{"--scale", ""}, {}},
      {{"--foreground", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tavrik_cli_test::Shown(c.words));
    EXPECT_EQ(Complete(c.words), c.offered);
  }
}

}  // namespace
