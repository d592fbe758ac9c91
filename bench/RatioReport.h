// Runs the registered benchmarks with repetitions and prints, after the
// usual console output, our median time as a ratio to each peer's median of
// the same run.
#pragma once

#include <string>
#include <vector>

namespace tavrik_bench {

// One ratio column: median of benchmark family `ours` over median of family
// `peer`, at each size.
struct RatioColumn {
  std::string label;
  std::string ours;
  std::string peer;
};

// Families whose medians are listed, in µs, next to the ratios.
struct MedianColumn {
  std::string label;
  std::string family;
};

// Parses the command line (repetitions, aggregates only and random
// interleaving are the defaults; any flag given overrides them), runs every
// registered benchmark and prints the table, one row per size (the shared
// byte sizes unless given, headed by SizeLabel). Returns the process exit
// code.
int RunWithRatioTable(int argc, char** argv, const std::string& title,
                      const std::vector<MedianColumn>& medians,
                      const std::vector<RatioColumn>& ratios, const std::vector<int>& sizes = {},
                      const std::string& sizeLabel = "bytes");

}  // namespace tavrik_bench
