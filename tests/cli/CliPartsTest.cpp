// The parts of tavrik-encode that guard against hostile use, on their own:
// quoting names for messages, bounded reading of texts, and temporary files
// that a signal removes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AtomicFile.h"
#include "Input.h"
#include "NumberedName.h"
#include "QuoteName.h"

namespace fs = std::filesystem;

namespace {

using namespace tavrik_cli;
using tavrik::QuoteName;

TEST(QuoteName, EscapesWhatWouldBreakOrHideALine) {
  struct Case {
    std::string name;
    std::string quoted;
  };
  const Case cases[] = {
      {"p.png", "'p.png'"},
      {"", "''"},
      {"a\nb", "'a\\nb'"},
      {"a\r\n\tb", "'a\\r\\n\\tb'"},
      {"\x1B[2J", "'\\x1B[2J'"},
      {std::string("\0x", 2), "'\\x00x'"},
      {"\x7F", "'\\x7F'"},
      {"it's", "'it\\'s'"},
      {"a\\b", "'a\\\\b'"},
      {"QRコード.png", "'QRコード.png'"},
      {"caf\xC3\xA9", "'caf\xC3\xA9'"},
      {"\xC2\x85", "'\\u0085'"},                   // NEL, a C1 control
      {"a\xE2\x80\xA8z", "'a\\u2028z'"},           // line separator
      {"caf\xE9", "'caf\\xE9'"},                   // Latin-1, not UTF-8
      {"\xE3\x82", "'\\xE3\\x82'"},                // cut short
      {"\xC0\xAF", "'\\xC0\\xAF'"},                // overlong '/'
      {"\xED\xA0\x80", "'\\xED\\xA0\\x80'"},       // a surrogate
      {"\xF0\x9F\x98\x80", "'\xF0\x9F\x98\x80'"},  // U+1F600 stays
      // Bidirectional controls would reorder what follows them on screen.
      {"a\xE2\x80\xAEgnp.exe", "'a\\u202Egnp.exe'"},  // right-to-left override
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "'\\u202A\\u202B\\u202C\\u202D'"},
      {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "'\\u2066\\u2067\\u2068\\u2069'"},
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "'\\u200E\\u200F\\u061C'"},
      // Their neighbours are ordinary text.
      {"\xE2\x80\xAF\xE2\x81\xA5\xE2\x80\x8D", "'\xE2\x80\xAF\xE2\x81\xA5\xE2\x80\x8D'"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteName(c.name), c.quoted) << c.quoted;
}

