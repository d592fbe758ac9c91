// The names and numbers a binding shares with its callers, in the order it
// publishes them: a symbol's facts, a request's on/off options, the modes
// and what a family has. The WebAssembly module serialises these tables
// and its JavaScript reads them at load; another binding reads the same.
// Internal to the library: nothing here is exported from the shared one.
#pragma once

#include <cstdint>
#include <span>

#include "SymbolFamily.h"
#include "VelmarQREncoder.h"

namespace velmar {

// A fact of an encoding. Width and height count the area the record is
// drawn in, the quiet zone on every side included.
struct TFactField {
  const char* Name;
  int32_t (*Read)(const TQRCode& Record, int32_t QuietZone);
};
std::span<const TFactField> FactFields();

// What a binding asks of one encoding: the symbol's request, the GS1
// checks left out (kGS1NoAssociations), and whether a GS1 element string
// goes into the symbol as its GS1 Digital Link URI.
struct TBindingRequest {
  TSymbolRequest Symbol;
  uint32_t GS1Options = 0;
  bool GS1DigitalLink = false;
};

// An option of a request that is on or off: bit 1 << (its place in the
// table) of a binding's flags, set when the option is not its default
// (gs1Associations is on unless its bit is set). Needs names the flag the
// option belongs to, or is empty.
struct TRequestFlag {
  const char* Name;
  bool Default;
  const char* Needs;
  void (*Set)(TBindingRequest& Request);  // what the bit does
};
std::span<const TRequestFlag> RequestFlags();

// The request a binding's Flags describe, over what Request holds.
void ApplyRequestFlags(int32_t Flags, TBindingRequest& Request);

// The name of each mode, at its TMode ordinal; qmCodeUnits, no segment
// mode, has none.
std::span<const char* const> ModeNames();

// A refusal's stable code ("TOO_LONG"...), at its TRefusal ordinal, for a
// binding's errors; and the name of what it speaks of, at its TReasonItem
// ordinal, as the request names it ("version", "mask"...).
std::span<const char* const> ReasonCodes();
std::span<const char* const> ReasonItemNames();

// What a family has, by name: a count, or 1 and 0 for yes and no.
struct TFamilyField {
  const char* Name;
  int32_t (*Read)(const TFamilyDescription& Family);
};
std::span<const TFamilyField> FamilyFields();

}  // namespace velmar
