// What one file of `tavrik-encode --batch` costs, stage by stage: the ids
// the batch benchmark writes (ID-00007919 and on: version 1 at scale 4,
// 116 x 116 pixels), each stage over all of them in one thread, CPU time
// (user + system) per file, the median of interleaved runs:
//   encode   the text to a module grid;
//   png      the grid to PNG bytes in memory (libpng and zlib);
//   write    the grid to its file as the batch writes it (PNG, the held
//            folder, a file with no name linked into place);
//   both     png, then unnamed below, file by file: the least a PNG file
//            that appears whole costs, as the two share the caches;
// and the kernel alone, writing the same PNG bytes with bare system calls:
//   unnamed  O_TMPFILE, write, linkat of /proc/self/fd/N, close;
//   plain    O_CREAT | O_EXCL, write, close (no file appears whole);
//   rename   a named temporary file, write, close, renameat.
// Each run writes into a fresh folder under Folder.
//   file_costs Folder [runs [stage ...]]   (default 15 runs of 1000 files, every stage)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BenchInputs.h"
#include "EncoderStages.h"
#include "ModuleGrid.h"
#include "PictureFiles.h"
#include "PngWriter.h"
#include "VelmarQREncoder.h"

namespace {

constexpr int kFiles = 1000;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string Id(int N) {
  char id[16];
  std::snprintf(id, sizeof id, "ID-%08d", N * 7919);
  return id;
}

tavrik::TModuleGrid Encode(const std::string& Text) {
  velmar::TEncoderStages encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(tavrik_bench::Widen(Text), velmar::qrISO88591,
                      velmar::TErrorCorrectionLevel::L(), velmar::TSymbolRequest{}, record);
  if (record.Matrix() == nullptr) {
    std::fprintf(stderr, "file_costs: %s was not encoded\n", Text.c_str());
    std::exit(1);
  }
  return tavrik::TModuleGrid(*record.Matrix(), record.Version(), 4);
}

void Check(bool Done, const char* What) {
  if (Done) return;
  std::perror(What);
  std::exit(1);
}

std::string Name(int N) { return std::to_string(N) + ".png"; }

void WriteUnnamed(int Folder, int N, const std::vector<uint8_t>& Png) {
  const int fd = openat(Folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  Check(fd >= 0, "O_TMPFILE");
  Check(write(fd, Png.data(), Png.size()) == static_cast<ssize_t>(Png.size()), "write");
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  Check(linkat(AT_FDCWD, self.c_str(), Folder, Name(N).c_str(), AT_SYMLINK_FOLLOW) == 0, "linkat");
  close(fd);
}

void WritePlain(int Folder, int N, const std::vector<uint8_t>& Png) {
  const int fd = openat(Folder, Name(N).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  Check(fd >= 0, "create");
  Check(write(fd, Png.data(), Png.size()) == static_cast<ssize_t>(Png.size()), "write");
  close(fd);
}

void WriteRenamed(int Folder, int N, const std::vector<uint8_t>& Png) {
  const std::string temporary = ".tmp-" + Name(N);
  const int fd = openat(Folder, temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  Check(fd >= 0, "create");
  Check(write(fd, Png.data(), Png.size()) == static_cast<ssize_t>(Png.size()), "write");
  close(fd);
  Check(renameat(Folder, temporary.c_str(), Folder, Name(N).c_str()) == 0, "renameat");
}

struct TStage {
  const char* Name;
  std::function<void(const std::string& Folder)> Run;  // all the files, into Folder
  std::vector<double> PerFile;                         // microseconds, one per run
};

void WithFolder(const std::string& Folder, const std::function<void(int)>& Body) {
  const int fd = open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  Check(fd >= 0, Folder.c_str());
  Body(fd);
  close(fd);
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: file_costs Folder [runs]\n");
    return 2;
  }
  const std::string root = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  std::vector<std::string> ids;
  std::vector<tavrik::TModuleGrid> grids;
  std::vector<std::vector<uint8_t>> pngs(kFiles);
  tavrik_files::TPictureSettings picture;
  picture.Format = tavrik::TPictureFormat::Png;
  for (int n = 1; n <= kFiles; ++n) {
    ids.push_back(Id(n));
    grids.push_back(Encode(ids.back()));
    std::string error;
    Check(tavrik::EncodePng(grids.back(), picture.Style, pngs[n - 1], error), "PNG");
  }
  std::vector<TStage> stages = {
      {"encode",
       [&](const std::string&) {
         for (const std::string& id : ids) Encode(id);
       },
       {}},
      {"png",
       [&](const std::string&) {
         std::vector<uint8_t> out;
         std::string error;
         for (const auto& grid : grids) {
           out.clear();
           tavrik::EncodePng(grid, picture.Style, out, error);
         }
       },
       {}},
      {"write",
       [&](const std::string& Folder) {
         const tavrik_files::TOutputFolder folder(Folder + "/");
         tavrik_files::TWriteFailure failure;
         for (int n = 1; n <= kFiles; ++n)
           Check(tavrik_files::WritePictureFile(folder, Name(n), grids[n - 1], picture, failure),
                 failure.Reason.c_str());
       },
       {}},
      {"both",
       [&](const std::string& Folder) {
         WithFolder(Folder, [&](int fd) {
           std::vector<uint8_t> out;
           std::string error;
           for (int n = 1; n <= kFiles; ++n) {
             out.clear();
             tavrik::EncodePng(grids[n - 1], picture.Style, out, error);
             WriteUnnamed(fd, n, out);
           }
         });
       },
       {}},
      {"unnamed",
       [&](const std::string& Folder) {
         WithFolder(Folder, [&](int fd) {
           for (int n = 1; n <= kFiles; ++n) WriteUnnamed(fd, n, pngs[n - 1]);
         });
       },
       {}},
      {"plain",
       [&](const std::string& Folder) {
         WithFolder(Folder, [&](int fd) {
           for (int n = 1; n <= kFiles; ++n) WritePlain(fd, n, pngs[n - 1]);
         });
       },
       {}},
      {"rename",
       [&](const std::string& Folder) {
         WithFolder(Folder, [&](int fd) {
           for (int n = 1; n <= kFiles; ++n) WriteRenamed(fd, n, pngs[n - 1]);
         });
       },
       {}},
  };
  if (argc > 3) {
    const std::set<std::string> named(argv + 3, argv + argc);
    stages.erase(std::remove_if(stages.begin(), stages.end(),
                                [&](const TStage& stage) { return named.count(stage.Name) == 0; }),
                 stages.end());
  }
  int folders = 0;
  for (int run = 0; run < runs; ++run)
    for (TStage& stage : stages) {
      const std::string folder = root + "/" + std::to_string(++folders);
      Check(mkdir(folder.c_str(), 0755) == 0, folder.c_str());
      const double start = CpuSeconds();
      stage.Run(folder);
      stage.PerFile.push_back((CpuSeconds() - start) * 1e6 / kFiles);
    }
  std::printf("stage microseconds\n");
  for (const TStage& stage : stages) std::printf("%s %.2f\n", stage.Name, Median(stage.PerFile));
  return 0;
}
