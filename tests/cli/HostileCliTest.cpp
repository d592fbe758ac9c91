// tavrik-encode used as a hostile or careless user would: secret pictures
// replaced in place, outputs behind symbolic and hard links, endless input
// under a memory limit, a full standard output, and names that would break a
// message over several lines. Each command runs through /bin/sh, so the
// cases read as a user would type them; $E is the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CliSupport.h"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

namespace fs = std::filesystem;

namespace {

using tavrik_cli_test::Lines;
using tavrik_cli_test::ReadFile;
using tavrik_cli_test::RunResult;
using tavrik_cli_test::WriteFile;

// The text zbar reads from a PNG file.
std::string DecodedFile(const fs::path& path) { return tavrik_cli_test::DecodedText(path); }

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "tavrik-hostile-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    fs::create_directory(dir / "io");
    fs::create_directory(dir / "w");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs Script with sh in the folder w, standard input empty; standard
  // output and error are captured unless the script sends them elsewhere.
  RunResult Run(const std::string& Script) {
    tavrik_cli_test::Process p;
    p.Argv = {"/bin/sh", "-c", "cd \"$W\" && { " + Script + "\n}"};
    p.Env = tavrik_cli_test::EnvironmentWith({"E=" + std::string(TAVRIK_ENCODE),
                                              "W=" + (dir / "w").string(),
                                              "P=" + std::string(TAVRIK_SIGNAL_AT_RENAME),
                                              "F=" + std::string(TAVRIK_UNNAMED_FILE_FAULTS)});
    p.Scratch = dir / "io";
    return tavrik_cli_test::RunProcess(p);
  }

  // The names in w, temporary files included.
  std::vector<std::string> Files(const fs::path& Folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path W() const { return dir / "w"; }

  // A planted link: the script run beside a root-only secret, the status
  // and message it must give, and where "hello" lands (null when refused).
  struct TLinkCase {
    std::string script;
    int status;
    std::string err;
    const char* written;
  };

  // Runs the case in an empty w and holds it to its outcome; the secret
  // stays untouched and alone in its folder.
  void ExpectLinkCase(const std::string& SetUp, const TLinkCase& c) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    const RunResult r = Run(SetUp + c.script);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(W() / "secret" / "conf"), "secret\n");
    EXPECT_EQ(Files(W() / "secret"), std::vector<std::string>{"conf"});
    if (c.written != nullptr) {
      EXPECT_EQ(DecodedFile(W() / c.written), "hello");
    }
  }

  fs::path dir;
};

