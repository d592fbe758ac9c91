// Small helpers for the data-encoding and error-correction tests: bit and
// byte renderings, and a deliberately naive GF(256) / Reed-Solomon reference
// that shares no code or tables with the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace codeword_test {

// The bits of a buffer as '0'/'1', in appending order.
inline std::string BitString(const velmar::TBitArray& bits) {
  std::string s;
  for (int32_t i = 0; i < bits.GetSize(); ++i) s += bits.Get(i) ? '1' : '0';
  return s;
}

// "0001 1100" -> "00011100": lets expectations be grouped per appended value.
inline std::string Ungroup(const std::string& grouped) {
  std::string s;
  for (char c : grouped)
    if (c != ' ') s += c;
  return s;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    if (!s.empty()) s += ' ';
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Every whole byte of a buffer (a partial last byte is padded with zeros).
inline std::vector<uint8_t> BytesOf(const velmar::TBitArray& bits) {
  velmar::TByteArray out(static_cast<size_t>(bits.GetSizeInBytes()));
  bits.ToBytes(0, out, 0, bits.GetSizeInBytes());
  return out;
}

inline velmar::TBitArray BitsOfBytes(const std::vector<uint8_t>& bytes) {
  velmar::TBitArray bits;
  for (uint8_t b : bytes) bits.AppendBits(b, 8);
  return bits;
}

// Shift-and-add multiplication modulo x^8 + x^4 + x^3 + x^2 + 1.
inline uint8_t GfMul(uint8_t a, uint8_t b) {
  unsigned r = 0;
  unsigned x = a;
  for (unsigned y = b; y != 0; y >>= 1) {
    if (y & 1U) r ^= x;
    x <<= 1;
    if (x & 0x100U) x ^= 0x11DU;
  }
  return static_cast<uint8_t>(r);
}

// (x + 1)(x + 2)(x + 4)...(x + 2^(degree-1)), highest power first.
inline std::vector<uint8_t> RefGenerator(int degree) {
  std::vector<uint8_t> g{1};
  uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    std::vector<uint8_t> next(g.size() + 1, 0);
    for (size_t j = 0; j < g.size(); ++j) {
      next[j] ^= g[j];
      next[j + 1] ^= GfMul(g[j], root);
    }
    g = next;
    root = GfMul(root, 2);
  }
  return g;
}

// The ecBytes error-correction codewords of a block, by plain long division.
inline std::vector<uint8_t> RefEC(const std::vector<uint8_t>& data, int ecBytes) {
  const std::vector<uint8_t> g = RefGenerator(ecBytes);
  std::vector<uint8_t> r(data);
  r.resize(data.size() + static_cast<size_t>(ecBytes), 0);
  for (size_t i = 0; i < data.size(); ++i) {
    const uint8_t c = r[i];
    if (c == 0) continue;
    for (size_t j = 0; j < g.size(); ++j) r[i + j] ^= GfMul(g[j], c);
  }
  return {r.end() - ecBytes, r.end()};
}

// Deterministic filler bytes (a 32-bit LCG), so failures reproduce.
inline std::vector<uint8_t> FillerBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) {
    seed = seed * 1664525U + 1013904223U;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

}  // namespace codeword_test
