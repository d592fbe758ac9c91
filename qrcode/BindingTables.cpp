/*
 * Holds the constant tables through which a binding reads a symbol's facts, sets a request's
 * options and names modes, reasons and family properties. Each row pairs a name with a small
 * function, so callers can walk a table without knowing the structures behind it. A row's place is
 * its number or its bit, which makes the order part of the interface. ApplyRequestFlags is the one
 * step that writes: it runs the setter of every bit given.
 */
#include "BindingTables.h"

#include <iterator>

namespace velmar {

namespace {

// A record without a matrix counts as 0 wide, leaving the margins alone: with a quiet zone of 4, a
// 21-module symbol gives 29 and a refusal gives 8.
int32_t AreaWidth(const TQRCode& Record, int32_t QuietZone) {
  const TByteMatrix* matrix = Record.Matrix();
  return (matrix != nullptr ? matrix->Width() : 0) + 2 * QuietZone;
}

int32_t AreaHeight(const TQRCode& Record, int32_t QuietZone) {
  const TByteMatrix* matrix = Record.Matrix();
  return (matrix != nullptr ? matrix->Height() : 0) + 2 * QuietZone;
}

// A field of the record's facts, as a number.
template <auto Member>
int32_t Fact(const TQRCode& Record, int32_t /*QuietZone*/) {
  // The cast lets enums and other number types share one signature; the unused quiet zone is there
  // to fit TFactField::Read.
  return static_cast<int32_t>(Record.Facts().*Member);
}

// The Python module stores facts as bare numbers in this order, in pickled symbols too, and checks
// only how many there are. Swapping two rows would change the meaning of saved states without an
// error.
constexpr TFactField kFactFields[] = {
    {"width", AreaWidth},
    {"height", AreaHeight},
    {"family", Fact<&TSymbolFacts::Family>},
    {"version", Fact<&TSymbolFacts::Version>},
    {"mask", Fact<&TSymbolFacts::MaskPattern>},
    {"levelBits", Fact<&TSymbolFacts::ECLevelBits>},
    {"mode", Fact<&TSymbolFacts::Mode>},
    {"encoding", Fact<&TSymbolFacts::Encoding>},
    {"dropped", Fact<&TSymbolFacts::DroppedCharacters>},
    {"replaced", Fact<&TSymbolFacts::ReplacedCharacters>},
    {"payloadSize", Fact<&TSymbolFacts::PayloadSize>},
    {"payloadCapacity", Fact<&TSymbolFacts::PayloadCapacity>},
    {"dataBits", Fact<&TSymbolFacts::DataBits>},
    {"capacityBits", Fact<&TSymbolFacts::CapacityBits>},
    {"capacityVersion", Fact<&TSymbolFacts::CapacityVersion>},
    {"eci", Fact<&TSymbolFacts::ECIDesignator>},
    {"gs1ErrorPosition", Fact<&TSymbolFacts::GS1ErrorPosition>},
    {"gs1Error", Fact<&TSymbolFacts::GS1Error>},
    {"sequencePosition", Fact<&TSymbolFacts::SequencePosition>},
    {"sequenceTotal", Fact<&TSymbolFacts::SequenceTotal>},
    {"sequenceParity", Fact<&TSymbolFacts::SequenceParity>},
    {"requestLevelBits", Fact<&TSymbolFacts::RequestLevelBits>},
    {"reason", Fact<&TSymbolFacts::Reason>},
    {"reasonItem", Fact<&TSymbolFacts::ReasonItem>},
    {"reasonValue", Fact<&TSymbolFacts::ReasonValue>},
    {"reasonMin", Fact<&TSymbolFacts::ReasonMin>},
    {"reasonMax", Fact<&TSymbolFacts::ReasonMax>},
    {"reasonPosition", Fact<&TSymbolFacts::ReasonPosition>},
};

// Stable: a binding's callers test these in their code.
constexpr const char* kReasonCodes[] = {
    "NONE",      "TOO_LONG",           "OUT_OF_RANGE",    "NOT_CARRIED",
    "GS1_FAULT", "TOO_FEW_CHARACTERS", "GS1_IN_SEQUENCE", "GS1_NOT_BUILT",
};
// Checks the count alone: two codes in the wrong order would still compile, and a refusal would
// then carry the wrong one.
static_assert(sizeof kReasonCodes / sizeof *kReasonCodes == rfGS1NotBuilt + 1,
              "a code for every reason");

constexpr const char* kReasonItemNames[] = {
    "none", "family", "version",  "mask",  "height", "parts",
    "eci",  "gs1",    "sequence", "level", "mode",
};
static_assert(sizeof kReasonItemNames / sizeof *kReasonItemNames == riMode + 1,
              "a name for every item");

template <bool TSymbolRequest::*Member>
void SetMember(TBindingRequest& Request) {
  // Can only turn an option on; a bit that is not set leaves what the request already holds.
  Request.Symbol.*Member = true;
}

// New rows go at the end: a binding's callers keep their bits.
constexpr TRequestFlag kRequestFlags[] = {
    {"boost", false, "", SetMember<&TSymbolRequest::Boost>},
    {"eci", false, "", SetMember<&TSymbolRequest::ECI>},
    {"gs1", false, "", SetMember<&TSymbolRequest::GS1>},
    {"gs1Associations", true, "gs1",
     [](TBindingRequest& r) { r.GS1Options |= kGS1NoAssociations; }},
    {"gs1DigitalLink", false, "gs1", [](TBindingRequest& r) { r.GS1DigitalLink = true; }},
};

constexpr const char* kModeNames[] = {
    "terminator", "numeric", "alphanumeric", "structured-append", "byte",
    "eci",        "kanji",   "fnc1-first",   "fnc1-second",       "hanzi",
};
// No + 1 here, unlike the asserts above: qmCodeUnits itself has no name, so its ordinal equals the
// number of names.
static_assert(sizeof kModeNames / sizeof *kModeNames == qmCodeUnits, "a name for every mode");

int32_t YesNo(bool Value) { return Value ? 1 : 0; }

// The lambdas capture nothing, so they convert to the plain function pointers that Read takes.
constexpr TFamilyField kFamilyFields[] = {
    {"sizes", [](const TFamilyDescription& f) { return f.SizeCount; }},
    {"masks", [](const TFamilyDescription& f) { return f.MaskCount; }},
    {"quietZone", [](const TFamilyDescription& f) { return f.QuietZone; }},
    {"eci", [](const TFamilyDescription& f) { return YesNo(f.HasECI); }},
    {"gs1", [](const TFamilyDescription& f) { return YesNo(f.HasGS1); }},
    {"sequence", [](const TFamilyDescription& f) { return YesNo(f.HasStructuredAppend); }},
};

}  // namespace

// These spans view static arrays, so they stay valid for the whole run and callers need not copy
// them.
std::span<const TFactField> FactFields() { return kFactFields; }
std::span<const TRequestFlag> RequestFlags() { return kRequestFlags; }
std::span<const char* const> ModeNames() { return kModeNames; }
std::span<const TFamilyField> FamilyFields() { return kFamilyFields; }
std::span<const char* const> ReasonCodes() { return kReasonCodes; }
std::span<const char* const> ReasonItemNames() { return kReasonItemNames; }

// Flags of 12 has bits 2 and 3 set, so GS1 is turned on and kGS1NoAssociations is added to
// GS1Options. Bits past the end of the table are ignored, and a flag set without the one it Needs
// is applied all the same.
void ApplyRequestFlags(int32_t Flags, TBindingRequest& Request) {
  for (size_t f = 0; f < std::size(kRequestFlags); ++f)
    if ((Flags >> f & 1) != 0) kRequestFlags[f].Set(Request);
}

}  // namespace velmar