struct stat Stat(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

// ---------------------------------------------------------- permissions

// A preloaded library comes before the sanitizer's runtime in a sanitized
// build, which the runtime refuses unless told the order is meant.
constexpr const char* kPreloadAfterSanitizer =
    "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";

TEST_F(Hostile, ReplacedFileKeepsItsModeNewFileFollowsTheUmask) {
  struct Case {
    const char* script;  // leaves p.png, the picture of "secret"
    unsigned mode;
  };
  const Case cases[] = {
      {"echo old > p.png; chmod 600 p.png; $E -o p.png secret", 0600},
      {"echo old > p.png; chmod 640 p.png; $E -o p.png secret", 0640},
      {"echo old > p.png; chmod 604 p.png; umask 077; $E -o p.png secret", 0604},
      {"echo old > p.png; chmod 755 p.png; $E -o p.png secret", 0755},
      {"umask 022; $E -o p.png secret", 0644},
      {"umask 077; $E -o p.png secret", 0600},
      {"umask 002; $E -o p.png secret", 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Stat(W() / "p.png").st_mode & 07777, c.mode);
    EXPECT_EQ(DecodedFile(W() / "p.png"), "secret");
    EXPECT_EQ(Files(W()), std::vector<std::string>{"p.png"});
    fs::remove(W() / "p.png");
  }
}

TEST_F(Hostile, RootKeepsTheOwnerAndGroupOfAReplacedFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  WriteFile(W() / "p.png", "old");
  ASSERT_EQ(chown((W() / "p.png").c_str(), 65534, 65534), 0);  // nobody, nogroup
  ASSERT_EQ(chmod((W() / "p.png").c_str(), 0640), 0);
  const RunResult r = Run("$E -o p.png secret");
  EXPECT_EQ(r.status, 0) << r.err;
  const struct stat st = Stat(W() / "p.png");
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(DecodedFile(W() / "p.png"), "secret");
}

// Another user cannot give the new file away: it keeps the mode, and loses
// the group bits when the old group could not be kept (they would otherwise
// open the picture to the writer's own group).
TEST_F(Hostile, OtherUserKeepsTheModeButNotAForeignGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
  ASSERT_EQ(chmod(W().c_str(), 0777), 0);
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  if (Run(asNobody + "$E --version").status != 0)
    GTEST_SKIP() << "user 65534 cannot run " << TAVRIK_ENCODE << " from where it is built";
  struct Case {
    const char* name;
    gid_t group;
    unsigned before;
    unsigned after;
  };
  const Case cases[] = {
      {"own-group.png", 65534, 0640, 0640},
      {"root-group.png", 0, 0660, 0600},
      {"root-group-world.png", 0, 0664, 0604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = W() / c.name;
    WriteFile(file, "old");
    ASSERT_EQ(chown(file.c_str(), 65534, c.group), 0);
    ASSERT_EQ(chmod(file.c_str(), c.before), 0);
    const RunResult r = Run(asNobody + "$E -o " + c.name + " new");
    EXPECT_EQ(r.status, 0) << r.err;
    const struct stat st = Stat(file);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(DecodedFile(file), "new");
  }
}

// The access ACL goes with the rest: a picture shared with one user stays
// shared with that user and no one else. Another user who cannot keep the
// group gives the group it gets instead no rights. A new file in a folder
// with a default ACL gets what any new file there gets (here: what touch
// gets, which the script prints).
TEST_F(Hostile, ReplacedFileKeepsItsAccessAcl) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const std::string shared = "user::rw-\nuser:65534:rw-\ngroup::---\nmask::rw-\nother::---\n\n";
  struct Case {
    std::string script;  // as root; $N runs a command as nobody
    std::string acl;     // of p.png afterwards, or empty for the script's output
    uid_t owner;
    gid_t group;
  };
  const Case cases[] = {
      // The file: owner root, shared with nobody, nothing for the group.
      {"echo old > p.png; chmod 600 p.png; setfacl -m u:65534:rw p.png; $E -o p.png new", shared, 0,
       0},
      {"echo old > p.png; chmod 600 p.png; setfacl -m u:65534:rw p.png; $N $E -o p.png new", shared,
       65534, 65534},
      // Root's group had read: the new file's group (nobody's) gets nothing.
      {"echo old > p.png; chmod 640 p.png; setfacl -m u:65534:rw,g:0:r p.png; $N $E -o p.png new",
       "user::rw-\nuser:65534:rw-\ngroup::---\ngroup:0:r--\nmask::rw-\nother::---\n\n", 65534,
       65534},
      // A group that is kept keeps its entry.
      {"echo old > p.png; chgrp 65534 p.png; chmod 640 p.png; setfacl -m u:65534:rw p.png;"
       " $N $E -o p.png new",
       "user::rw-\nuser:65534:rw-\ngroup::r--\nmask::rw-\nother::---\n\n", 65534, 65534},
      // A file without an ACL gets none from the folder's default.
      {"echo old > p.png; chmod 640 p.png; setfacl -d -m u:65534:rw .; $E -o p.png new",
       "user::rw-\ngroup::r--\nother::---\n\n", 0, 0},
      {"setfacl -d -m u:65534:rw,g::r,o::- .; umask 077; $E -o p.png new && touch ref &&"
       " getfacl -nc ref",
       "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    ASSERT_EQ(chmod(W().c_str(), 0777), 0);
    const RunResult r = Run("N='" + nobody + "'; " + c.script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run("getfacl -nc p.png").out, c.acl.empty() ? r.out : c.acl);
    const struct stat st = Stat(W() / "p.png");
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(DecodedFile(W() / "p.png"), "new");
    for (const auto& name : Files(W())) EXPECT_NE(name.rfind(".tavrik", 0), 0u) << name;
  }
}

// -------------------------------------------------------------- links

TEST_F(Hostile, OutputThroughSymbolicLinksReplacesTheTarget) {
  struct Case {
    const char* script;  // writes "new" through link.png
    const char* target;  // where the picture lands, under w
  };
  const Case cases[] = {
      {"mkdir d; echo old > d/t.png; chmod 600 d/t.png; ln -s d/t.png link.png;"
       " $E -o link.png new",
       "d/t.png"},
      // A chain of links, one relative to a folder of its own.
      {"mkdir d e; echo old > e/t.png; ln -s ../e/t.png d/mid.png; ln -s d/mid.png link.png;"
       " $E -o link.png new",
       "e/t.png"},
      {"mkdir d; echo old > d/t.png; ln -s \"$W/d/t.png\" link.png; $E -o link.png new", "d/t.png"},
      // A dangling link gets its target.
      {"mkdir d; ln -s d/t.png link.png; umask 027; $E -o link.png new", "d/t.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(W() / "link.png")) << "the link was replaced";
    EXPECT_EQ(DecodedFile(W() / c.target), "new");
    EXPECT_EQ(Files(W() / fs::path(c.target).parent_path()),
              std::vector<std::string>{fs::path(c.target).filename()})
        << "a temporary file was left beside the target";
  }
  // The first case's target kept its mode; the dangling one got the umask's.
  EXPECT_EQ(Stat(W() / "d/t.png").st_mode & 0777, 0640u);
}

TEST_F(Hostile, OutputsThatCannotBeReplacedAreRefused) {
  struct Case {
    const char* script;
    const char* err;
  };
  const Case cases[] = {
      {"ln -s b.png a.png; ln -s a.png b.png; $E -o a.png x",
       "tavrik-encode: cannot write 'a.png': Too many levels of symbolic links\n"},
      // Renaming over the target would replace the device node.
      {"ln -s /dev/null a.png; $E -o a.png x",
       "tavrik-encode: cannot write 'a.png': not a regular file\n"},
      {"mkfifo a.png; $E -o a.png x", "tavrik-encode: cannot write 'a.png': not a regular file\n"},
      {"mkdir a.png; ln -s a.png b.png; $E -o b.png x",
       "tavrik-encode: cannot write 'b.png': Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(fs::symlink_status(W() / "a.png").type(), fs::file_type::regular) << "replaced";
    for (const auto& name : Files(W())) EXPECT_NE(name.rfind(".tavrik", 0), 0u) << name;
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The kernel's guard for shared folders (fs.protected_symlinks), which the
// program must apply itself since it reads links itself: another user's link
// in a sticky folder writable by all is not followed, whatever the sysctl
// says on this machine. The set-up leaves a root-only secret in w/secret and
// a shared folder w/t, as /tmp is.
TEST_F(Hostile, LinksPlantedByAnotherUserInASharedFolderAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as another user";
  ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
  const std::string setUp =
      "mkdir -m 700 secret && echo secret > secret/conf && mkdir -m 1777 t && "
      "nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; }; ";
  const std::string refused =
      "the symbolic link 't/qr.png' belongs to another user in a shared folder (sticky and "
      "writable by all) and is not followed\n";
  const TLinkCase cases[] = {
      {"nobody ln -s \"$W/secret/conf\" t/qr.png; $E -o t/qr.png hello", 2,
       "tavrik-encode: cannot write 't/qr.png': " + refused, nullptr},
      // A dangling one would create a file of the attacker's choosing.
      {"nobody ln -s ../secret/new t/qr.png; $E -o t/qr.png hello", 2,
       "tavrik-encode: cannot write 't/qr.png': " + refused, nullptr},
      // Our own link leads into theirs: every link of the chain is judged.
      {"ln -s t/qr.png mine.png; nobody ln -s ../secret/conf t/qr.png; $E -o mine.png hello", 2,
       "tavrik-encode: cannot write 'mine.png': " + refused, nullptr},
      {"printf 'hello\\nb\\n' > ids; nobody ln -s ../secret/conf t/2.png; "
       "$E --batch ids -o 't/{n}.png'",
       1,
       "tavrik-encode: line 2: cannot write 't/2.png': the symbolic link 't/2.png' belongs to "
       "another user in a shared folder (sticky and writable by all) and is not followed\n",
       "t/1.png"},
      // What the kernel allows, the program allows: the caller's own link,
      // the folder owner's, and links in folders that are not sticky.
      {"mkdir -m 700 mine; ln -s ../mine/p.png t/qr.png; $E -o t/qr.png hello", 0, "",
       "mine/p.png"},
      {"mkdir -m 1777 u; chown 65534 u; mkdir -m 777 v; nobody ln -s ../v/p.png u/qr.png;"
       " $E -o u/qr.png hello",
       0, "", "v/p.png"},
      {"mkdir -m 777 open; mkdir -m 777 v; nobody ln -s ../v/p.png open/qr.png;"
       " $E -o open/qr.png hello",
       0, "", "v/p.png"},
      {"mkdir -m 1770 g; chgrp 65534 g; mkdir -m 777 v; nobody ln -s ../v/p.png g/qr.png;"
       " $E -o g/qr.png hello",
       0, "", "v/p.png"},
  };
  for (const TLinkCase& c : cases) {
    ExpectLinkCase(setUp, c);
    for (const char* folder : {"t", "secret"})
      for (const auto& name : Files(W() / folder)) EXPECT_NE(name.rfind(".tavrik", 0), 0u) << name;
  }
}

// The kernel's guard off, as a machine may have it, for as long as a test
// runs: the program must refuse the links itself, not leave it to the
// kernel. The old setting comes back afterwards. Where /proc/sys cannot be
// written the setting stays as it is; the messages expected are still the
// program's own, which the kernel's refusal would not give.
class TProtectedSymlinksOff {
 public:
  TProtectedSymlinksOff() : FOld(tavrik_cli_test::ReadFile(kSetting)) {
    WriteFile(kSetting, "0\n");
  }
  ~TProtectedSymlinksOff() { WriteFile(kSetting, FOld); }
  TProtectedSymlinksOff(const TProtectedSymlinksOff&) = delete;
  TProtectedSymlinksOff& operator=(const TProtectedSymlinksOff&) = delete;

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
  std::string FOld;
};

// The same rule for a link anywhere on the path: a folder on the way, or a
// link met while following another.
TEST_F(Hostile, FolderLinksPlantedByAnotherUserInASharedFolderAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links as another user";
  const TProtectedSymlinksOff guardOff;
  ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
  const std::string setUp =
      "mkdir -m 700 secret && echo secret > secret/conf && mkdir -m 1777 t && "
      "nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; }; ";
  const auto refused = [](const std::string& Name, const std::string& Link) {
    return "cannot write " + Name + ": the symbolic link '" + Link +
           "' belongs to another user in a shared folder (sticky and writable by all) and is "
           "not followed\n";
  };
  const TLinkCase cases[] = {
      {"nobody ln -s \"$W/secret\" t/d; $E --format png -o t/d/conf hello", 2,
       "tavrik-encode: " + refused("'t/d/conf'", "t/d"), nullptr},
      {"nobody ln -s ../secret t/d; $E -o t/d/new.png hello", 2,
       "tavrik-encode: " + refused("'t/d/new.png'", "t/d"), nullptr},
      // A chain: our own link leads through theirs.
      {"ln -s t/d mine; nobody ln -s ../secret t/d; $E --format png -o mine/conf hello", 2,
       "tavrik-encode: " + refused("'mine/conf'", "t/d"), nullptr},
      {"ln -s t/d/conf mine.png; nobody ln -s ../secret t/d; $E -o mine.png hello", 2,
       "tavrik-encode: " + refused("'mine.png'", "t/d"), nullptr},
      // Their link deeper down, behind a folder of ours in the shared one.
      {"mkdir -m 1777 t/u; nobody ln -s \"$W/secret\" t/u/d; $E --format png -o \"$W/t/u/d/conf\" "
       "hello",
       2,
       "tavrik-encode: " +
           refused("'" + (W() / "t/u/d/conf").string() + "'", (W() / "t/u/d").string()),
       nullptr},
      {"printf 'hello\\n' > ids; nobody ln -s ../secret t/d; $E --batch ids -o 't/d/{n}.png'", 1,
       "tavrik-encode: line 1: " + refused("'t/d/1.png'", "t/d"), nullptr},
      {"nobody ln -s ../secret t/d; $E --parts 2 -o 't/d/{n}.png' hello", 2,
       "tavrik-encode: " + refused("'t/d/1.png'", "t/d"), nullptr},
      // Allowed: our own folder link, the folder owner's, and one in a
      // folder that is not sticky; a chain of them.
      {"mkdir -m 700 mine; ln -s ../mine t/d; $E -o t/d/p.png hello", 0, "", "mine/p.png"},
      {"mkdir -m 1777 u; chown 65534 u; mkdir -m 777 v; nobody ln -s ../v u/d;"
       " $E -o u/d/p.png hello",
       0, "", "v/p.png"},
      {"mkdir -m 777 open v; nobody ln -s ../v open/d; ln -s open/d/p.png l.png; $E -o l.png hello",
       0, "", "v/p.png"},
  };
  for (const TLinkCase& c : cases) ExpectLinkCase(setUp, c);
}

// What the manual says of hard links: the name gets a new file, the other
// names keep the old one.
TEST_F(Hostile, HardLinkedOutputGetsANewFile) {
  const RunResult r = Run("$E -o p.png old && ln p.png other.png && $E -o p.png new");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(DecodedFile(W() / "p.png"), "new");
  EXPECT_EQ(DecodedFile(W() / "other.png"), "old");
  EXPECT_NE(Stat(W() / "p.png").st_ino, Stat(W() / "other.png").st_ino);
}

// Whether this folder's file system makes files without a name (O_TMPFILE).
bool MakesUnnamedFiles(const fs::path& Folder) {
  const int fd = open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A new file is written without a name and linked into place, so it is
// never renamed (the preloaded $P would signal a rename). Where the file
// system has no unnamed files, the link cannot be made, or the name is
// taken meanwhile (each made so by the preloaded $F), it is written under a
// temporary name and renamed, as a replaced file is: the name taken is
// replaced, a signal at that rename leaves nothing behind. Either way the
// pictures are whole and follow the umask.
TEST_F(Hostile, NewFilesAreLinkedIntoPlaceOrElseRenamed) {
  struct Case {
    std::string faults;  // the environment for $F
    bool renamed;
  };
  const auto set = [](const char* Name, int Value) { return Name + ("=" + std::to_string(Value)); };
  const Case cases[] = {
      {"", !MakesUnnamedFiles(W())},
      {set("TAVRIK_TEST_UNNAMED_OPEN_ERRNO", EOPNOTSUPP), true},
      {set("TAVRIK_TEST_UNNAMED_OPEN_ERRNO", EISDIR), true},  // a kernel without O_TMPFILE
      {set("TAVRIK_TEST_UNNAMED_OPEN_ERRNO", EINVAL), true},
      {set("TAVRIK_TEST_LINK_ERRNO", ENOENT), true},  // no /proc
      {set("TAVRIK_TEST_LINK_ERRNO", EPERM), true},   // no hard links
      {"TAVRIK_TEST_TAKE_NAME_AT_LINK=1", true},
  };
  const std::string log = (dir / "faults").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    fs::remove_all(W());
    fs::create_directory(W());
    fs::remove(log);
    const std::string faults = "export " + std::string(kPreloadAfterSanitizer) +
                               "LD_PRELOAD=\"$F\" TAVRIK_TEST_FAULT_LOG='" + log + "' " + c.faults +
                               "; ";
    RunResult r = Run("printf 'a\\nb\\nc\\n' >ids; mkdir b; umask 027; " + faults +
                      "$E -o p.png new && $E --batch ids -o 'b/{n}.png'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Files(W()), (std::vector<std::string>{"b", "ids", "p.png"}));
    EXPECT_EQ(Files(W() / "b"), (std::vector<std::string>{"1.png", "2.png", "3.png"}));
    EXPECT_EQ(DecodedFile(W() / "p.png"), "new");
    EXPECT_EQ(DecodedFile(W() / "b" / "3.png"), "c");
    for (const char* name : {"p.png", "b/1.png", "b/2.png", "b/3.png"})
      EXPECT_EQ(Stat(W() / name).st_mode & 07777, 0640u) << name;
    // Each fault was met, once a file.
    EXPECT_EQ(Lines(ReadFile(log)), c.faults.empty() ? 0 : 4);

    r = Run(faults + "export LD_PRELOAD=\"$F $P\" TAVRIK_TEST_SIGNAL_AT_RENAME=" +
            std::to_string(SIGTERM) + "; exec $E -o q.png new");
    EXPECT_EQ(r.status, c.renamed ? 128 + SIGTERM : 0) << r.err;
    for (const auto& name : Files(W())) EXPECT_NE(name.rfind(".tavrik", 0), 0u) << name;
  }
  // A link refused for a cause that a rename would meet too is an error.
  fs::remove_all(W());
  fs::create_directory(W());
  const RunResult r = Run("export " + std::string(kPreloadAfterSanitizer) + "LD_PRELOAD=\"$F\" " +
                          set("TAVRIK_TEST_LINK_ERRNO", EACCES) + "; $E -o p.png new");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tavrik-encode: cannot write 'p.png': Permission denied\n");
  EXPECT_EQ(Files(W()), std::vector<std::string>{});
}

// ----------------------------------------------------------- sequences

// A --parts sequence is replaced whole or not at all. A signal sent at the
// first rename (by the preloaded $P, as kill would send it) acts once every
// part is in place: the program dies by it, and the sequence is the new one.
TEST_F(Hostile, ASignalDuringTheRenamesActsOnceTheSequenceIsWhole) {
  const std::string setUp =
      "mkdir ref && $E --parts 3 -o 'ref/n-{n}.png' 'the new sequence, in three parts' && "
      "$E --parts 3 -o 'n-{n}.png' 'the old sequence, also three' && "
      "export " +
      std::string(kPreloadAfterSanitizer) + "LD_PRELOAD=\"$P\" TAVRIK_TEST_SIGNAL_AT_RENAME=";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(W());
    fs::create_directory(W());
    // exec: the shell would report the signal on stderr.
    const RunResult r =
        Run(setUp + std::to_string(signal) +
            " && exec $E --parts 3 -o 'n-{n}.png' 'the new sequence, in three parts'");
    EXPECT_EQ(r.status, 128 + signal) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Files(W()), (std::vector<std::string>{"n-1.png", "n-2.png", "n-3.png", "ref"}));
    for (const char* part : {"n-1.png", "n-2.png", "n-3.png"})
      EXPECT_EQ(ReadFile(W() / part), ReadFile(W() / "ref" / part))
          << part << " is not the new one";
  }
}

// Before the first rename every target is checked as the kernel will judge
// the rename: in a sticky folder (t, as /tmp) another user's file can be
// replaced only by its owner, the folder's owner or root. The old sequence
// t/n-1.png to t/n-3.png is nobody's but for the last, root's (writable by
// all, so that only the rename is refused).
TEST_F(Hostile, ATargetThatCannotBeReplacedLeavesTheOldSequenceWhole) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
  ASSERT_EQ(chmod(W().c_str(), 0777), 0);
  const std::string setUp =
      "nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; }; "
      "mkdir -m 1777 t && nobody $E --parts 3 -o 't/n-{n}.png' 'the old sequence, also three' && "
      "chown 0 t/n-3.png && chmod 666 t/n-3.png && mkdir old && cp t/n-* old/ && ";
  if (Run(setUp + "nobody $E --version").status != 0)
    GTEST_SKIP() << "user 65534 cannot run " << TAVRIK_ENCODE << " from where it is built";
  struct Case {
    std::string script;
    int status;
    std::string err;
  };
  const std::string run = "$E --parts 3 -o 't/n-{n}.png' 'the new sequence, in three parts'";
  const Case cases[] = {
      {"nobody " + run, 2, "tavrik-encode: cannot write 't/n-3.png': Operation not permitted\n"},
      // The folder's owner and root may.
      {"chown 65534 t && nobody " + run, 0, ""},
      {run, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    ASSERT_EQ(chmod(W().c_str(), 0777), 0);
    const RunResult r = Run(setUp + c.script);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Files(W() / "t"), (std::vector<std::string>{"n-1.png", "n-2.png", "n-3.png"}));
    for (const char* part : {"n-1.png", "n-2.png", "n-3.png"})
      EXPECT_EQ(ReadFile(W() / "t" / part) == ReadFile(W() / "old" / part), c.status != 0)
          << part << (c.status != 0 ? " was replaced" : " was not replaced");
  }
}

// Two outputs of one run that are one file would replace each other, and an
// output that is the batch file would replace the list. --parts refuses the
// run before writing anything; --batch refuses the line and writes the
// others. Hard links are two names: each gets its own new file.
TEST_F(Hostile, OutputsThatAreOneFileAreRefused) {
  struct Case {
    std::string script;
    int status;
    std::string err;
    std::vector<std::string> regular;                        // the regular files in w, at any depth
    std::vector<std::pair<std::string, std::string>> texts;  // a picture and what zbar reads
    std::vector<std::pair<std::string, std::string>> kept;   // a file and its bytes
  };
  const std::string lines = "printf 'a\\nb\\nc\\n' > l; ";
  const std::string parts = " --parts 2 -o 'n-{n}.png' 'the text of two parts'";
  const Case cases[] = {
      {"ln -s n-2.png n-1.png; $E" + parts,
       2,
       "tavrik-encode: cannot write 'n-2.png': it is the same file as 'n-1.png'\n",
       {},
       {},
       {}},
      {"mkdir d; ln -s d d1; ln -s d d2; $E --parts 2 -o 'd{n}/f.png' 'the text of two parts'",
       2,
       "tavrik-encode: cannot write 'd2/f.png': it is the same file as 'd1/f.png'\n",
       {},
       {},
       {}},
      {"$E -o n-2.png old; ln n-2.png n-1.png; $E" + parts, 0, "", {"n-1.png", "n-2.png"}, {}, {}},
      {lines + "ln -s 1.png 3.png; $E --batch l -o '{n}.png'",
       1,
       "tavrik-encode: line 3: cannot write '3.png': it is the same file as line 1's output "
       "'1.png'\n",
       {"1.png", "2.png", "l"},
       {{"1.png", "a"}, {"2.png", "b"}},
       {}},
      {lines + "ln -s 3.png 1.png; $E --batch l -o '{n}.png'",
       1,
       "tavrik-encode: line 3: cannot write '3.png': it is the same file as line 1's output "
       "'1.png'\n",
       {"2.png", "3.png", "l"},
       {{"3.png", "a"}, {"2.png", "b"}},
       {}},
      {lines + "mkdir d; ln -s d d1; ln -s d d2; mkdir d3; $E --batch l -o 'd{n}/f.png'",
       1,
       "tavrik-encode: line 2: cannot write 'd2/f.png': it is the same file as line 1's output "
       "'d1/f.png'\n",
       {"d/f.png", "d3/f.png", "l"},
       {{"d/f.png", "a"}, {"d3/f.png", "c"}},
       {}},
      {"printf 'a\\nb\\n' > 1.txt; $E --batch 1.txt -o '{n}.txt'",
       1,
       "tavrik-encode: line 1: cannot write '1.txt': it is the batch file '1.txt'\n",
       {"1.txt", "2.txt"},
       {},
       {{"1.txt", "a\nb\n"}}},
      {"printf 'a\\nb\\n' > list.txt; ln -s list.txt 2.txt; $E --batch list.txt -o '{n}.txt'",
       1,
       "tavrik-encode: line 2: cannot write '2.txt': it is the batch file 'list.txt'\n",
       {"1.txt", "list.txt"},
       {},
       {{"list.txt", "a\nb\n"}}},
      {"printf 'a\\nb\\n' > 2.txt; $E --batch - -o '{n}.txt' < 2.txt",
       1,
       "tavrik-encode: line 2: cannot write '2.txt': it is the batch file, read from standard "
       "input\n",
       {"1.txt", "2.txt"},
       {},
       {{"2.txt", "a\nb\n"}}},
      {lines + "ln l 1.png; $E --batch l -o '{n}.png'",
       0,
       "",
       {"1.png", "2.png", "3.png", "l"},
       {{"1.png", "a"}},
       {{"l", "a\nb\nc\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> regular;
    for (const auto& e : fs::recursive_directory_iterator(W()))
      if (fs::is_regular_file(e.symlink_status()))
        regular.push_back(fs::relative(e.path(), W()).string());
    std::sort(regular.begin(), regular.end());
    EXPECT_EQ(regular, c.regular);
    for (const auto& [name, text] : c.texts) EXPECT_EQ(DecodedFile(W() / name), text) << name;
    for (const auto& [name, bytes] : c.kept) EXPECT_EQ(ReadFile(W() / name), bytes) << name;
  }
}

// ------------------------------------------------------- endless input

TEST_F(Hostile, StandardInputIsReadOnlyUpToItsBound) {
  const std::string tooLong =
      "tavrik-encode: the text is too long for a QR Code symbol: more than 32768 bytes on "
      "standard input, and the largest symbol holds 7089 digits\n";
  struct Case {
    std::string script;
    int status;
    std::string err;
  };
  std::vector<Case> cases = {
      {"head -c 100000000 /dev/zero | $E -o y.png", 1, tooLong},
      {"head -c 32769 /dev/zero | tr '\\0' 7 | $E --encoding numeric -o y.png", 1, tooLong},
      // At the bound the encoder itself gives the exact count.
      {"head -c 32768 /dev/zero | tr '\\0' 7 | $E --encoding numeric -o y.png", 1,
       "tavrik-encode: the text is too long for a QR Code symbol: 32768 digits, and the largest "
       "symbol (version 40) at level L holds 7089\n"},
  };
  // Without the bound these read until the memory limit and aborted. (A
  // sanitizer's shadow memory does not start under an address space limit.)
  if (!kSanitized) {
    cases.push_back({"yes | prlimit --as=600000000 $E -o y.png", 1, tooLong});
    cases.push_back({"yes | (ulimit -v 600000; $E)", 1, tooLong});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Files(W()), std::vector<std::string>{});
  }
  // The largest symbol's worth still passes through standard input.
  const RunResult fits =
      Run("head -c 7089 /dev/zero | tr '\\0' 7 | $E --encoding numeric -o y.png");
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(DecodedFile(W() / "y.png"), std::string(7089, '7'));
}

// --parts reads 16 symbols' worth: 3 bytes of UTF-8 for each of the 113424
// code units a sequence may have; more is refused unread.
TEST_F(Hostile, StandardInputOfASequenceIsReadUpToItsOwnBound) {
  const RunResult digits = Run(
      "head -c 40000 /dev/zero | tr '\\0' 7 | $E --encoding numeric --parts auto -o 'y{n}.png'");
  EXPECT_EQ(digits.status, 0) << digits.err;
  // 7083 digits beside each header: six symbols.
  EXPECT_TRUE(fs::exists(W() / "y6.png"));
  EXPECT_FALSE(fs::exists(W() / "y7.png"));
  const RunResult over = Run("head -c 340273 /dev/zero | tr '\\0' 7 | $E --parts 16 -o 'z{n}.png'");
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err,
            "tavrik-encode: the text is too long for 16 QR Code symbols, the most a sequence has: "
            "more than 340272 bytes on standard input, and 16 symbols hold 113424 digits at "
            "most\n");
  // At the bound the library counts what it was given.
  const RunResult at = Run("head -c 340272 /dev/zero | tr '\\0' 7 | $E --parts 16 -o 'z{n}.png'");
  EXPECT_EQ(at.status, 1);
  EXPECT_EQ(
      at.err.rfind("tavrik-encode: the text is too long for any symbol or sequence: 340272", 0), 0u)
      << at.err;
  EXPECT_FALSE(fs::exists(W() / "z1.png"));
}

// ------------------------------------------------------- byte order marks

// Windows editors and spreadsheets start a UTF-8 file with EF BB BF. One
// such mark before the first line of a batch, or before standard input, is
// no part of the text; a second mark, or one later on, is.
TEST_F(Hostile, OneLeadingByteOrderMarkIsDropped) {
  struct Case {
    const char* script;
    std::vector<std::pair<const char*, std::string>> files;  // name, what zbar reads
  };
  const Case cases[] = {
      {"printf '\\357\\273\\277TICKET-001\\r\\nTICKET-002\\r\\n' > bom.txt;"
       " $E --batch bom.txt -o 'o{n}.png'",
       {{"o1.png", "TICKET-001"}, {"o2.png", "TICKET-002"}}},
      {"printf '\\357\\273\\277TICKET-001\\nTICKET-002\\n' | $E --batch - -o 'o{n}.png'",
       {{"o1.png", "TICKET-001"}, {"o2.png", "TICKET-002"}}},
      {"printf '\\357\\273\\277\\nx\\n' | $E --batch - -o 'o{n}.png'",
       {{"o1.png", ""}, {"o2.png", "x"}}},
      {"printf '\\357\\273\\277hello\\n' | $E -o o.png", {{"o.png", "hello"}}},
      {"printf '\\357\\273\\277' | $E -o o.png", {{"o.png", ""}}},
      {"printf '\\357\\273\\277\\357\\273\\277x' | $E --encoding utf-8 -o o.png",
       {{"o.png", "\xEF\xBB\xBFx"}}},
      {"printf 'a\\n\\357\\273\\277b\\n' | $E --batch - --encoding utf-8 -o 'o{n}.png'",
       {{"o1.png", "a"},
        {"o2.png",
         "\xEF\xBB\xBF"
         "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "a mark read as text warns of a character without a Shift-JIS form";
    for (const auto& [name, text] : c.files) EXPECT_EQ(DecodedFile(W() / name), text) << name;
  }
  // The mark does not count against the bound on standard input.
  const RunResult r =
      Run("{ printf '\\357\\273\\277'; head -c 32768 /dev/zero | tr '\\0' 7; } |"
          " $E --encoding numeric -o y.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tavrik-encode: the text is too long for a QR Code symbol: 32768 digits, and the "
            "largest symbol (version 40) at level L holds 7089\n");
}

// ------------------------------------------------------ standard output

TEST_F(Hostile, FailedWritesToStandardOutputExitTwo) {
  const char* const scripts[] = {
      "$E --help >/dev/full",  "$E --version >/dev/full", "$E hello >/dev/full",
      "$E --invert hello >&-", "$E --help >&-",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const RunResult r = Run(script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tavrik-encode: cannot write to standard output: ", 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
  }
}

// ------------------------------------------------------------ messages

TEST_F(Hostile, NamesInMessagesAreQuotedOnOneLine) {
  struct Case {
    const char* script;
    std::string shown;  // how the name appears in the message
  };
  const Case cases[] = {
      {"$E -o \"$(printf 'no/such\\nfolder.png')\" x", "'no/such\\nfolder.png'"},
      {"$E -o \"$(printf 'no/\\033[2Jwipe.png')\" x", "'no/\\x1B[2Jwipe.png'"},
      {"$E -o \"$(printf 'pic\\r\\n.jpg')\" x", "'pic\\r\\n.jpg'"},
      {"$E \"$(printf -- '--bo\\ngus')\" x", "'--bo\\ngus'"},
      {"$E --encoding \"$(printf 'utf\\n8')\" x", "'utf\\n8'"},
      {"$E --level \"L$(printf '\\nQ')\" x", "'L\\nQ'"},
      {"$E --scale \"$(printf '4\\t')x\" x", "'4\\tx'"},
      {"$E -o \"$(printf \"no/it's\\\\\\\\.png\")\" x", "'no/it\\'s\\\\.png'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    EXPECT_EQ(Files(W()), std::vector<std::string>{});
  }
}

// Every message that shows a name or a value, each given a newline or an
// escape sequence and a bidirectional control (U+202E would show
// "gnp.exe" as "exe.png"): one line, nothing raw. $C holds the controls'
// kind of names: ESC [ 2 J, a newline, U+202E.
TEST_F(Hostile, EveryNameAndValueInAMessageIsEscaped) {
  const std::string bad = "\\x1B[2J\\n\\u202Ex";
  struct Case {
    std::string script;
    int status;
    std::string message;  // the whole line, without "tavrik-encode: " and "\n"
  };
  const Case cases[] = {
      {"$E \"$C\" x", 2, "unknown option '-" + bad + "' (see --help)"},
      {"$E --encoding \"$C\" x", 2,
       "unknown encoding '-" + bad +
           "': use auto, numeric, alphanumeric, latin-1, utf-8, utf-8-bom, shift-jis, optimal or "
           "lossless (see --help)"},
      {"$E --level \"$C\" x", 2, "unknown level '-" + bad + "': use L, M, Q or H (see --help)"},
      {"$E --quiet-zone \"$C\" x", 2,
       "--quiet-zone takes a whole number from 0 to 100, not '-" + bad + "' (see --help)"},
      {"$E --dpi \"$C\" x", 2,
       "--dpi takes a whole number from 1 to 100000, not '-" + bad + "' (see --help)"},
      {"$E --background \"$C\" x", 2,
       "--background takes a colour #RRGGBB or #RRGGBBAA, not '-" + bad + "' (see --help)"},
      {"$E --format \"$C\" x", 2,
       "unknown format '-" + bad + "': use png, svg or txt (see --help)"},
      {"$E -o \"$C\" x", 2,
       "cannot tell the picture format of '-" + bad +
           "': name it .png, .svg or .txt, or give --format (see --help)"},
      {"$E -o \"no/$C.png\" x", 2, "cannot write 'no/-" + bad + ".png': No such file or directory"},
      {"$E --clipboard -o /dev/stdout x", 2,
       "--clipboard and -o '/dev/stdout' (standard output) do not go together; write the "
       "picture to a file (see --help)"},
      {"$E --batch l -o \"$C.png\"", 2,
       "the output name '-" + bad +
           ".png' has no {n}: every line would write the same file (see --help)"},
      {"$E --batch l -o \"$C{n:0}.png\"", 2,
       "the output name '-" + bad +
           "{n:0}.png' has '{n:0}': the width W of {n:W} is one digit, 1 to 9 (see --help)"},
      {"$E --batch l -o \"no$C/{n}.png\"", 2,
       "cannot write into 'no-" + bad + "/': No such file or directory"},
      {"$E --batch \"in$C\" -o '{n}.png'", 2,
       "cannot read 'in-" + bad + "': No such file or directory"},
      {"mkdir \"in$C\"; $E --batch \"in$C\" -o '{n}.png'", 2,
       "cannot read 'in-" + bad + "' after line 0: Is a directory"},
      {"mkdir -- \"${C}1.png\"; $E --batch l -o \"$C{n}.png\"", 1,
       "line 1: cannot write '-" + bad + "1.png': Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    WriteFile(W() / "l", "a\n");
    const RunResult r = Run("C=\"$(printf -- '-\\033[2J\\n\\342\\200\\256x')\"; " + c.script);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "tavrik-encode: " + c.message + "\n");
    EXPECT_EQ(Lines(r.err), 1);
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
    EXPECT_EQ(r.err.find("\xE2\x80\xAE"), std::string::npos);
  }
}

// ---------------------------------------------------------- small ones

// Each says what is wrong, or does what the user meant.
TEST_F(Hostile, SmallMistakesGetAnAnswerThatFits) {
  struct Case {
    const char* script;
    int status;
    std::string err;
    std::vector<std::pair<const char*, std::string>> files;  // name, what zbar reads
  };
  const std::string width = "': the width W of {n:W} is one digit, 1 to 9 (see --help)\n";
  const Case cases[] = {
      {"$E --batch l -o '{n:0}.png'",
       2,
       "tavrik-encode: the output name '{n:0}.png' has '{n:0}" + width,
       {}},
      {"$E --batch l -o '{n:10}.png'",
       2,
       "tavrik-encode: the output name '{n:10}.png' has '{n:10}" + width,
       {}},
      {"$E --batch l -o '{n}{n:x}.png'",
       2,
       "tavrik-encode: the output name '{n}{n:x}.png' has '{n:x}" + width,
       {}},
      {"$E --clipboard --format svg x",
       2,
       "tavrik-encode: --clipboard takes a PNG picture; --format 'svg' needs -o FILE for its own "
       "picture (see --help)\n",
       {}},
      {"$E < /",
       2,
       "tavrik-encode: cannot read the text from standard input: Is a directory\n",
       {}},
      // Standard output by another name is standard output, pipe or file.
      // (A pipe through a FIFO, so that the status is the program's.)
      {"mkfifo f; cat f > p.png & $E -o /dev/stdout hello > f; s=$?; wait; rm f; exit $s",
       0,
       "",
       {{"p.png", "hello"}}},
      {"$E -o /dev/stdout hello > p.png", 0, "", {{"p.png", "hello"}}},
      {"mkfifo f; cat f >/dev/null & $E -o /dev/fd/3 --format png hello 3>f; s=$?; wait; rm f;"
       " exit $s",
       2,
       "tavrik-encode: cannot write '/dev/fd/3': not a regular file\n",
       {}},
      // An endless line is reported at the bound, and ends the batch.
      {"$E --batch /dev/zero -o '{n}.png'",
       1,
       "tavrik-encode: line 1: longer than 32768 bytes, more than any QR Code symbol holds; the "
       "batch stops here, as what follows cannot be trusted to start a line\n",
       {}},
      // Nothing on standard input is the empty text.
      {"printf '' | $E -o e.png", 0, "", {{"e.png", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove_all(W());
    fs::create_directory(W());
    WriteFile(W() / "l", "a\n");
    const RunResult r = Run(c.script);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> expected{"l"};
    for (const auto& [name, text] : c.files) {
      EXPECT_EQ(DecodedFile(W() / name), text) << name;
      expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(W()), expected);
  }
}

}  // namespace
