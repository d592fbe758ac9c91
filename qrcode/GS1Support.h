// GS1 as the rest of the library reaches it: through one table of
// functions, which GS1.cpp's object library (velmarqrcode_gs1_objects)
// provides. A build that leaves GS1 out links GS1Absent.cpp instead, whose
// GS1Support() answers null, so that the linker drops GS1's code and its
// dictionary; a GS1 request there is refused (rfGS1NotBuilt), never
// encoded as plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "GS1.h"

namespace velmar {

struct TGS1Support {
  TGS1Result (*Parse)(const std::u16string& Text, uint32_t Options);
  TGS1Result (*ParseDigitalLink)(const std::u16string& URI, uint32_t Options);
  bool (*LooksLikeDigitalLink)(const std::u16string& Text);
  std::string (*Describe)(const std::u16string& Text, uint32_t Options);
  TGS1Result (*DigitalLinkURI)(const std::u16string& ElementString, std::string_view Stem,
                               std::string& URI, uint32_t Options);
  std::string (*MakeDigitalLink)(const std::u16string& ElementString, const std::string& Stem,
                                 std::string& URI, uint32_t Options);
  std::string (*ErrorMessage)(const TGS1Result& Result);
};

// GS1's functions; null in a build without GS1.
const TGS1Support* GS1Support();

}  // namespace velmar
