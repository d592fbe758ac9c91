// Inputs shared by the benchmark programs and the memory driver: the sizes
// measured and a fixed pseudo-random printable-ASCII text of each size.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace tavrik_bench {

// 17: version 1 full; 100: version 5; 271: version 10, the last size the
// first version estimate decides; 1000: version 22; 2953: version 40 full.
constexpr std::array<int, 5> kSizes = {17, 100, 271, 1000, 2953};

// The same seed gives the same text in every program and run.
inline std::string PrintableAscii(int size, uint32_t seed = 20240611U) {
  std::mt19937 rng(seed + static_cast<uint32_t>(size));
  std::uniform_int_distribution<int> dist(0x20, 0x7E);
  std::string s(static_cast<size_t>(size), ' ');
  for (char& c : s) c = static_cast<char>(dist(rng));
  return s;
}

inline std::u16string Widen(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace tavrik_bench
