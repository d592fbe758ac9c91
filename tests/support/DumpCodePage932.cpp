// Writes the library's code page 932 table as it converts: for each BMP
// code unit 0000 to FFFF, its form as a 16-bit little-endian number (00XX
// for one byte, HHLL for two), 0 when it has none. The web tests compare
// the WebAssembly module's table, which it takes from its host's decoder,
// with this one.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "VelmarQRCode.h"

int main() {
  for (uint32_t u = 0; u < 0x10000; ++u) {
    int32_t replaced = 0;
    const std::vector<uint8_t> bytes =
        velmar::ToShiftJIS(std::u16string(1, static_cast<char16_t>(u)), &replaced);
    uint32_t form = 0;
    if (replaced == 0) form = bytes.size() == 1 ? bytes[0] : (bytes[0] << 8) | bytes[1];
    std::putchar(static_cast<int>(form & 0xFF));
    std::putchar(static_cast<int>(form >> 8));
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
