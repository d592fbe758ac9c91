// Encodes one text twice in one process, each time in a call of its own,
// for same_cost_test.sh: callgrind counts each call's instructions apart.
//   encoding_cost qr|micro|rmqr TEXT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "VelmarQREncoder.h"

// malloc's cost depends on its history (the first calls grow the heap, later
// ones reuse freed blocks), which would make the first encoding dearer for
// reasons not the encoder's. Here every allocation costs the same: a bump
// through one arena, never reused.
namespace {
alignas(16) unsigned char gArena[64 << 20];
size_t gUsed = 0;
}  // namespace

void* operator new(size_t size) {
  const size_t rounded = (size + 15) & ~size_t{15};
  if (rounded > sizeof gArena - gUsed) std::abort();
  void* p = gArena + gUsed;
  gUsed += rounded;
  return p;
}
void* operator new[](size_t size) { return ::operator new(size); }
void operator delete(void*) noexcept {}
void operator delete[](void*) noexcept {}
void operator delete(void*, size_t) noexcept {}
void operator delete[](void*, size_t) noexcept {}

// Kept out of line so that callgrind sees each encoding as one call.
extern "C" __attribute__((noinline)) int TavrikEncodeOnce(const std::u16string& text,
                                                          velmar::TSymbolFamily family) {
  velmar::TSymbolRequest request;
  request.Family = family;
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  // rMQR has no level L.
  const velmar::TErrorCorrectionLevel level = family == velmar::sfRMQR
                                                  ? velmar::TErrorCorrectionLevel::M()
                                                  : velmar::TErrorCorrectionLevel::L();
  encoder.BuildSymbol(text, velmar::qrAuto, level, request, record);
  return record.Matrix() != nullptr ? record.Version() : -1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: encoding_cost qr|micro|rmqr TEXT\n");
    return 2;
  }
  const velmar::TSymbolFamily family = std::strcmp(argv[1], "micro") == 0  ? velmar::sfMicroQR
                                       : std::strcmp(argv[1], "rmqr") == 0 ? velmar::sfRMQR
                                                                           : velmar::sfQR;
  const std::string text = argv[2];
  const std::u16string wide(text.begin(), text.end());
  const int first = TavrikEncodeOnce(wide, family);
  const int second = TavrikEncodeOnce(wide, family);
  std::printf("version %d, then %d\n", first, second);
  return first > 0 && first == second ? 0 : 1;
}
