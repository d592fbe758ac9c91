// What the encoder's module and the picture module agree on.
#pragma once

#include <cstdint>

// The widest quiet zone a request takes, in modules.
constexpr int32_t kMostQuietZone = 100;

// The longest side of any symbol of the family (QR version 40); the
// encoder's module checks it against the library's sizes as it loads, the
// PNG module, which holds no encoder, takes it as it is.
constexpr int32_t kMostSymbolSide = 177;

// The longest side of any area the encoder publishes: the largest symbol in
// the widest quiet zone. velmar_area_buffer takes no more.
constexpr int32_t kMostAreaSide = kMostSymbolSide + 2 * kMostQuietZone;
