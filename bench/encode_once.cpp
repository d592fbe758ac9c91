// BuildSymbol of the benchmark text, for peak-memory measurements and
// instruction profiles:
//   encode_once [size] [latin1|shiftjis|none|micro|rmqr] [repeat]
// "none" builds the text and stops, which gives the process's baseline;
// "micro" and "rmqr" encode size digits at level L (Micro QR) or M (rMQR),
// family_bench's inputs; repeat (default 1) runs that many encodings one
// after another.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchInputs.h"
#include "EncoderStages.h"
#include "VelmarQREncoder.h"

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 2953;
  const char* how = argc > 2 ? argv[2] : "latin1";
  const std::u16string text = tavrik_bench::Widen(tavrik_bench::PrintableAscii(size));
  if (std::strcmp(how, "none") == 0) {
    std::printf("%zu code units, not encoded\n", text.size());
    return 0;
  }
  const bool micro = std::strcmp(how, "micro") == 0;
  const bool rmqr = std::strcmp(how, "rmqr") == 0;
  velmar::TSymbolRequest request;
  request.Family = micro ? velmar::sfMicroQR : rmqr ? velmar::sfRMQR : velmar::sfQR;
  const velmar::TErrorCorrectionLevel level =
      rmqr ? velmar::TErrorCorrectionLevel::M() : velmar::TErrorCorrectionLevel::L();
  std::u16string digits;
  for (int i = 0; i < size; ++i) digits += static_cast<char16_t>(u'0' + (i * 7 + 3) % 10);
  const std::u16string& input = micro || rmqr ? digits : text;
  const int encoding = micro || rmqr                       ? velmar::qrNumeric
                       : std::strcmp(how, "shiftjis") == 0 ? velmar::qrShiftJIS
                                                           : velmar::qrISO88591;
  const int repeat = argc > 3 ? std::atoi(argv[3]) : 1;
  for (int i = 1; i < repeat; ++i) {
    velmar::TEncoderStages encoder;
    velmar::TQRCode record;
    encoder.BuildSymbol(input, encoding, level, request, record);
  }
  velmar::TEncoderStages encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(input, encoding, level, request, record);
  std::printf("%zu code units: version %d, mask %d\n", input.size(), record.Version(),
              record.MaskPattern());
  return record.Matrix() != nullptr ? 0 : 1;
}
