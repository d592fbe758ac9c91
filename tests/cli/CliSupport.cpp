/*
 * Runs the command-line program as a child process and turns the files it leaves behind into
 * values a test can compare. A fixture call builds a Process, RunProcess starts it with its three
 * standard streams bound to files in the scratch folder, and those files are read back once the
 * child has ended. PNG output takes a second path: ReadPng yields 32-bit pixels, which are either
 * averaged to grey for zbar or sampled into modules. The capture files live in a subfolder that
 * the fixture's file listing skips, so tests see just what the program wrote.
 */
#include "CliSupport.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace tavrik_cli_test {

// Files rather than pipes carry the streams, so a child with much output can't block on a full
// pipe while this process merely waits.
RunResult RunProcess(const Process& P) {
  const fs::path in = P.Scratch / "stdin", out = P.Scratch / "stdout", err = P.Scratch / "stderr";
  WriteFile(in, P.Input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added: the three opens come first, so relative scratch paths
  // still resolve against this process's folder, not the child's.
  if (!P.Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, P.Folder.c_str());

  // posix_spawn wants pointers to mutable characters, hence the copies. argv and envp point into
  // these strings, which must stay unchanged until the spawn returns.
  std::vector<std::string> argStrings = P.Argv, envStrings = P.Env;
  std::vector<char*> argv, envp;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult r;
  // With no child there is nothing to wait for; the result keeps its status of -1 and empty
  // output.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << P.Argv.front();
    return r;
  }
  int status = 0;
  if (P.KillAfter > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(P.KillAfter);
    // WNOHANG gives 0 while the child runs, so the loop polls about every 20 ms. After SIGKILL a
    // blocking wait still has to reap the child and fill in status.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "still running after " << P.KillAfter << " s; killed";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(20000);
    }
  } else {
    waitpid(pid, &status, 0);
  }
  // An exit with 2 gives 2; a death by SIGKILL (9) gives 128 + 9 = 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// Inherited entries named in Changes are dropped first, then the NAME=VALUE ones are appended, so
// no inherited duplicate remains. With {"A=1", "B"}, both old entries go and A=1 alone comes back;
// "A=" would set A to empty.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& Changes) {
  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const bool changed = std::any_of(Changes.begin(), Changes.end(), [&](const std::string& c) {
      return nameOf(c) == nameOf(entry);
    });
    if (!changed) env.push_back(entry);
  }
  for (const auto& change : Changes)
    if (change.find('=') != std::string::npos) env.push_back(change);
  return env;
}

// A file that can't be opened reads as an empty string, with no error.
std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& Path, const std::string& Data) {
  // The temporary stream closes at the end of this statement, so the data is on file before a
  // child opens it.
  std::ofstream(Path, std::ios::binary) << Data;
}

int Lines(const std::string& Text) {
  // Counts line ends, so an unterminated last line is left out: "a\nb" gives 1.
  return static_cast<int>(std::count(Text.begin(), Text.end(), '\n'));
}

std::optional<Picture> ReadPng(const fs::path& Path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, Path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
  Picture p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  // One word per pixel; the row stride of 0 passed below means rows packed without gaps, as
  // Picture::At expects.
  p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return p;
}

