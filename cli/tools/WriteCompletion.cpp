// Writes tavrik-encode's bash completion, made from its option table, to the
// file named by the one argument.
#include <cstdio>
#include <string>

#include "OptionTable.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const std::string script = tavrik_cli::BashCompletion();
  std::FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr || std::fwrite(script.data(), 1, script.size(), file) != script.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
