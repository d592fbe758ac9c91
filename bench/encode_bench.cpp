// BuildSymbol side by side with libqrencode and qrcodegen: one run, the same
// inputs (byte mode, level L, automatic version and mask), our median as a
// ratio to each peer's.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <QrCode.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "EncoderStages.h"
#include "Libqrencode.h"
#include "RatioReport.h"
#include "VelmarQREncoder.h"

namespace {

using namespace tavrik_bench;

// Returns the version BuildSymbol chose, or -1 when the record has no matrix; real versions start
// at 1, so the two cannot be confused.
int OurVersion(const std::u16string& text, velmar::TQRCodeEncoding encoding) {
  velmar::TEncoderStages encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(text, encoding, velmar::TErrorCorrectionLevel::L(), record);
  return record.Matrix() != nullptr ? record.Version() : -1;
}

// Version 0 asks libqrencode for the smallest version that fits. A null result becomes -1, and the
// version is read before the symbol is freed.
int QrencodeVersion(const std::string& bytes) {
  QRcode* code =
      QRcode_encodeData(static_cast<int>(bytes.size()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_L);
  const int version = code != nullptr ? code->version : -1;
  QRcode_free(code);
  return version;
}

// Versions 1 to 40 are allowed and -1 leaves the mask to the library. The final false stops it
// from raising the level above L when there is room, which would be different work from the
// peers'. Data too long for version 40 makes encodeSegments throw, so no -1 comes from here.
int QrcodegenVersion(const std::string& bytes) {
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  const std::vector<qrcodegen::QrSegment> segs{qrcodegen::QrSegment::makeBytes(data)};
  return qrcodegen::QrCode::encodeSegments(segs, qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, false)
      .getVersion();
}

// A ratio only means something when all three build the same symbol size.
void CheckSameVersions() {
  for (int size : kSizes) {
    const std::string bytes = PrintableAscii(size);
    const std::u16string text = Widen(bytes);
    const int latin1 = OurVersion(text, velmar::qrISO88591);
    const int sjis = OurVersion(text, velmar::qrShiftJIS);
    const int qrencode = QrencodeVersion(bytes);
    const int qrcodegen = QrcodegenVersion(bytes);
    // Equal failures would pass the comparisons, so the last test also demands a real version.
    if (latin1 != qrencode || sjis != qrencode || qrcodegen != qrencode || latin1 < 1) {
      std::fprintf(stderr,
                   "encode_bench: versions differ for %d bytes: ours (ISO-8859-1) %d, "
                   "ours (Shift-JIS) %d, libqrencode %d, qrcodegen %d; not timing\n",
                   size, latin1, sjis, qrencode, qrcodegen);
      std::exit(2);
    }
    std::printf("%d bytes: version %d for all three\n", size, latin1);
  }
}

// The text is prepared outside the loop; each iteration times a fresh encoder and record,
// including their construction and destruction.
void Ours(benchmark::State& state, velmar::TQRCodeEncoding encoding) {
  const std::u16string text = Widen(PrintableAscii(static_cast<int>(state.range(0))));
  const velmar::TErrorCorrectionLevel level = velmar::TErrorCorrectionLevel::L();
  for (auto _ : state) {
    velmar::TEncoderStages encoder;
    velmar::TQRCode record;
    encoder.BuildSymbol(text, encoding, level, record);
    benchmark::DoNotOptimize(record.Matrix());
  }
}

void Qrcodegen(benchmark::State& state) {
  const std::string bytes = PrintableAscii(static_cast<int>(state.range(0)));
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  for (auto _ : state) {
    // Making the segment is timed too, as the other encoders also start from plain text or bytes
    // inside their loops.
    const std::vector<qrcodegen::QrSegment> segs{qrcodegen::QrSegment::makeBytes(data)};
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeSegments(segs, qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, false);
    benchmark::DoNotOptimize(code.getSize());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the command line is parsed, so even a filtered run checks all sizes first.
  CheckSameVersions();
  // The names given here must equal the family strings in the columns below, or their cells show
  // dashes. Register adds one run per entry of kSizes, which also gives the table its rows, as no
  // sizes are passed.
  Register(benchmark::RegisterBenchmark("ours_latin1", Ours, velmar::qrISO88591));
  Register(benchmark::RegisterBenchmark("ours_shiftjis", Ours, velmar::qrShiftJIS));
  Register(benchmark::RegisterBenchmark("libqrencode", Qrencode));
  Register(benchmark::RegisterBenchmark("qrcodegen", Qrcodegen));
  return RunWithRatioTable(argc, argv, "BuildSymbol, level L, byte mode",
                           {{"ours (Latin-1)", "ours_latin1"},
                            {"ours (Shift-JIS)", "ours_shiftjis"},
                            {"libqrencode", "libqrencode"},
                            {"qrcodegen", "qrcodegen"}},
                           {{"Latin-1 / libqrencode", "ours_latin1", "libqrencode"},
                            {"Shift-JIS / libqrencode", "ours_shiftjis", "libqrencode"},
                            {"Latin-1 / qrcodegen", "ours_latin1", "qrcodegen"},
                            {"Shift-JIS / qrcodegen", "ours_shiftjis", "qrcodegen"}});
}