// Plain mean of red, green and blue with alpha ignored: 0xFFFF0000 becomes 255 / 3 = 85.
tavrik_test::GrayImage ToGray(const Picture& P) {
  tavrik_test::GrayImage g;
  g.width = P.width;
  g.height = P.height;
  for (uint32_t px : P.pixels)
    g.pixels.push_back(
        static_cast<uint8_t>((((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF)) / 3));
  return g;
}

std::string DecodedText(const fs::path& Path) {
  const auto png = ReadPng(Path);
  if (!png) return "(unreadable)";
  const auto bytes = tavrik_test::DecodeSingle(ToGray(*png));
  return bytes ? std::string(bytes->begin(), bytes->end()) : "(no symbol)";
}

Modules SampleModules(const Picture& P, int Scale, int Quiet) {
  Modules m;
  if (P.width % Scale != 0 || P.height % Scale != 0) return m;
  const int columns = P.width / Scale, rows = P.height / Scale;
  const auto dark = [&](int column, int row) {
    // The module's centre pixel: at Scale 2, column 4 is sampled at x = 4 * 2 + 1 = 9.
    const uint32_t px = P.At(column * Scale + Scale / 2, row * Scale + Scale / 2);
    return ((px >> 16 & 0xFF) + (px >> 8 & 0xFF) + (px & 0xFF)) < 3 * 128;
  };
  // The size is set only after this check, so a dark pixel in the quiet zone returns the empty
  // result.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if ((r < Quiet || c < Quiet || r >= rows - Quiet || c >= columns - Quiet) && dark(c, r))
        return m;
  // A picture 58 pixels wide at Scale 2 has 29 columns; a quiet zone of 4 on both sides leaves 21.
  m.width = columns - 2 * Quiet;
  m.height = rows - 2 * Quiet;
  for (int r = 0; r < m.height; ++r)
    for (int c = 0; c < m.width; ++c) m.dark.push_back(dark(c + Quiet, r + Quiet) ? 1 : 0);
  return m;
}

tavrik_test::GrayImage InARow(const std::vector<Picture>& Pictures) {
  tavrik_test::GrayImage row;
  if (Pictures.empty()) return row;
  row.height = Pictures.front().height;
  for (const Picture& p : Pictures) row.width += p.width;
  // Starts all white, so a picture lower than the first is padded below; rows beyond the first
  // one's height are cut off.
  row.pixels.assign(static_cast<size_t>(row.width) * static_cast<size_t>(row.height), 255);
  int left = 0;
  for (const Picture& p : Pictures) {
    const tavrik_test::GrayImage grey = ToGray(p);
    for (int y = 0; y < std::min(p.height, row.height); ++y)
      for (int x = 0; x < p.width; ++x)
        row.pixels[static_cast<size_t>(y) * static_cast<size_t>(row.width) +
                   static_cast<size_t>(left + x)] =
            grey.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) +
                        static_cast<size_t>(x)];
    left += p.width;
  }
  return row;
}

void CliFixture::SetUp() {
  std::string templ = (fs::temp_directory_path() / "tavrik-cli-XXXXXX").string();
  // mkdtemp replaces the X's in place, so templ holds the real folder name only after this call.
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  dir = templ;
  fs::create_directory(dir / "io");
}

void CliFixture::TearDown() { fs::remove_all(dir); }

RunResult CliFixture::Run(const std::vector<std::string>& Args, const std::string& Input,
                          const std::vector<std::string>& Env, int KillAfter) {
  Process p;
  p.Argv = {TAVRIK_ENCODE};
  p.Argv.insert(p.Argv.end(), Args.begin(), Args.end());
  p.Env = EnvironmentWith(Env);
  p.Input = Input;
  p.Folder = dir;
  p.Scratch = dir / "io";
  p.KillAfter = KillAfter;
  return RunProcess(p);
}

std::vector<std::string> CliFixture::Files() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "io") names.push_back(e.path().filename().string());
  // Directory iteration has no set order; sorting lets callers compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void CliFixture::ExpectUsageError(const std::vector<std::string>& Args,
                                  const std::vector<std::string>& Kept) {
  SCOPED_TRACE(Shown(Args));
  const RunResult r = Run(Args);
  EXPECT_EQ(r.status, 2) << r.err;
  // rfind from position 0 can match only at the start, making this a prefix test.
  EXPECT_EQ(r.err.rfind("tavrik-encode: ", 0), 0u) << r.err;
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_EQ(r.out, "");
  std::vector<std::string> kept = Kept;
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Files(), kept) << "a file was written or removed";
}

std::string Shown(const std::vector<std::string>& Args) {
  std::string shown;
  for (const auto& a : Args) shown += (shown.empty() ? "" : " ") + a;
  return shown;
}

}  // namespace tavrik_cli_test
