// The optimal split (qrOptimal) beside one Shift-JIS byte segment
// (qrShiftJIS) and libqrencode's own split (QRcode_encodeString with the
// Kanji hint, on the same Shift-JIS bytes), for a Japanese and a mixed text
// of 100 and 1000 characters at level L: the version each makes, then the
// time of a whole encoding as a ratio to libqrencode's in the same run;
// and a structured append sequence of 16 symbols of version 40.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EncoderStages.h"
#include "RatioReport.h"
#include "Segmentation.h"
#include "VelmarQRCode.h"
#include "VelmarQREncoder.h"
#include "VersionTable.h"

namespace {

using namespace tavrik_bench;

const std::vector<int> kCharacters = {100, 1000};

// Runs of kanji and kana with Japanese punctuation, or of ASCII words,
// order numbers, capitals, kana and kanji; the same seed every run.
std::u16string Text(bool mixed, int characters) {
  static const std::u16string kKanji =
      u"東京都千代田区大阪府日本語漢字注文番号様株式会社電話住所届";
  static const std::u16string kKana =
      u"のにはをがでとしたてますですこれそれあいうかきくアイウカキクコード";
  static const std::u16string kPunctuation = u"、。「」";
  static const std::u16string kWords = u"abcdefghijklmnopqrstuvwxyz .,@";
  static const std::u16string kDigits = u"0123456789";
  static const std::u16string kCapitals = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
  const std::vector<const std::u16string*> pools =
      mixed ? std::vector<const std::u16string*>{&kWords, &kDigits, &kCapitals, &kKana, &kKanji}
            : std::vector<const std::u16string*>{&kKanji, &kKana, &kKanji, &kKana, &kPunctuation};
  std::mt19937 rng(mixed ? 1717U : 1718U);
  std::u16string text;
  while (static_cast<int>(text.size()) < characters) {
    const std::u16string& pool = *pools[rng() % pools.size()];
    const int run = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < run && static_cast<int>(text.size()) < characters; ++i)
      text.push_back(pool[rng() % pool.size()]);
  }
  return text;
}

std::string ShiftJIS(const std::u16string& text) {
  const std::vector<uint8_t> bytes = velmar::ToShiftJIS(text);
  return {bytes.begin(), bytes.end()};
}

int OurVersion(const std::u16string& text, velmar::TQRCodeEncoding encoding) {
  velmar::TEncoder encoder;
  velmar::TQRCode record;
  encoder.BuildSymbol(text, encoding, velmar::TErrorCorrectionLevel::L(), record);
  return record.Matrix() != nullptr ? record.Version() : -1;
}

int QrencodeVersion(const std::string& sjis) {
  QRcode* code = QRcode_encodeString(sjis.c_str(), 0, QR_ECLEVEL_L, QR_MODE_KANJI, 1);
  const int version = code != nullptr ? code->version : -1;
  QRcode_free(code);
  return version;
}

// Versions, and the data bits of our two encodings (headers and data, no
// terminator).
void PrintVersions() {
  std::printf(
      "| text | characters | optimal | bits | Shift-JIS bytes | bits | libqrencode |\n"
      "|---|---:|---:|---:|---:|---:|---:|\n");
  for (const bool mixed : {false, true})
    for (int n : kCharacters) {
      const std::u16string text = Text(mixed, n);
      const velmar::TOptimalPlan plan =
          velmar::PlanOptimal(text, velmar::TErrorCorrectionLevel::L());
      const int bytesVersion = OurVersion(text, velmar::qrShiftJIS);
      const long long byteBits = 4 + velmar::CharCountBitWidth(velmar::qmByte, bytesVersion) +
                                 8 * static_cast<long long>(plan.ShiftJIS.size());
      std::printf("| %s | %d | %d | %lld | %d | %lld | %d |\n", mixed ? "mixed" : "Japanese", n,
                  OurVersion(text, velmar::qrOptimal),
                  static_cast<long long>(plan.Segmentation.Bits), bytesVersion, byteBits,
                  QrencodeVersion(ShiftJIS(text)));
    }
  std::printf("\n");
  std::fflush(stdout);
}

