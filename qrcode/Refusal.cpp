// Why no symbol was made: the request checked before any text is read, the
// reason a plan that fits no size leaves, and the one line that says it.
#include <climits>

#include "EncoderStages.h"
#include "GS1Support.h"
#include "SymbolFamily.h"

namespace velmar {

namespace {

// The two bounds for a count of structured append symbols. A count of 0 lies outside them and is
// still accepted, so RefuseRequest tests for it separately; DescribeTooLong also compares with the
// upper bound to say that no more symbols can be had.
constexpr int32_t kFewestParts = 2;
constexpr int32_t kMostParts = 16;

// Sets all five reason fields, so a later call leaves nothing of an earlier one and arguments not
// given become 0. It returns true so that a check can record and refuse in one statement. What Min
// and Max hold depends on the reason: a range for rfOutOfRange, but for rfTooLong a height or a
// count of symbols in Min and the capacity in Max, and for rfNotCarried a size number in Min. The
// Describe functions below rely on this.
bool Refuse(TSymbolFacts& Facts, TRefusal Reason, TReasonItem Item, int32_t Value = 0,
            int32_t Min = 0, int32_t Max = 0) {
  Facts.Reason = Reason;
  Facts.ReasonItem = Item;
  Facts.ReasonValue = Value;
  Facts.ReasonMin = Min;
  Facts.ReasonMax = Max;
  return true;
}

// The lowest and highest height of a family that fixes heights alone, and
// whether Height is one of them.
bool IsHeight(const TFamilyDescription& Family, int32_t Height, int32_t& Lowest, int32_t& Highest) {
  bool found = false;
  Lowest = INT32_MAX;
  Highest = 0;
  // No early exit once the height is found: the two bounds need every size. With heights 7, 9, 11,
  // 13, 15 and 17, a Height of 8 gives false with bounds 7 and 17, so lying between the bounds is
  // not enough.
  for (int32_t v = 1; v <= Family.SizeCount; ++v) {
    Lowest = std::min(Lowest, Family.Height(v));
    Highest = std::max(Highest, Family.Height(v));
    found = found || Family.Height(v) == Height;
  }
  return found;
}

// True means refused, with the reason already in Facts. The order is version, height, mask, and
// the first one out of range is the one reported.
bool RefuseValues(const TFamilyDescription& Family, const TSymbolRequest& Request,
                  TSymbolFacts& Facts) {
  // Version 0 passes, as it leaves the size open, yet the range reported starts at 1. With 32
  // sizes, 33 is refused as outside 1 to 32.
  if (Request.Version < 0 || Request.Version > Family.SizeCount)
    return Refuse(Facts, rfOutOfRange, riVersion, Request.Version, 1, Family.SizeCount);
  int32_t lowest = 0, highest = 0;
  // IsHeight has to run before lowest and highest are read. They are filled whenever the return is
  // reached, since it is the last operand of the condition. A family without HeightPrefix ignores
  // Height altogether.
  if (Family.HeightPrefix != nullptr && Request.Height != 0 &&
      !IsHeight(Family, Request.Height, lowest, highest))
    return Refuse(Facts, rfOutOfRange, riHeight, Request.Height, lowest, highest);
  // A mask of -1 passes and means the family's own choice; with 4 masks the range reported is 0 to
  // 3.
  if (Request.MaskPattern < -1 || Request.MaskPattern >= Family.MaskCount)
    return Refuse(Facts, rfOutOfRange, riMaskPattern, Request.MaskPattern, 0, Family.MaskCount - 1);
  return false;
}

// A refused request's facts still name the largest symbol it allows: the
// size it fixes, or the size of most capacity at the level (of the height
// it fixes, if that is one).
void NoteCapacity(const TFamilyDescription& Family, const TErrorCorrectionLevel& ECLevel,
                  const TSymbolRequest& Request, TSymbolFacts& Facts) {
  int32_t lowest = 0, highest = 0;
  const bool height = Family.HeightPrefix != nullptr && Request.Height != 0 &&
                      IsHeight(Family, Request.Height, lowest, highest);
  int32_t last = Family.SizeCount;
  // The version may itself be what was refused. Out of range it counts as none given, so that no
  // capacity is asked for a size number the family lacks.
  if (Request.Version >= 1 && Request.Version <= Family.SizeCount) {
    last = Request.Version;
  } else {
    for (int32_t v : SizeSearchOrder(Family, height ? Request.Height : 0))
      if (Family.CapacityBits(v, ECLevel) >= Family.CapacityBits(last, ECLevel)) last = v;
  }
  Facts.CapacityVersion = last;
  Facts.CapacityBits = Family.CapacityBits(last, ECLevel);
}

}  // namespace

// Checks the request in a fixed order and keeps the first reason found; later tests lean on
// earlier ones having passed. Parts is null for a single symbol, and points to 0 when the number
// of symbols is left open. A refusal also sets FEncoderError; a request that passes leaves that
// flag as it was.
bool TEncoderStages::RefuseRequest(const TErrorCorrectionLevel& ECLevel,
                                   const TSymbolRequest& Request, const int32_t* Parts,
                                   TSymbolFacts& Facts) {
  // Set before any test, since DescribeRefusal looks the family up again from Facts, and an
  // unknown family number must be there too.
  Facts.Family = Request.Family;
  Facts.RequestLevelBits = ECLevel.Bits();
  const TFamilyDescription* family = DescriptionOf(Request.Family);
  bool refused = false;
  if (family == nullptr) {
    refused = Refuse(Facts, rfOutOfRange, riFamily, Request.Family, 0, FamilyCount() - 1);
  } else if (RefuseValues(*family, Request, Facts)) {
    // RefuseValues has already recorded the reason. Past this branch Version lies in 0 to
    // SizeCount, which the level test below relies on.
    refused = true;
  } else if (Request.ECI && !family->HasECI) {
    refused = Refuse(Facts, rfNotCarried, riECI);
  } else if (Request.GS1 && GS1Support() == nullptr) {
    refused = Refuse(Facts, rfGS1NotBuilt, riGS1);
  } else if (Request.GS1 && !family->HasGS1) {
    refused = Refuse(Facts, rfNotCarried, riGS1);
  } else if (ECLevel.Bits() >= 0 && ECLevel.Bits() <= 3 &&
             !SymbolHasLevel(Request.Family, Request.Version, ECLevel)) {
    // Level bits outside 0 to 3 encode as L (TErrorCorrectionLevel).
    refused = Refuse(Facts, rfNotCarried, riLevel, ECLevel.Bits(), Request.Version);
  } else if (Parts != nullptr && !family->HasStructuredAppend) {
    refused = Refuse(Facts, rfNotCarried, riStructuredAppend);
  } else if (Parts != nullptr && *Parts != 0 && (*Parts < kFewestParts || *Parts > kMostParts)) {
    // Counts of 1 and 17 are refused here, 0 and 2 to 16 are not.
    refused = Refuse(Facts, rfOutOfRange, riParts, *Parts, kFewestParts, kMostParts);
  } else if (Parts != nullptr && Request.GS1) {
    refused = Refuse(Facts, rfGS1InSequence, riGS1);
  }
  if (!refused) return false;
  FEncoderError = true;
  // Needs the family's row, so for an unknown family the capacity fields stay untouched. The
  // reason recorded above is not changed.
  if (family != nullptr) NoteCapacity(*family, ECLevel, Request, Facts);
  return true;
}

// Turns a plan that fits no size into a reason. It reads CapacityVersion and the sizes and
// capacities from Facts, so these must be filled in before the call.
void NoteNoSize(const TFamilyDescription& Family, const TPayload& Payload,
                const TSymbolRequest& Request, TSymbolFacts& Facts) {
  // A payload mode of qmTerminator stands for the optimal split, where no single mode covers the
  // whole text. DataBits is then INT32_MAX if no split can encode it.
  const bool split = Payload.Mode == qmTerminator;
  const int32_t last = Facts.CapacityVersion;
  // A size without the mode the data needs (M1 and letters), or under the
  // optimal split without a mode for some character.
  if (split ? Facts.DataBits == INT32_MAX : Family.ModeIndicatorValue(last, Payload.Mode) < 0) {
    Refuse(Facts, rfNotCarried, riMode, split ? qmTerminator : Payload.Mode, last);
    return;
  }
  // What narrowed the choice of size, which decides the wording later: a fixed version goes before
  // a fixed height, and riNone leads to "the largest symbol".
  TReasonItem bound = riNone;
  int32_t height = 0;
  if (Request.Version != 0) {
    bound = riVersion;
  } else if (Family.HeightPrefix != nullptr && Request.Height != 0) {
    bound = riHeight;
    height = Request.Height;
  }
  // The split is measured in bits, a single mode in its own payload units. Both numbers of a
  // reason must be of the same kind, as DescribeTooLong prints them side by side.
  if (split)
    Refuse(Facts, rfTooLong, bound, Facts.DataBits, height, Facts.CapacityBits);
  else
    Refuse(Facts, rfTooLong, bound, Facts.PayloadSize, height, Facts.PayloadCapacity);
}

// ---------------------------------------------------------------- words

namespace {

std::string Level(int32_t Bits) {
  TErrorCorrectionLevel level;
  level.SetBits(Bits);
  return std::string(1, level.Name());
}

// "version 5", "M2", "R13x77".
std::string SizeName(const TSymbolFacts& Facts, int32_t Version) {
  // The description is used without a null check: DescribeRefusal looks the family up before it
  // calls DescribeTooLong, the one caller.
  return DescriptionOf(Facts.Family)->SizeInText + SymbolSizeName(Facts.Family, Version);
}

std::string Plural(int64_t N, const char* One, const char* Many) {
  return std::to_string(N) + " " + (N == 1 ? One : Many);
}

std::string DescribeTooLong(const TFamilyDescription& Family, const TSymbolFacts& Facts) {
  const bool bits =
      (Facts.Encoding == qrOptimal || Facts.Encoding == qrLossless) && Facts.Mode != qmCodeUnits;
  // This case returns first because it speaks of code units and 16 symbols, with no size to name.
  if (Facts.Mode == qmCodeUnits)
    return "the text is too long for any symbol or sequence: " + std::to_string(Facts.ReasonValue) +
           " UTF-16 code units, and 16 symbols hold at most " + std::to_string(Facts.ReasonMax);
  const std::string size = SizeName(Facts, Facts.CapacityVersion);
  std::string subject = Family.SymbolNoun;
  std::string capacity = "the largest symbol (" + size + ")";
  if (Facts.ReasonItem == riVersion) {
    subject += std::string(" of ") + Family.SizeAfterOf +
               SymbolSizeName(Facts.Family, Facts.CapacityVersion);
    capacity = size;
  } else if (Facts.ReasonItem == riHeight) {
    capacity = "the widest symbol of height " + std::to_string(Facts.ReasonMin) + " (" + size + ")";
  } else if (Facts.ReasonItem == riParts) {
    // For riParts, ReasonMin is the number of symbols, not a height.
    subject = std::to_string(Facts.ReasonMin) + " " + Family.Title + " symbols";
    if (Facts.ReasonMin == kMostParts) subject += ", the most a sequence has";
    capacity = std::to_string(Facts.ReasonMin) + " symbols of " + size;
  }
  const bool sequence = Facts.ReasonItem == riParts;
  std::string line =
      "the text is too long for " + subject + ": " +
      (bits ? "its shortest encoding takes " + Plural(Facts.ReasonValue, "bit", "bits")
            : std::to_string(Facts.ReasonValue) + " " + PayloadUnit(Facts)) +
      ", and " + capacity + " at level " + Level(Facts.RequestLevelBits) +
      (sequence ? " hold " : " holds ") + std::to_string(Facts.ReasonMax) + (bits ? " bits" : "");
  // The total alone does not settle a sequence: 1000 bits against a capacity of 1010 can still
  // fail, and the clause added next explains that.
  if (sequence) line += " beside their structured append headers";
  // Under the optimal split a cut can cost a segment header in each piece.
  if (sequence && Facts.ReasonValue <= Facts.ReasonMax)
    line += ", but no cut on character boundaries fits";
  return line;
}

std::string DescribeNotCarried(const TFamilyDescription& Family, const TSymbolFacts& Facts) {
  // ReasonMin is a size number here, or 0 when the request left the size open; then the family as
  // a whole is named.
  const std::string sized =
      Facts.ReasonMin > 0 ? SymbolSizeName(Facts.Family, Facts.ReasonMin) : Family.Title;
  switch (Facts.ReasonItem) {
    case riECI:
      return std::string(Family.Title) + " carries no ECI designator";
    case riGS1:
      return std::string(Family.Title) + " carries no FNC1, so no GS1 data";
    case riStructuredAppend:
      return std::string("structured append is QR Code's alone, and ") + Family.Title + " has none";
    case riLevel:
      return sized + " has no level " + Level(Facts.ReasonValue);
    case riMode: {
      // The marker NoteNoSize leaves for the optimal split: no single mode is to blame, so none is
      // named.
      if (Facts.ReasonValue == qmTerminator)
        return sized + " cannot hold the text in any mode it has";
      return sized + " cannot hold " + PayloadUnit(Facts) + ", which encoding " +
             EncodingName(Facts.Encoding) +
             (Facts.Encoding == qrAuto ? " chose for the text" : " makes of every text");
    }
    default:
      return "";
  }
}

std::string DescribeOutOfRange(const TSymbolFacts& Facts) {
  const std::string value = std::to_string(Facts.ReasonValue);
  const std::string range =
      std::to_string(Facts.ReasonMin) + " to " + std::to_string(Facts.ReasonMax);
  // Null when the family number is itself what is out of range; the title is then empty, and the
  // riFamily line does without it.
  const TFamilyDescription* family = DescriptionOf(Facts.Family);
  const std::string title = family != nullptr ? family->Title : "";
  switch (Facts.ReasonItem) {
    case riFamily:
      return "family " + value + " is none of the families " + range;
    case riVersion:
      return "version " + value + " is not a size of " + title + ": it has " + range +
             " (0 for the smallest that holds the text)";
    case riMaskPattern:
      return "mask " + value + " is not a mask of " + title + ": it has " + range +
             " (-1 for the one chosen by its rule)";
    case riHeight:
      // The range gives only the lowest and highest height, so "odd" tells the reader that the
      // even ones between are no heights either.
      return "height " + value + " is not a height of " + title + ": it has the odd heights " +
             range + " (0 for any)";
    case riParts:
      return "a sequence of " + value + " symbols is not one structured append makes: it joins " +
             range + " (0 for the fewest)";
    default:
      return "";
  }
}

}  // namespace

std::string DescribeRefusal(const TSymbolFacts& Facts, const std::u16string& Text) {
  return DescribeRefusal(Facts, Text, 0);
}

// Puts the recorded reason into words; a reason with no case here gives an empty string. Text and
// GS1Options are used for a GS1 fault alone, which is worked out afresh from them, so they should
// be those of the refused request.
std::string DescribeRefusal(const TSymbolFacts& Facts, const std::u16string& Text,
                            uint32_t GS1Options) {
  const TFamilyDescription* family = DescriptionOf(Facts.Family);
  switch (Facts.Reason) {
    case rfTooLong:
      return family != nullptr ? DescribeTooLong(*family, Facts) : "";
    case rfOutOfRange:
      return DescribeOutOfRange(Facts);
    case rfNotCarried:
      return family != nullptr ? DescribeNotCarried(*family, Facts) : "";
    case rfGS1Fault:
      if (GS1Support() == nullptr) return "";
      // rfind with position 0 tests for a prefix without searching the rest of the text.
      return std::string("the text is not a valid GS1 ") +
             (Text.rfind(u"http", 0) == 0 ? "Digital Link URI: " : "element string: ") +
             GS1Support()->Describe(Text, GS1Options);
    case rfTooFewCharacters:
      return "the text is too short for " + std::to_string(Facts.ReasonMin) +
             " symbols: each takes one character at least";
    case rfGS1InSequence:
      return "GS1 data stays in one symbol: it opens with FNC1 once, and structured append "
             "would cut it";
    case rfGS1NotBuilt:
      return "this build of the encoder leaves GS1 out; the text is not encoded as plain text";
    default:
      return "";
  }
}

}  // namespace velmar
