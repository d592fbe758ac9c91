// What both benchmark programs time libqrencode with, and how they register
// a benchmark over the shared input sizes.
#pragma once

#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <string>

#include "BenchInputs.h"

namespace tavrik_bench {

// One 8-bit segment, automatic version, level L.
inline void Qrencode(benchmark::State& state) {
  const std::string bytes = PrintableAscii(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QRcode* code =
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_L);
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}

inline void Register(benchmark::internal::Benchmark* b) {
  for (int size : kSizes) b->Arg(size);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace tavrik_bench
