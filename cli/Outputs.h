// A file that appears whole or not at all.
#pragma once

#include <cstdio>
#include <string>

namespace tavrik_cli {

// A file written under a temporary name beside its destination and renamed
// into place on Commit; dropped if never committed.
class TAtomicFile {
 public:
  TAtomicFile() = default;
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;
  ~TAtomicFile();

  bool Open(const std::string& Path, std::string& Error);
  std::FILE* Stream() { return FStream; }
  bool Commit(std::string& Error);

 private:
  void Discard();

  std::string FPath;
  std::string FTempPath;
  std::FILE* FStream = nullptr;
};

}  // namespace tavrik_cli
