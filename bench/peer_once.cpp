// The peers' encodings as the benchmarks time them, one after another in
// one process, for instruction counts beside encode_once's:
//   peer_once [size] [qrencode|qrencode-micro|zint-micro] [repeat]
// qrencode encodes the benchmark text (one 8-bit segment, level L),
// qrencode-micro and zint-micro size digits as Micro QR at level L, the
// inputs of encode_once and family_bench. Count the second call and after
// (libqrencode builds the tables it keeps on its first):
//   valgrind --tool=callgrind --toggle-collect='PeerEncodeOnce*' peer_once 5 zint-micro 2
#include <qrencode.h>
#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchInputs.h"

// Not inlined, so that callgrind can collect it by name.
extern "C" __attribute__((noinline)) int PeerEncodeOnce(const char* how, const std::string& data) {
  if (std::strcmp(how, "zint-micro") == 0) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_MICROQR;
    symbol->option_1 = 1;  // level L
    const int error = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()),
                                      static_cast<int>(data.size()));
    const int width = error < ZINT_ERROR ? symbol->width : 0;
    ZBarcode_Delete(symbol);
    return width;
  }
  QRcode* code =
      std::strcmp(how, "qrencode-micro") == 0
          ? QRcode_encodeStringMQR(data.c_str(), 1, QR_ECLEVEL_L, QR_MODE_8, 1)
          : QRcode_encodeData(static_cast<int>(data.size()),
                              reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_L);
  const int width = code ? code->width : 0;
  QRcode_free(code);
  return width;
}

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 17;
  const char* how = argc > 2 ? argv[2] : "qrencode";
  const int repeat = argc > 3 ? std::atoi(argv[3]) : 2;
  std::string data;
  if (std::strcmp(how, "qrencode") == 0) {
    data = tavrik_bench::PrintableAscii(size);
  } else {
    for (int i = 0; i < size; ++i) data += static_cast<char>('0' + (i * 7 + 3) % 10);
  }
  int width = 0;
  for (int i = 0; i < repeat; ++i) width = PeerEncodeOnce(how, data);
  std::printf("%d bytes: width %d\n", size, width);
  return width > 0 ? 0 : 1;
}