// A stream over Text, as the program reads standard input or a batch file.
struct TMemoryFile {
  explicit TMemoryFile(std::string Text) : FText(std::move(Text)) {
    File =
        FText.empty() ? std::fopen("/dev/null", "rb") : fmemopen(FText.data(), FText.size(), "rb");
  }
  ~TMemoryFile() {
    if (File != nullptr) std::fclose(File);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  std::string FText;
  std::FILE* File;
};

TEST(Input, WholeTextLosesOneNewlineAndStopsPastTheBound) {
  const std::string atBound(kMaxInputBytes, 'a');
  struct Case {
    std::string input;
    TReadResult result;
    std::string text;
  };
  const Case cases[] = {
      {"", TReadResult::Text, ""},
      {"abc", TReadResult::Text, "abc"},
      {"abc\n", TReadResult::Text, "abc"},
      {"abc\r\n", TReadResult::Text, "abc"},
      {"a\nb\n\n", TReadResult::Text, "a\nb\n"},
      {atBound, TReadResult::Text, atBound},
      // One leading byte order mark is dropped and does not count.
      {"\xEF\xBB\xBF"
       "abc\r\n",
       TReadResult::Text, "abc"},
      {"\xEF\xBB\xBF", TReadResult::Text, ""},
      {"\xEF\xBB\xBF"
       "\xEF\xBB\xBF"
       "a",
       TReadResult::Text,
       "\xEF\xBB\xBF"
       "a"},
      {"a\xEF\xBB\xBF", TReadResult::Text, "a\xEF\xBB\xBF"},
      {"\xEF\xBB", TReadResult::Text, "\xEF\xBB"},
      {"\xEF\xBB\xBF" + atBound, TReadResult::Text, atBound},
      {"\xEF\xBB\xBF" + atBound + "a", TReadResult::TooLong, ""},
      {atBound + "\n", TReadResult::TooLong, ""},
      {atBound + "a", TReadResult::TooLong, ""},
      {std::string(10 * kMaxInputBytes, 'b'), TReadResult::TooLong, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.size());
    TMemoryFile in(c.input);
    ASSERT_NE(in.File, nullptr);
    std::string text = "stale";
    EXPECT_EQ(ReadWholeText(in.File, text), c.result);
    EXPECT_EQ(text, c.text);
    if (c.result == TReadResult::TooLong) {
      const size_t mark = c.input.rfind(kByteOrderMark, 0) == 0 ? 3 : 0;
      EXPECT_LE(static_cast<size_t>(std::ftell(in.File)), kMaxInputBytes + mark + 1) << "read on";
    }
  }
}

// Invalid UTF-8 is refused; a U+FFFD the user wrote is text like any other.
TEST(Input, StrictUTF8RefusesWhatTheLibraryWouldReplace) {
  struct Case {
    std::string bytes;
    bool valid;
    std::u16string text;
  };
  const Case cases[] = {
      {"", true, u""},
      {"QR\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x89", true, u"QRコード"},
      {"\xEF\xBF\xBD", true, u"\uFFFD"},
      {"\xF0\x9F\x98\x80", true, u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
      {std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
      {"caf\xE9", false, u""},           // Latin-1
      {"\xE3\x82", false, u""},          // cut short
      {"\xC0\xAF", false, u""},          // overlong '/'
      {"\xED\xA0\x80", false, u""},      // a surrogate
      {"\xF4\x90\x80\x80", false, u""},  // past U+10FFFF
      {"\x80", false, u""},              // a stray continuation byte
      {"\xEF\xBF\xBD\xFF", false, u""},  // U+FFFD, then a byte that is none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QuoteName(c.bytes));
    std::u16string text;
    EXPECT_EQ(StrictFromUTF8(c.bytes, text), c.valid);
    if (c.valid) {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(Input, AReadErrorGivesItsReason) {
  std::FILE* folder = std::fopen("/", "rb");  // opens; reading it fails
  ASSERT_NE(folder, nullptr);
  std::string text;
  int error = 0;
  EXPECT_EQ(ReadWholeText(folder, text, &error), TReadResult::Error);
  EXPECT_EQ(error, EISDIR);
  std::fclose(folder);
}

// A batch reads a line's number back from a name that a link leads to.
TEST(NumberedName, NumberOfReadsBackWhatNumberedNameWrote) {
  struct Case {
    const char* templ;
    const char* name;
    int64_t number;
  };
  const Case cases[] = {
      {"{n}.png", "12.png", 12},     {"n-{n:3}.png", "n-007.png", 7},
      {"n-{n:3}.png", "n-7.png", 0}, {"{n}1.png", "121.png", 12},
      {"a{n}b{n}", "a12b12", 12},    {"a{n}b{n}", "a12b13", 0},
      {"{n}.png", "0.png", 0},       {"{n}.png", "x.png", 0},
      {"p{n}.png", "q1.png", 0},     {"{n}.png", "99999999999999999999.png", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberOf(c.templ, c.name), c.number) << c.name;
}

std::string Numbered(const char* Prefix, int Number) {
  std::string name = Prefix;
  name += std::to_string(Number);
  name += ".png";
  return name;
}

TEST(AtomicFile, LinkLoopAndLongChainsAreRefused) {
  std::string templ = (fs::temp_directory_path() / "tavrik-links-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path dir = templ;
  fs::create_symlink("self.png", dir / "self.png");
  // 40 links are followed, as the kernel follows them; the 41st is a loop.
  for (int i = 0; i < 41; ++i) fs::create_symlink(Numbered("l", i + 1), dir / Numbered("l", i));
  std::string target, error;
  EXPECT_FALSE(ResolveLinks((dir / "self.png").string(), target, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(ResolveLinks((dir / "l1.png").string(), target, error)) << error;
  EXPECT_EQ(target, (dir / "l41.png").string());
  EXPECT_FALSE(ResolveLinks((dir / "l0.png").string(), target, error));
  fs::remove_all(dir);
}

std::string Written(const fs::path& Path) {
  std::FILE* f = std::fopen(Path.c_str(), "rb");
  if (f == nullptr) return "(missing)";
  char buffer[64];
  const size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  return std::string(buffer, n);
}

bool WriteIn(const TOutputFolder& Folder, const std::string& Name, const char* Text,
             std::string& Error) {
  TAtomicFile file;
  if (!file.Open(Folder, Name, Error)) return false;
  std::fputs(Text, file.Stream());
  return file.Commit(Error);
}

// A batch's folder is walked once and held: a link put in its place
// afterwards is not followed, a link inside it is followed as a whole
// path's would be, and a folder the walk cannot reach leaves each file to
// say why, as its own path would.
TEST(AtomicFile, TheHeldOutputFolderIsTheOneWalked) {
  std::string templ = (fs::temp_directory_path() / "tavrik-held-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path dir = templ;
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "elsewhere");
  const TOutputFolder folder((dir / "out").string() + "/");
  ASSERT_TRUE(folder.IsOpen());
  fs::rename(dir / "out", dir / "moved");
  fs::create_directory_symlink("elsewhere", dir / "out");
  std::string error;
  EXPECT_TRUE(WriteIn(folder, "1.png", "one", error)) << error;
  EXPECT_EQ(Written(dir / "moved" / "1.png"), "one");
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "1.png"));

  fs::create_symlink("../target.png", dir / "moved" / "2.png");
  EXPECT_TRUE(WriteIn(folder, "2.png", "two", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "moved" / "2.png"));
  EXPECT_EQ(Written(dir / "target.png"), "two");

  const TOutputFolder missing((dir / "none").string() + "/");
  EXPECT_FALSE(missing.IsOpen());
  std::string walked;
  TAtomicFile file;
  EXPECT_FALSE(file.Open((dir / "none" / "3.png").string(), walked));
  EXPECT_FALSE(WriteIn(missing, "3.png", "three", error));
  EXPECT_EQ(error, walked);
  fs::remove_all(dir);
}

// The names in Folder.
std::vector<std::string> Names(const fs::path& Folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A new file opened without a name shows nowhere until it is committed;
// dropped, it leaves nothing. Finished in steps, as a sequence is, it gets a
// temporary name at Finish and its own at Rename.
TEST(AtomicFile, AnUnnamedFileAppearsOnlyWhenDone) {
  std::string templ = (fs::temp_directory_path() / "tavrik-unnamed-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path dir = templ;
  std::string error;
  {
    TAtomicFile dropped;
    ASSERT_TRUE(dropped.Open((dir / "dropped.png").string(), error, TNewFile::Unnamed)) << error;
    std::fputs("part", dropped.Stream());
    EXPECT_EQ(Names(dir), std::vector<std::string>{});
  }
  EXPECT_EQ(Names(dir), std::vector<std::string>{});

  TAtomicFile file;
  ASSERT_TRUE(file.Open((dir / "one.png").string(), error, TNewFile::Unnamed)) << error;
  std::fputs("one", file.Stream());
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Written(dir / "one.png"), "one");

  ASSERT_TRUE(file.Open((dir / "two.png").string(), error, TNewFile::Unnamed)) << error;
  std::fputs("two", file.Stream());
  ASSERT_TRUE(file.Finish(error)) << error;
  const std::vector<std::string> finished = Names(dir);
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].rfind(".tavrik-encode-", 0), 0u) << finished[0];
  ASSERT_TRUE(file.Rename(error)) << error;
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"one.png", "two.png"}));
  EXPECT_EQ(Written(dir / "two.png"), "two");
  fs::remove_all(dir);
}

// Several files open at once in several threads, as a batch has them, and
// the process signalled: it dies by that signal and leaves no temporary
// file. An ignored signal stays ignored and the files are committed.
TEST(AtomicFile, SignalsRemoveEveryOpenTemporaryFile) {
  struct Case {
    int signal;
    bool ignored;
  };
  const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
    std::string templ = (fs::temp_directory_path() / "tavrik-signal-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path dir = templ;
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.ignored) signal(c.signal, SIG_IGN);
      constexpr int kThreads = 4;
      constexpr int kFilesEach = 3;
      std::vector<std::thread> threads;
      std::vector<TAtomicFile> files(kThreads * kFilesEach);
      std::atomic<int> opened{0};
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          for (int f = 0; f < kFilesEach; ++f) {
            std::string error;
            const auto name = dir / Numbered("f", t * kFilesEach + f);
            if (!files[t * kFilesEach + f].Open(name.string(), error)) _exit(90);
            std::fputs("part", files[t * kFilesEach + f].Stream());
            ++opened;
          }
        });
      for (auto& t : threads) t.join();
      if (opened != kThreads * kFilesEach) _exit(91);
      int temporaries = 0;
      for (const auto& e : fs::directory_iterator(dir))
        temporaries += e.path().filename().string().rfind(".tavrik-encode-", 0) == 0;
      if (temporaries != kThreads * kFilesEach) _exit(92);
      kill(getpid(), c.signal);
      std::string error;
      for (auto& f : files)
        if (!f.Commit(error)) _exit(93);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(left.size(), 12u);
      for (const auto& name : left) EXPECT_EQ(name.rfind("f", 0), 0u) << name;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), c.signal);
      EXPECT_EQ(left, std::vector<std::string>{}) << "left behind: " << left.front();
    }
    fs::remove_all(dir);
  }
}

}  // namespace
