// What the window does on every keystroke, without the event loop: the change
// handler's GetQRImage (a component, two encodings for a non-empty text,
// painting at 4 px per module) and the pixel copy handed to the clipboard
// service, as a ratio to one libqrencode encode of the same text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchInputs.h"
#include "Bitmap.h"
#include "Libqrencode.h"
#include "PlatformServices.h"
#include "QRImage.h"
#include "RatioReport.h"

namespace {

using namespace tavrik_bench;

// Stands in for the system clipboard: takes the surface and keeps nothing,
// so the copy the handler makes is all that is timed.
class NullClipboard : public tavrik::IFMXExtendedClipboardService {
 public:
  void SetImage(const tavrik::TBitmapSurface& Image) override {
    benchmark::DoNotOptimize(Image.Bits());
  }
};

// The body of the window's change handler, with the image control's bitmap
// passed in: it lives from one keystroke to the next, as in the window.
void ChangeHandler(const std::u16string& text, tavrik::TBitmap& bitmap) {
  tavrik::GetQRImage(text, bitmap);
  std::shared_ptr<tavrik::IFMXExtendedClipboardService> clipboard;
  if (!tavrik::TPlatformServices::Current().SupportsPlatformService(clipboard)) return;
  tavrik::TBitmapSurface surface;
  surface.Assign(bitmap);
  clipboard->SetImage(surface);
}

void Keystroke(benchmark::State& state) {
  const std::u16string text = Widen(PrintableAscii(static_cast<int>(state.range(0))));
  tavrik::TBitmap bitmap(2, 2);
  for (auto _ : state) {
    ChangeHandler(text, bitmap);
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  // A version-v symbol is painted 16v + 100 pixels square.
  state.counters["side_px"] = bitmap.Width();
}

}  // namespace

int main(int argc, char** argv) {
  tavrik::TPlatformServices::Current().AddPlatformService(tavrik::IFMXExtendedClipboardService::IID,
                                                          std::make_shared<NullClipboard>());
  Register(benchmark::RegisterBenchmark("keystroke", Keystroke));
  Register(benchmark::RegisterBenchmark("libqrencode", Qrencode));
  return RunWithRatioTable(argc, argv, "Keystroke path (GetQRImage + clipboard copy)",
                           {{"keystroke", "keystroke"}, {"libqrencode", "libqrencode"}},
                           {{"keystroke / libqrencode", "keystroke", "libqrencode"}});
}
