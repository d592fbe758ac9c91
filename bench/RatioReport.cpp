/*
 * Runs the registered benchmarks and prints their medians and ratios as a Markdown table. Default
 * flags and the command line go to the benchmark library together, a reporter stores the median of
 * each family and size as results come in, and the table is then filled from that store.
 * Benchmarks must be registered before the call. A cell whose median was not collected, say
 * because a filter left the family out, shows a dash.
 */
#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "BenchInputs.h"

namespace tavrik_bench {

namespace {

// Keeps the median of every (family, size) while printing as usual.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  MedianCollector() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) {
      if (r.error_occurred || r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
        continue;
      // CPU time of the benchmark thread: time lost to other processes on a
      // shared machine is not counted.
      const double us = r.GetAdjustedCPUTime() * Scale(r.time_unit);
      // A run named ours_latin1/100 has the function name ours_latin1 and the argument text 100,
      // so its key is that pair.
      medians_[{r.run_name.function_name, std::atoi(r.run_name.args.c_str())}] = us;
    }
  }

  bool Has(const std::string& family, int size) const {
    return medians_.count({family, size}) != 0;
  }
  // Throws when the pair is missing, so callers ask Has first.
  double Median(const std::string& family, int size) const { return medians_.at({family, size}); }

 private:
  // Factor from the run's own unit to µs: 1500 ns times 1e-3 is 1.5. The default case serves
  // seconds.
  static double Scale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-3;
      case benchmark::kMicrosecond:
        return 1.0;
      case benchmark::kMillisecond:
        return 1e3;
      default:
        return 1e6;
    }
  }

  std::map<std::pair<std::string, int>, double> medians_;
};

}  // namespace

int RunWithRatioTable(int argc, char** argv, const std::string& title,
                      const std::vector<MedianColumn>& medians,
                      const std::vector<RatioColumn>& ratios, const std::vector<int>& sizes,
                      const std::string& sizeLabel) {
  // Defaults first, so that flags on the command line win.
  std::vector<std::string> storage = {
      argv[0],
      "--benchmark_repetitions=9",
      "--benchmark_report_aggregates_only=true",
      "--benchmark_enable_random_interleaving=true",
      "--benchmark_min_time=0.2",
  };
  for (int i = 1; i < argc; ++i) storage.emplace_back(argv[i]);
  std::vector<char*> args;
  // Pointers are taken only once storage is complete, since growing it could move the strings.
  for (std::string& s : storage) args.push_back(s.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  // Initialize takes out the flags it knows and lowers n; anything left after the program name is
  // an error.
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

  MedianCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  std::printf("\n%s (medians of the same run, CPU time)\n\n", title.c_str());
  std::printf("| %s |", sizeLabel.c_str());
  for (const MedianColumn& m : medians) std::printf(" %s µs |", m.label.c_str());
  for (const RatioColumn& r : ratios) std::printf(" %s |", r.label.c_str());
  std::printf("\n|---:|");
  for (size_t i = 0; i < medians.size() + ratios.size(); ++i) std::printf("---:|");
  std::printf("\n");
  const std::vector<int> rows =
      sizes.empty() ? std::vector<int>(kSizes.begin(), kSizes.end()) : sizes;
  for (int size : rows) {
    std::printf("| %d |", size);
    for (const MedianColumn& m : medians) {
      if (collector.Has(m.family, size))
        std::printf(" %.1f |", collector.Median(m.family, size));
      else
        std::printf(" – |");
    }
    for (const RatioColumn& r : ratios) {
      // Below 1 ours is faster: 50 µs against 100 µs prints 0.500.
      if (collector.Has(r.ours, size) && collector.Has(r.peer, size))
        std::printf(" %.3f |", collector.Median(r.ours, size) / collector.Median(r.peer, size));
      else
        std::printf(" – |");
    }
    std::printf("\n");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace tavrik_bench
