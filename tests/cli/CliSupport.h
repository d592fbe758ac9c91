// What the tests of tavrik-encode share: running a process with its input
// and capturing its output, a scratch folder per test, reading pictures back
// and the checks every usage error must pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ZbarDecode.h"

namespace tavrik_cli_test {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out;
  std::string err;
};

// A process to start: Argv[0] is the program's path. Env holds the whole
// environment (see EnvironmentWith); Input becomes its standard input, and
// standard output and error are captured through files in Scratch. A
// process still running after KillAfter seconds (when above 0) is killed
// and reported as a failure: a guard against hanging, not a speed check.
struct Process {
  std::vector<std::string> Argv;
  std::vector<std::string> Env;
  std::string Input;
  fs::path Folder;  // the working folder
  fs::path Scratch;
  int KillAfter = 0;
};

RunResult RunProcess(const Process& P);

// This process's environment with the changes: NAME=VALUE replaces or adds
// the variable, NAME alone removes it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& Changes);

std::string ReadFile(const fs::path& Path);
void WriteFile(const fs::path& Path, const std::string& Data);
int Lines(const std::string& Text);

// A PNG as 0xAARRGGBB words, as the window's bitmaps hold them.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

std::optional<Picture> ReadPng(const fs::path& Path);
tavrik_test::GrayImage ToGray(const Picture& P);
// The bytes zbar reads from a PNG file, as they are; "(unreadable)" or "(no
// symbol)" when there are none.
std::string DecodedText(const fs::path& Path);

// The modules of a picture drawn at Scale pixels per module with a quiet
// zone of Quiet modules, sampled at their centres; empty (Width 0) when
// the picture does not divide into whole modules or its quiet zone holds a
// dark pixel.
struct Modules {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dark;  // dark[y * width + x], quiet zone left out
};
Modules SampleModules(const Picture& P, int Scale, int Quiet);

// Pictures of equal height side by side, as zbar should see a structured
// append sequence printed in a row.
tavrik_test::GrayImage InARow(const std::vector<Picture>& Pictures);

// A fresh folder per test (gone afterwards), in which tavrik-encode runs.
class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // tavrik-encode with the arguments and standard input, in the test's
  // folder; Env as for EnvironmentWith.
  RunResult Run(const std::vector<std::string>& Args, const std::string& Input = "",
                const std::vector<std::string>& Env = {}, int KillAfter = 0);

  // The files the program left in the test's folder.
  std::vector<std::string> Files() const;

  // Runs Args and checks what every usage error gives: status 2, one line
  // on stderr starting "tavrik-encode: ", nothing on stdout, and no file
  // written or removed: the folder holds Kept afterwards.
  void ExpectUsageError(const std::vector<std::string>& Args,
                        const std::vector<std::string>& Kept = {});

  fs::path dir;
};

// "--name value text" for SCOPED_TRACE.
std::string Shown(const std::vector<std::string>& Args);

}  // namespace tavrik_cli_test
