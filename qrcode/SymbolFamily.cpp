// The families' sizes for the pipeline, and their public names.
#include "SymbolFamily.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "EncoderStages.h"
#include "MicroQR.h"
#include "RMQR.h"
#include "VersionTable.h"

namespace velmar {

namespace {

constexpr int32_t kQRVersions = 40;

bool IsQRVersion(int32_t Version) { return Version >= 1 && Version <= kQRVersions; }

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A whole number of 1 to 3 digits, no sign; -1 otherwise.
int32_t SmallNumber(const std::string& Text) {
  if (Text.empty() || Text.size() > 3) return -1;
  int32_t n = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::vector<int32_t> SizeSearchOrder(TSymbolFamily Family, int32_t Height) {
  std::vector<int32_t> order;
  for (int32_t v = 1; v <= SymbolSizeCount(Family); ++v)
    if (Family != sfRMQR || Height == 0 || TRMQR::Height(v) == Height) order.push_back(v);
  if (Family == sfRMQR) {
    std::stable_sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
      const int32_t areaA = TRMQR::Height(a) * TRMQR::Width(a);
      const int32_t areaB = TRMQR::Height(b) * TRMQR::Width(b);
      return areaA != areaB ? areaA < areaB : TRMQR::Height(a) < TRMQR::Height(b);
    });
  }
  return order;
}

int32_t SizeCapacityBits(TSymbolFamily Family, int32_t Version,
                         const TErrorCorrectionLevel& Level) {
  switch (Family) {
    case sfQR:
      return 8 * DataCodewordsOf(Version, Level);
    case sfMicroQR:
      return TMicroQR::DataBits(Version, Level);
    case sfRMQR:
      return TRMQR::DataBits(Version, Level);
  }
  return 0;
}

int32_t ModeIndicatorBits(TSymbolFamily Family, int32_t Version) {
  switch (Family) {
    case sfQR:
      return 4;
    case sfMicroQR:
      return TMicroQR::ModeIndicatorBits(Version);
    case sfRMQR:
      return TRMQR::kModeIndicatorBits;
  }
  return 0;
}

int32_t ModeIndicatorValue(TSymbolFamily Family, int32_t Version, TMode Mode) {
  switch (Family) {
    case sfQR:
      return IsQRVersion(Version) && Mode != qmTerminator && Mode <= qmHanzi
                 ? GetModeIndicator(Mode)
                 : -1;
    case sfMicroQR:
      return TMicroQR::AllowsMode(Version, Mode) ? TMicroQR::ModeIndicator(Version, Mode) : -1;
    case sfRMQR:
      return TRMQR::AllowsMode(Mode) ? TRMQR::ModeIndicator(Mode) : -1;
  }
  return -1;
}

int32_t CountFieldBits(TSymbolFamily Family, int32_t Version, TMode Mode) {
  switch (Family) {
    case sfQR:
      return CharCountBitWidth(Mode, Version);
    case sfMicroQR:
      return TMicroQR::CharCountBits(Version, Mode);
    case sfRMQR:
      return TRMQR::CharCountBits(Version, Mode);
  }
  return 0;
}

int32_t WidthClass(TSymbolFamily Family, int32_t Version) {
  return Family == sfQR ? CountWidthRange(Version) : Version;
}

// ---------------------------------------------------------------- public

const char* SymbolFamilyName(TSymbolFamily Family) {
  switch (Family) {
    case sfQR:
      return "qr";
    case sfMicroQR:
      return "micro";
    case sfRMQR:
      return "rmqr";
  }
  return "";
}

bool SymbolFamilyFromName(const std::string& Name, TSymbolFamily& Family) {
  for (TSymbolFamily f : {sfQR, sfMicroQR, sfRMQR}) {
    if (Name == SymbolFamilyName(f)) {
      Family = f;
      return true;
    }
  }
  return false;
}

int32_t SymbolSizeCount(TSymbolFamily Family) {
  switch (Family) {
    case sfQR:
      return kQRVersions;
    case sfMicroQR:
      return TMicroQR::kSizeCount;
    case sfRMQR:
      return TRMQR::kSizeCount;
  }
  return 0;
}

int32_t SymbolWidth(TSymbolFamily Family, int32_t Version) {
  switch (Family) {
    case sfQR:
      return IsQRVersion(Version) ? 4 * Version + 17 : 0;
    case sfMicroQR:
      return TMicroQR::Side(Version);
    case sfRMQR:
      return TRMQR::Width(Version);
  }
  return 0;
}

int32_t SymbolHeight(TSymbolFamily Family, int32_t Version) {
  return Family == sfRMQR ? TRMQR::Height(Version) : SymbolWidth(Family, Version);
}

std::string SymbolSizeName(TSymbolFamily Family, int32_t Version) {
  switch (Family) {
    case sfQR:
      return IsQRVersion(Version) ? std::to_string(Version) : "";
    case sfMicroQR:
      return TMicroQR::Name(Version);
    case sfRMQR:
      return TRMQR::Name(Version);
  }
  return "";
}

bool SymbolSizeFromName(const std::string& Name, TSymbolFamily& Family, int32_t& Version) {
  const std::string name = Lower(Name);
  TSymbolFamily family = sfQR;
  int32_t version = 0;
  if (name.size() == 2 && name[0] == 'm') {
    family = sfMicroQR;
    version = SmallNumber(name.substr(1));
  } else if (name.size() > 1 && name[0] == 'r' && name.find('x') != std::string::npos) {
    const size_t x = name.find('x');
    family = sfRMQR;
    version =
        TRMQR::VersionForSize(SmallNumber(name.substr(1, x - 1)), SmallNumber(name.substr(x + 1)));
  } else {
    version = SmallNumber(name);
  }
  // The name must be the size's own ("M01" and "007" name none).
  if (version < 1 || version > SymbolSizeCount(family) ||
      Lower(SymbolSizeName(family, version)) != name)
    return false;
  Family = family;
  Version = version;
  return true;
}

bool SymbolHasLevel(TSymbolFamily Family, int32_t Version, const TErrorCorrectionLevel& Level) {
  if (Level.Bits() < 0 || Level.Bits() > 3) return false;
  if (Version == 0) {
    for (int32_t v = 1; v <= SymbolSizeCount(Family); ++v)
      if (SymbolHasLevel(Family, v, Level)) return true;
    return false;
  }
  switch (Family) {
    case sfQR:
      return IsQRVersion(Version);
    case sfMicroQR:
      return TMicroQR::HasLevel(Version, Level);
    case sfRMQR:
      return TRMQR::HasLevel(Version, Level);
  }
  return false;
}

int32_t SymbolMaskCount(TSymbolFamily Family) {
  switch (Family) {
    case sfQR:
      return 8;
    case sfMicroQR:
      return TMicroQR::kMaskCount;
    case sfRMQR:
      return TRMQR::kMaskCount;
  }
  return 0;
}

int32_t SymbolQuietZone(TSymbolFamily Family) {
  switch (Family) {
    case sfQR:
      return 4;
    case sfMicroQR:
      return TMicroQR::kQuietZone;
    case sfRMQR:
      return TRMQR::kQuietZone;
  }
  return 0;
}

bool SymbolHasECI(TSymbolFamily Family) { return Family == sfQR || Family == sfRMQR; }
bool SymbolHasGS1(TSymbolFamily Family) { return Family == sfQR || Family == sfRMQR; }
bool SymbolHasStructuredAppend(TSymbolFamily Family) { return Family == sfQR; }

}  // namespace velmar
