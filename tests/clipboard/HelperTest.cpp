// The clipboard's helper processes as the window and tavrik-encode start
// them: what a helper inherits (three descriptors, a session of its own,
// default signals), the picture through the pipe whatever its size, a
// helper that stops reading or never ends, and wl-copy's failures as the
// user reads them. The helpers here are ordinary programs standing in for
// the keeper and wl-copy.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Helper.h"
#include "Keeper.h"
#include "KeeperProtocol.h"
#include "WlCopy.h"

using namespace tavrik_clipboard;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(size_t Size) {
  std::vector<uint8_t> bytes(Size);
  for (size_t i = 0; i < Size; ++i) bytes[i] = static_cast<uint8_t>(i * 7919 % 251);
  return bytes;
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A field of /proc/PID/status, such as SigBlk.
std::string StatusField(pid_t Pid, const std::string& Name) {
  std::ifstream in("/proc/" + std::to_string(Pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Name + ":", 0) == 0)
      return line.substr(line.find_first_not_of(" \t", Name.size() + 1));
  return {};
}

// The signals 1 to 31 of a /proc signal mask.
unsigned long long ClassicSignals(const std::string& Mask) {
  return std::stoull(Mask, nullptr, 16) & 0x7FFFFFFFull;
}

std::set<int> OpenDescriptors(pid_t Pid) {
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd"))
    fds.insert(std::stoi(entry.path().filename().string()));
  return fds;
}

// A helper that stays until it is ended: it never reads its input.
const TCommand kStays{"/bin/sleep", {"600"}, false};

class Folder : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tavrik-helper-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  // A script standing in for a program, named Name in the folder.
  void Script(const std::string& Name, const std::string& Body) {
    std::ofstream(dir / Name) << "#!/bin/sh\n" << Body << "\n";
    fs::permissions(dir / Name, fs::perms::owner_all);
  }

  fs::path dir;
};

}  // namespace

// A keeper lives on for hours: a pipe its starter's caller reads to the end
// (tavrik-encode --clipboard 3>&1 | cat) must not be held open by it, nor a
// terminal's hang-up or a blocked signal reach it.
TEST(Helper, InheritsOnlyItsThreeDescriptorsASessionAndDefaultSignals) {
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);  // inheritable, as a shell leaves descriptor 3
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &previous), 0);
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);

  THelper helper;
  const int started = helper.Start(kStays, {});
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGHUP, &before, nullptr);
  ASSERT_EQ(started, 0);

  // The dynamic loader holds each library on descriptor 3 for a moment as
  // the helper starts: a leak stays, that one goes.
  const std::set<int> three{0, 1, 2};
  std::set<int> open = OpenDescriptors(helper.Pid());
  for (int i = 0; i < 500 && open != three; ++i) {
    usleep(10000);
    open = OpenDescriptors(helper.Pid());
  }
  EXPECT_EQ(open, three);
  EXPECT_EQ(getsid(helper.Pid()), helper.Pid());
  // The classic signals 1-31; the C library keeps a few real-time ones of
  // its own.
  EXPECT_EQ(ClassicSignals(StatusField(helper.Pid(), "SigBlk")), 0u);
  EXPECT_EQ(ClassicSignals(StatusField(helper.Pid(), "SigIgn")), 0u);
  close(leaked[1]);
  pollfd end{leaked[0], POLLIN, 0};
  EXPECT_EQ(poll(&end, 1, 0), 1) << "the helper holds the caller's pipe open";
  close(leaked[0]);
}

TEST_F(Folder, NamesAreLookedUpOnPathOnlyWhenAsked) {
  Script("stand-in", "exit 3");
  const char* path = std::getenv("PATH");
  const std::string saved = path != nullptr ? path : "";
  setenv("PATH", (dir.string() + ":" + saved).c_str(), 1);
  THelper byName, onPath;
  EXPECT_EQ(byName.Start({"stand-in", {}, false}, {}), ENOENT);
  EXPECT_EQ(onPath.Start({"stand-in", {}, true}, {}), 0);
  setenv("PATH", saved.c_str(), 1);
  const THelperWait wait = WaitForHelper(onPath, std::chrono::seconds(20));
  ASSERT_EQ(wait.What, THelperWait::Ended);
  EXPECT_EQ(WEXITSTATUS(wait.Status), 3);
}

