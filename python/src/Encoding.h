// One encoding for the Python package: the request its arguments describe,
// the record the library fills, and the symbol that leaves it, all without
// Python objects, so that it runs with the GIL released.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BindingTables.h"
#include "ModuleGrid.h"
#include "VelmarQREncoder.h"

namespace velmar_python {

// What make() and save_all() ask, as numbers of the library's tables.
struct TRequestArgs {
  int32_t Encoding = velmar::qrAuto;
  int32_t LevelBits = -1;  // -1: the lowest level the family or size has
  int32_t QuietZone = -1;  // -1: the family's
  int32_t Family = velmar::sfQR;
  int32_t Version = 0;
  int32_t Mask = -1;
  int32_t Flags = 0;  // bits of velmar::RequestFlags()
  int32_t Height = 0;
  std::string Stem;  // gs1DigitalLink's stem; empty for GS1's own
};

// A finished symbol with its facts (velmar::FactFields() order).
struct TSymbolData {
  tavrik::TModuleGrid Grid;
  std::vector<int32_t> Facts;
};

// What one encoding gave: symbols (one, or a sequence), or none with the
// facts of the refusal and its words.
struct TEncoded {
  std::vector<TSymbolData> Symbols;
  std::vector<int32_t> Facts;
  std::string Refusal;
};

// The widest quiet zone a request takes, in modules.
constexpr int32_t kMostQuietZone = 100;

// An empty string, or why the arguments are out of the binding's own
// range (the library answers for the request's values).
std::string CheckArgs(const TRequestArgs& Args);

// One symbol without Parts; with them a structured append sequence (0 or 2
// to 16; the library refuses any other number).
TEncoded Encode(std::u16string Text, const TRequestArgs& Args,
                std::optional<int32_t> Parts = std::nullopt);

}  // namespace velmar_python