void Ours(benchmark::State& state, bool mixed, velmar::TQRCodeEncoding encoding) {
  const std::u16string text = Text(mixed, static_cast<int>(state.range(0)));
  const velmar::TErrorCorrectionLevel level = velmar::TErrorCorrectionLevel::L();
  for (auto _ : state) {
    velmar::TEncoder encoder;
    velmar::TQRCode record;
    encoder.BuildSymbol(text, encoding, level, record);
    benchmark::DoNotOptimize(record.Matrix());
  }
}

void Qrencode(benchmark::State& state, bool mixed) {
  const std::string sjis = ShiftJIS(Text(mixed, static_cast<int>(state.range(0))));
  for (auto _ : state) {
    QRcode* code = QRcode_encodeString(sjis.c_str(), 0, QR_ECLEVEL_L, QR_MODE_KANJI, 1);
    benchmark::DoNotOptimize(code);
    QRcode_free(code);
  }
}

// A structured append sequence of 16 symbols of version 40 at level L:
// Japanese text under the optimal split (13 bits a character) and Latin
// bytes, each cut where the pieces take the smallest version.
void Sequence(benchmark::State& state, bool optimal) {
  const std::u16string text = optimal ? Text(false, 16 * 1810) : std::u16string(16 * 2951, u'a');
  const velmar::TQRCodeEncoding encoding = optimal ? velmar::qrOptimal : velmar::qrShiftJIS;
  size_t symbols = 0;
  for (auto _ : state) {
    velmar::TEncoder encoder;
    std::vector<std::unique_ptr<velmar::TQRCode>> sequence;
    encoder.BuildSequence(text, encoding, velmar::TErrorCorrectionLevel::L(),
                          velmar::TSymbolRequest(), 16, sequence);
    symbols = sequence.size();
    benchmark::DoNotOptimize(sequence.data());
  }
  state.counters["symbols"] = static_cast<double>(symbols);
}

void Register(benchmark::internal::Benchmark* b) {
  for (int n : kCharacters) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  PrintVersions();
  Register(benchmark::RegisterBenchmark("optimal_japanese", Ours, false, velmar::qrOptimal));
  Register(benchmark::RegisterBenchmark("bytes_japanese", Ours, false, velmar::qrShiftJIS));
  Register(benchmark::RegisterBenchmark("libqrencode_japanese", Qrencode, false));
  Register(benchmark::RegisterBenchmark("optimal_mixed", Ours, true, velmar::qrOptimal));
  Register(benchmark::RegisterBenchmark("bytes_mixed", Ours, true, velmar::qrShiftJIS));
  Register(benchmark::RegisterBenchmark("libqrencode_mixed", Qrencode, true));
  benchmark::RegisterBenchmark("sequence_16x40_optimal", Sequence, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sequence_16x40_bytes", Sequence, false)
      ->Unit(benchmark::kMillisecond);
  return RunWithRatioTable(
      argc, argv, "BuildSymbol, level L: optimal split and Shift-JIS bytes against libqrencode",
      {{"optimal (Japanese)", "optimal_japanese"},
       {"bytes (Japanese)", "bytes_japanese"},
       {"libqrencode (Japanese)", "libqrencode_japanese"},
       {"optimal (mixed)", "optimal_mixed"},
       {"bytes (mixed)", "bytes_mixed"},
       {"libqrencode (mixed)", "libqrencode_mixed"}},
      {{"optimal / libqrencode (Japanese)", "optimal_japanese", "libqrencode_japanese"},
       {"bytes / libqrencode (Japanese)", "bytes_japanese", "libqrencode_japanese"},
       {"optimal / libqrencode (mixed)", "optimal_mixed", "libqrencode_mixed"},
       {"bytes / libqrencode (mixed)", "bytes_mixed", "libqrencode_mixed"}},
      kCharacters, "characters");
}
