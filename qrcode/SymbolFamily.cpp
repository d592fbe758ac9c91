// The families' public questions, each answered by the family's description,
// and the size search order.
#include "SymbolFamily.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmar {

namespace {

// Takes its argument by value, so the caller's string stays as it was. The unsigned char parameter
// matters: std::tolower is undefined for negative values, which a plain char above 0x7F can give.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::vector<int32_t> SizeSearchOrder(const TFamilyDescription& Family, int32_t Height) {
  std::vector<int32_t> order;
  // A negative count cast to size_t would ask for an enormous reservation, hence the floor of 0.
  order.reserve(static_cast<size_t>(std::max(Family.SizeCount, 0)));
  // Height filters only in a family with a HeightPrefix; elsewhere it is ignored. A height that no
  // size has leaves the order empty.
  const bool byHeight = Family.HeightPrefix != nullptr && Height != 0;
  for (int32_t v = 1; v <= Family.SizeCount; ++v)
    if (!byHeight || Family.Height(v) == Height) order.push_back(v);
  // Compares area, then height: 7x99 and 9x77 both cover 693 modules, so the one 7 high goes
  // first. Two sizes equal in both compare false either way, which the sort below relies on to
  // keep the lower number first.
  const auto before = [&Family](int32_t a, int32_t b) {
    const int32_t areaA = Family.Height(a) * Family.Width(a);
    const int32_t areaB = Family.Height(b) * Family.Width(b);
    return areaA != areaB ? areaA < areaB : Family.Height(a) < Family.Height(b);
  };
  // A stable insertion sort: a few dozen sizes, and QR's and Micro QR's,
  // which grow with their number, pass through untouched. std::stable_sort
  // brought 3 KB of merging into the WebAssembly module.
  for (size_t i = 1; i < order.size(); ++i) {
    // Entries before i are already sorted; larger ones shift right until v's place is free.
    // Starting at 1 lets empty and single-entry lists through.
    const int32_t v = order[i];
    size_t j = i;
    for (; j > 0 && before(v, order[j - 1]); --j) order[j] = order[j - 1];
    order[j] = v;
  }
  return order;
}

// ---------------------------------------------------------------- public

const char* SymbolFamilyName(TSymbolFamily Family) {
  const TFamilyDescription* family = DescriptionOf(Family);
  return family ? family->Name : "";
}

bool SymbolFamilyFromName(const std::string& Name, TSymbolFamily& Family) {
  // Staying below FamilyCount() keeps DescriptionOf from returning null, so its result is used
  // unchecked. The comparison is exact, unlike the one in SymbolSizeFromName.
  for (int32_t f = 0; f < FamilyCount(); ++f) {
    if (Name == DescriptionOf(static_cast<TSymbolFamily>(f))->Name) {
      Family = static_cast<TSymbolFamily>(f);
      return true;
    }
  }
  return false;
}

int32_t SymbolSizeCount(TSymbolFamily Family) {
  const TFamilyDescription* family = DescriptionOf(Family);
  return family ? family->SizeCount : 0;
}

int32_t SymbolWidth(TSymbolFamily Family, int32_t Version) {
  const TFamilyDescription* family = DescriptionOf(Family);
  // Version goes on unchecked, because the description itself answers 0 outside its sizes.
  return family ? family->Width(Version) : 0;
}

int32_t SymbolHeight(TSymbolFamily Family, int32_t Version) {
  const TFamilyDescription* family = DescriptionOf(Family);
  return family ? family->Height(Version) : 0;
}

std::string SymbolSizeName(TSymbolFamily Family, int32_t Version) {
  const TFamilyDescription* family = DescriptionOf(Family);
  return family ? family->SizeName(Version) : "";
}

// Every size's own name, in any case ("M01" and "007" name none).
bool SymbolSizeFromName(const std::string& Name, TSymbolFamily& Family, int32_t& Version) {
  const std::string name = Lower(Name);
  for (int32_t f = 0; f < FamilyCount(); ++f) {
    const TFamilyDescription& family = *DescriptionOf(static_cast<TSymbolFamily>(f));
    for (int32_t v = 1; v <= family.SizeCount; ++v) {
      // Whole names are compared as text and no number is parsed, so "m3" matches "M3" but leading
      // zeros match nothing. Both outputs are written only on a match.
      if (Lower(family.SizeName(v)) == name) {
        Family = static_cast<TSymbolFamily>(f);
        Version = v;
        return true;
      }
    }
  }
  return false;
}

bool SymbolHasLevel(TSymbolFamily Family, int32_t Version, const TErrorCorrectionLevel& Level) {
  const TFamilyDescription* family = DescriptionOf(Family);
  // HasLevel leaves the range of the bits to its caller, so they are checked before either call
  // below.
  if (family == nullptr || Level.Bits() < 0 || Level.Bits() > 3) return false;
  if (Version != 0) return family->HasLevel(Version, Level);
  // For Version 0 a single size is enough: level Q counts for Micro QR because M4 has it.
  for (int32_t v = 1; v <= family->SizeCount; ++v)
    if (family->HasLevel(v, Level)) return true;
  return false;
}

int32_t SymbolMaskCount(TSymbolFamily Family) {
  const TFamilyDescription* family = DescriptionOf(Family);
  return family ? family->MaskCount : 0;
}

int32_t SymbolQuietZone(TSymbolFamily Family) {
  const TFamilyDescription* family = DescriptionOf(Family);
  return family ? family->QuietZone : 0;
}

bool SymbolHasECI(TSymbolFamily Family) {
  const TFamilyDescription* family = DescriptionOf(Family);
  // The null test comes first, so an unknown family answers false without its flag being read.
  return family && family->HasECI;
}

bool SymbolHasGS1(TSymbolFamily Family) {
  const TFamilyDescription* family = DescriptionOf(Family);
  return family && family->HasGS1;
}

bool SymbolHasStructuredAppend(TSymbolFamily Family) {
  const TFamilyDescription* family = DescriptionOf(Family);
  return family && family->HasStructuredAppend;
}

}  // namespace velmar