// The picture arrives whole through the pipe, however large: larger than
// the pipe takes at once, and larger than a pipe can be grown to.
TEST_F(Folder, ThePictureArrivesWholeThroughThePipe) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{70000}, size_t{3} << 20}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> input = Bytes(size);
    const fs::path out = dir / "received";
    THelper helper;
    ASSERT_EQ(helper.Start({"/bin/sh", {"-c", "cat > \"$0\"", out.string()}, false}, input), 0);
    const THelperWait wait = WaitForHelper(helper, std::chrono::seconds(20));
    ASSERT_EQ(wait.What, THelperWait::Ended);
    EXPECT_EQ(wait.Status, 0);
    EXPECT_TRUE(helper.Delivered());
    EXPECT_EQ(ReadFile(out), std::string(input.begin(), input.end()));
  }
}

// A helper that ends without reading costs the caller an unfinished
// hand-over, never a SIGPIPE.
TEST(Helper, OneThatStopsReadingEndsTheHandOverQuietly) {
  THelper helper;
  ASSERT_EQ(helper.Start({"/bin/true", {}, false}, Bytes(size_t{4} << 20)), 0);
  const THelperWait wait = WaitForHelper(helper, std::chrono::seconds(20));
  ASSERT_EQ(wait.What, THelperWait::Ended);
  EXPECT_EQ(wait.Status, 0);
  EXPECT_FALSE(helper.Delivered());
  EXPECT_TRUE(helper.Fed());
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(Helper, TheFirstWordOfItsOutputIsItsAnswer) {
  THelper helper;
  ASSERT_EQ(helper.Start({"/bin/sh", {"-c", "printf R; exec sleep 600"}, false}, {}, true), 0);
  const THelperWait wait = WaitForHelper(helper, std::chrono::seconds(20));
  EXPECT_EQ(wait.What, THelperWait::Answered);
  EXPECT_EQ(wait.Word, 'R');
  EXPECT_TRUE(helper.Running());
}

// The window learns of a helper's end from its event loop: the end
// descriptor becomes readable, and reaping then needs no wait.
TEST(Helper, ItsEndShowsOnTheEndDescriptor) {
  THelper helper;
  ASSERT_EQ(helper.Start(kStays, {}), 0);
  ASSERT_GE(helper.EndFd(), 0);
  pollfd end{helper.EndFd(), POLLIN, 0};
  EXPECT_EQ(poll(&end, 1, 0), 0);
  int status = 0;
  EXPECT_FALSE(helper.Reap(status));
  helper.Kill();
  ASSERT_EQ(poll(&end, 1, 20000), 1);
  ASSERT_TRUE(helper.Reap(status));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_FALSE(helper.Running());
}

TEST(Helper, OneThatNeverAnswersIsEndedWithItsObject) {
  pid_t pid = -1;
  {
    THelper helper;
    ASSERT_EQ(helper.Start(kStays, {}, true), 0);
    pid = helper.Pid();
    EXPECT_EQ(WaitForHelper(helper, std::chrono::milliseconds(50)).What, THelperWait::TimedOut);
    EXPECT_EQ(kill(pid, 0), 0);
  }
  EXPECT_EQ(kill(pid, 0), -1);  // killed and reaped: no such process
  EXPECT_EQ(errno, ESRCH);
}

TEST(Helper, OneLetGoRunsOn) {
  pid_t pid = -1;
  {
    THelper helper;
    ASSERT_EQ(helper.Start(kStays, {}), 0);
    pid = helper.Pid();
    helper.Release();
  }
  EXPECT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_EQ(waitpid(pid, nullptr, 0), pid);
}

// wl-copy as the user meets it: the picture it is handed, and each way it
// can fail, told in one line. Stand-ins on PATH play wl-copy.
TEST_F(Folder, WlCopyGetsThePictureOrSaysWhyNot) {
  const fs::path received = dir / "received";
  struct Case {
    const char* name;
    const char* script;  // the stand-in's body; empty: no wl-copy at all
    bool offered;
    const char* error;
  } cases[] = {
      {"takes it", "[ \"$*\" = '--type image/png' ] || exit 9\n/bin/cat > \"$RECEIVED\"", true, ""},
      {"missing", "", false, "wl-copy is not installed (it comes with wl-clipboard)"},
      {"refuses", "echo 'Failed to connect to a Wayland server' >&2\nexit 1", false,
       "wl-copy: 'Failed to connect to a Wayland server'"},
      {"refuses silently", "exit 4", false, "wl-copy failed with status 4"},
      {"hangs", "trap '' TERM\nexec /bin/sleep 600", false,
       "wl-copy did not take the picture within 1 s"},
  };
  const char* path = std::getenv("PATH");
  const std::string saved = path != nullptr ? path : "";
  setenv("RECEIVED", received.c_str(), 1);
  const std::vector<uint8_t> png = Bytes(100000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "wl-copy");
    fs::remove(received);
    if (*c.script != '\0') Script("wl-copy", c.script);
    setenv("PATH", (dir.string() + ":/nonexistent").c_str(), 1);
    std::string error;
    const auto timeout =
        std::string(c.name) == "hangs" ? std::chrono::seconds(1) : std::chrono::seconds(20);
    const bool offered = OfferPngWithWlCopy(png, timeout, error);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(error, c.error);
    if (c.offered) {
      EXPECT_EQ(ReadFile(received), std::string(png.begin(), png.end()));
    }
  }
  unsetenv("RECEIVED");
}

