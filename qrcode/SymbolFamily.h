// What the pipeline asks of a family's sizes, QR, Micro QR or rMQR alike:
// the order in which the smallest size is searched for, each size's capacity,
// the modes it carries and how their indicators and count fields are
// written. One switch per question, so the pipeline itself never asks which
// family it serves. Internal to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "VelmarQREncoder.h"

namespace velmar {

// The sizes in the order the smallest is searched for: QR and Micro QR by
// number, rMQR by area, the lower height first between equals. Height 7 to
// 17 (rMQR) keeps that height's sizes only.
std::vector<int32_t> SizeSearchOrder(TSymbolFamily Family, int32_t Height = 0);

// Data capacity in bits (segments and terminator) of a size at the level;
// 0 when the size lacks the level.
int32_t SizeCapacityBits(TSymbolFamily Family, int32_t Version, const TErrorCorrectionLevel& Level);

// The mode indicator's width and value at a size; -1 for a mode the size
// does not carry (Micro QR: ECI, FNC1 and structured append, byte and Kanji
// below M3; rMQR: structured append).
int32_t ModeIndicatorBits(TSymbolFamily Family, int32_t Version);
int32_t ModeIndicatorValue(TSymbolFamily Family, int32_t Version, TMode Mode);

// Width of the count field of the mode at the size (0 for ECI, FNC1 and
// structured append, which have none).
int32_t CountFieldBits(TSymbolFamily Family, int32_t Version, TMode Mode);

// Sizes with the same class write every segment alike, so the optimal split
// is made once per class: QR's three count-width ranges (0 to 2); each
// size its own class in Micro QR and rMQR (its number).
int32_t WidthClass(TSymbolFamily Family, int32_t Version);
// The most classes a family has, for a table indexed by class.
constexpr int32_t kMostWidthClasses = 33;

}  // namespace velmar
