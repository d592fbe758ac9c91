// One description per family (QR, Micro QR, rMQR): its names, sizes, levels,
// masks, quiet zone, modes and count widths, how its sizes are searched and
// the rule that lays a symbol out. The pipeline, the CLI and the WebAssembly
// module ask the description and never which family they serve. It holds
// constants and rules only: every encoding still builds its own tables,
// field and generators. Each family's row lives beside its rules (QRFamily,
// MicroQR, RMQR); FamilyRegistry.cpp lists the rows. Internal to the
// library; see README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BitArray.h"
#include "VelmarQREncoder.h"

namespace velmar {

struct TFamilyDescription {
  // The name the API, --symbol and JavaScript take ("qr"), and the words a
  // message uses: "QR Code", "a QR Code symbol", "a QR Code version"; what
  // comes before a size's name in a sentence ("version 5", "M2") and after
  // "of" ("of version 5", "of size M2").
  const char* Name;
  const char* Title;
  const char* SymbolNoun;
  const char* SizeKind;
  const char* SizeInText;
  const char* SizeAfterOf;
  // A prefix of its own ("R") when a height alone may fix the size's height
  // (--symversion R11), and TSymbolRequest::Height is heeded; null when not.
  // HeightKind names such a height in a message ("an rMQR height").
  const char* HeightPrefix;
  const char* HeightKind;

  int32_t SizeCount;  // sizes are numbered 1 to SizeCount
  int32_t MaskCount;
  int32_t QuietZone;
  bool HasECI;
  bool HasGS1;
  bool HasStructuredAppend;

  // Modules across and down; 0 outside 1..SizeCount.
  int32_t (*Width)(int32_t Version);
  int32_t (*Height)(int32_t Version);
  // "5", "M2", "R13x77"; "" outside.
  std::string (*SizeName)(int32_t Version);
  // Whether the size has the level (bits 0 to 3, checked by the caller).
  bool (*HasLevel)(int32_t Version, const TErrorCorrectionLevel& Level);
  // Whether the size detects errors and corrects none (no level to choose).
  bool (*DetectsOnly)(int32_t Version);
  // Whether a finished record's matrix suits the size.
  bool (*MatrixFits)(int32_t Version, int32_t Width, int32_t Height);

  // Data capacity in bits (segments and terminator); 0 without the level.
  int32_t (*CapacityBits)(int32_t Version, const TErrorCorrectionLevel& Level);
  // The mode indicator's width, and its value for a mode (-1 for a mode the
  // size does not carry).
  int32_t (*ModeIndicatorBits)(int32_t Version);
  int32_t (*ModeIndicatorValue)(int32_t Version, TMode Mode);
  // Width of the mode's count field (0 for ECI, FNC1, structured append).
  int32_t (*CountFieldBits)(int32_t Version, TMode Mode);
  // Sizes of one class write every segment alike, so the optimal split is
  // made once per class (below kMostWidthClasses); ClassSize names a size
  // that stands for its class.
  int32_t (*WidthClass)(int32_t Version);
  int32_t (*ClassSize)(int32_t Class);

  // The symbol from its segments' bits (indicators, counts and data, no
  // terminator): padding, error correction, function patterns, format
  // information, placement and the mask (0..MaskCount-1 as given, -1 by the
  // family's rule). Matrix is Width x Height. Returns the mask, -1 when
  // refused.
  int32_t (*BuildSymbol)(const TBitArray& Bits, int32_t Version, const TErrorCorrectionLevel& Level,
                         int32_t MaskPattern, TByteMatrix& Matrix);
  // Codewords of the size at the level, for the record.
  int32_t (*TotalCodewords)(int32_t Version);
  int32_t (*ECCodewords)(int32_t Version, const TErrorCorrectionLevel& Level);
  int32_t (*NumBlocks)(int32_t Version, const TErrorCorrectionLevel& Level);
};

// The most classes a family has, for a table indexed by class.
constexpr int32_t kMostWidthClasses = 33;

// The registered description of Family; null for a value that names none.
const TFamilyDescription* DescriptionOf(TSymbolFamily Family);
// Families are numbered 0 to FamilyCount() - 1 in the order of the registry.
int32_t FamilyCount();

// The sizes in the order the smallest is searched for: by area, the lower
// height first between equals, the lower number between those. A Height of
// a family with heights keeps that height's sizes only.
std::vector<int32_t> SizeSearchOrder(const TFamilyDescription& Family, int32_t Height = 0);

}  // namespace velmar