TEST(KeeperArguments, TakeFromAndAfterNameAClientInHexadecimal) {
  constexpr TKeeperTake kFrom = TKeeperTake::FromClient, kAfter = TKeeperTake::AfterClient;
  struct Case {
    std::vector<std::string> args;
    bool valid;
    std::optional<uint32_t> client;
    TKeeperTake when;
  } cases[] = {
      {{"keeper"}, true, std::nullopt, kFrom},
      {{"keeper", kTakeFromOption, "0x2600000"}, true, 0x2600000u, kFrom},
      {{"keeper", kTakeFromOption, "2600000"}, true, 0x2600000u, kFrom},
      {{"keeper", kTakeFromOption}, false, std::nullopt, kFrom},
      {{"keeper", kTakeFromOption, ""}, false, std::nullopt, kFrom},
      {{"keeper", kTakeFromOption, "0x26zz"}, false, std::nullopt, kFrom},
      {{"keeper", kTakeFromOption, "0x100000000"}, false, std::nullopt, kFrom},
      {{"keeper", kAfterOption, "0x1400000"}, true, 0x1400000u, kAfter},
      {{"keeper", kAfterOption}, false, std::nullopt, kAfter},
      {{"keeper", kAfterOption, "0x14zz"}, false, std::nullopt, kAfter},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
    SCOPED_TRACE(c.args.back());
    std::optional<uint32_t> client;
    TKeeperTake when = kAfter;
    EXPECT_EQ(ClientArgument(static_cast<int>(argv.size()), argv.data(), client, when), c.valid);
    if (c.valid) {
      EXPECT_EQ(client, c.client);
      EXPECT_EQ(when, c.when);
    }
  }
  // What the window passes reads back as itself, in either way of taking.
  for (const TKeeperTake given : {kFrom, kAfter}) {
    const TCommand command = KeeperCommand("/keeper", 0x3a00000u, given);
    std::vector<char*> argv = {const_cast<char*>("/keeper")};
    for (const std::string& arg : command.Arguments) argv.push_back(const_cast<char*>(arg.c_str()));
    std::optional<uint32_t> client;
    TKeeperTake when = given == kFrom ? kAfter : kFrom;
    EXPECT_TRUE(ClientArgument(static_cast<int>(argv.size()), argv.data(), client, when));
    EXPECT_EQ(client, 0x3a00000u);
    EXPECT_EQ(when, given);
    EXPECT_FALSE(command.SearchPath);
  }
}
