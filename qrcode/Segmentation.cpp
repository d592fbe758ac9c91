// Optimal segmentation: a shortest path over the text's Shift-JIS characters
// whose states are the mode of the open segment and, for numeric and
// alphanumeric, how many of its characters are left over from the last whole
// group (three digits, two characters). Each character then costs a fixed
// whole number of bits in every state (digits 4, 3, 3; alphanumeric 6, 5;
// Kanji 13; bytes 8 each), and a new segment costs its mode indicator and
// count field. The sum along the path is exactly the length of the bit
// stream, so the cheapest path is the shortest stream, with no rounding.
//
// Count fields have a maximum (255 bytes at versions 1-9, for one), which
// the path does not see. It need not: one segment just past its maximum
// already takes more bits than the largest version of its width class holds
// even at level L (1024 digits, 512 alphanumeric, 256 Kanji or bytes at
// versions 1-9; 4096, 2048, 1024, 65536 at 10-26; more at 27-40). A path
// with such a segment never fits, and the plan checks the counts anyway.
#include "Segmentation.h"

#include <algorithm>
#include <array>

#include "CodePage.h"
#include "QRFamily.h"
#include "VersionTable.h"

namespace velmar {

namespace {

// Path states: numeric with 1, 2 or 0 digits after the last whole group,
// alphanumeric with 1 or 0 after the last pair, Kanji, byte.
enum TState : int8_t { kN1, kN2, kN0, kA1, kA0, kK, kB, kStates };

constexpr TMode kStateMode[kStates] = {qmNumeric,      qmNumeric, qmNumeric, qmAlphanumeric,
                                       qmAlphanumeric, qmKanji,   qmByte};

// The state a character extends to reach each state: digits cycle through
// the group positions, alphanumeric characters through the pair positions.
constexpr TState kExtendsFrom[kStates] = {kN0, kN1, kN2, kA0, kA1, kK, kB};

// How the path reached a state at a character: by extending the open
// segment, or by opening a segment after the given state at the previous
// character (kFromStart: at the first character).
constexpr int8_t kExtend = -1;
constexpr int8_t kFromStart = kStates;

constexpr int64_t kUnreachable = INT64_MAX / 4;

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The 13-bit Kanji value of a double-byte character, or -1 outside the two
// ranges Kanji mode covers.
int32_t KanjiValue(uint8_t Lead, uint8_t Trail) {
  const int32_t code = (Lead << 8) | Trail;
  if (Trail < 0x40 || Trail > 0xFC || Trail == 0x7F) return -1;
  int32_t offset;
  if (code >= 0x8140 && code <= 0x9FFC)
    offset = code - 0x8140;
  else if (code >= 0xE040 && code <= 0xEBBF)
    offset = code - 0xC140;
  else
    return -1;
  return (offset >> 8) * 0xC0 + (offset & 0xFF);
}

// Length in bytes of the character at I: 2 for a lead byte with a byte
// after it, else 1.
int32_t CharBytes(const TByteArray& Bytes, size_t I) {
  return IsLeadByte(Bytes[I]) && I + 1 < Bytes.size() ? 2 : 1;
}

// The same in UTF-8: a lead byte and the continuation bytes after it.
int32_t UTF8CharBytes(const TByteArray& Bytes, size_t I) {
  size_t end = I + 1;
  while (end < Bytes.size() && (Bytes[end] & 0xC0) == 0x80 && end - I < 4) ++end;
  return static_cast<int32_t>(end - I);
}

}  // namespace

TSplitHeaders SplitHeaders(const TFamilyDescription& Family, int32_t Version) {
  auto header = [&](TMode mode) -> int64_t {
    if (Family.ModeIndicatorValue(Version, mode) < 0) return -1;
    return Family.ModeIndicatorBits(Version) + int64_t{Family.CountFieldBits(Version, mode)};
  };
  return {header(qmNumeric), header(qmAlphanumeric), header(qmKanji), header(qmByte)};
}

TSegmentation SegmentShiftJIS(const TByteArray& ShiftJIS, int32_t Range, int64_t MaxBits,
                              bool GS1) {
  return SegmentBytes(
      ShiftJIS,
      SplitHeaders(kQRFamily, kRangeLastVersion[std::clamp(Range, 0, kCountWidthRanges - 1)]),
      MaxBits, GS1);
}

namespace {

// The cheapest cost of reaching each state after the characters so far, and
// the cheapest of them.
struct TPath {
  std::array<int64_t, kStates> Cost;
  int64_t Best = 0;
  int8_t BestState = kFromStart;
};

// Moves Path over the character of Length bytes at I; returns how each
// state was reached.
std::array<int8_t, kStates> Advance(TPath& Path, const TByteArray& ShiftJIS, size_t I,
                                    int32_t Length, const TSplitHeaders& Headers, bool GS1) {
  const uint8_t b = ShiftJIS[I];
  // A mode the size lacks (its header -1) takes no character.
  const bool numeric = Headers.Numeric >= 0 && Length == 1 && b >= '0' && b <= '9';
  // GS1 data: the group separator is '%' in alphanumeric mode, and a '%'
  // of the data is "%%" there (two characters, so the pairing stays).
  const bool twice = Headers.Alphanumeric >= 0 && GS1 && b == '%';
  const bool alphanumeric =
      Headers.Alphanumeric >= 0 && Length == 1 && !twice &&
      (TEncoderStages::AlphanumericValue(b) >= 0 || (GS1 && b == kGroupSeparator));
  const bool kanji = Headers.Kanji >= 0 && Length == 2 && KanjiValue(b, ShiftJIS[I + 1]) >= 0;

  const std::array<int64_t, kStates>& cost = Path.Cost;
  std::array<int64_t, kStates> next;
  std::array<int8_t, kStates> from;
  next.fill(kUnreachable);
  from.fill(kExtend);
  // Extending wins ties: fewer segments for the same length.
  auto reach = [&](TState to, int64_t bits, int64_t opening) {
    const int64_t extended = cost[kExtendsFrom[to]] + bits;
    const int64_t opened = Path.Best + opening + bits;
    if (extended <= opened) {
      next[to] = extended;
      from[to] = kExtend;
    } else {
      next[to] = opened;
      from[to] = Path.BestState;
    }
  };
  if (numeric) {
    reach(kN1, 4, Headers.Numeric);
    next[kN2] = cost[kExtendsFrom[kN2]] + 3;
    next[kN0] = cost[kExtendsFrom[kN0]] + 3;
  }
  if (alphanumeric) {
    reach(kA1, 6, Headers.Alphanumeric);
    next[kA0] = cost[kExtendsFrom[kA0]] + 5;
  }
  if (twice) {
    const int64_t extended = cost[kA0] + 11;
    const int64_t opened = Path.Best + Headers.Alphanumeric + 11;
    next[kA0] = std::min(extended, opened);
    from[kA0] = extended <= opened ? kExtend : Path.BestState;
    next[kA1] = cost[kA1] + 11;
  }
  if (kanji) reach(kK, 13, Headers.Kanji);
  if (Headers.Byte >= 0) reach(kB, 8 * int64_t{Length}, Headers.Byte);

  for (int64_t& bits : next) bits = std::min(bits, kUnreachable);
  Path.Cost = next;
  Path.Best = kUnreachable;
  for (int s = 0; s < kStates; ++s) {
    if (Path.Cost[s] < Path.Best) {
      Path.Best = Path.Cost[s];
      Path.BestState = static_cast<int8_t>(s);
    }
  }
  return from;
}

// Walks back from the cheapest final state, closing a segment wherever the
// path opened one.
void WalkBack(const TByteArray& ShiftJIS, const std::vector<int32_t>& Offsets,
              const std::vector<std::array<int8_t, kStates>>& How, int8_t State, bool GS1,
              TSegmentation& Result) {
  int8_t state = State;
  int32_t end = static_cast<int32_t>(ShiftJIS.size());
  int32_t count = 0;
  for (size_t c = How.size(); c-- > 0;) {
    const bool twice =
        GS1 && ShiftJIS[static_cast<size_t>(Offsets[c])] == '%' && (state == kA0 || state == kA1);
    count += twice ? 2 : 1;
    const int8_t step = How[c][static_cast<size_t>(state)];
    if (step == kExtend) {
      if (!twice) state = kExtendsFrom[state];
      continue;
    }
    const TMode mode = kStateMode[state];
    const int32_t start = Offsets[c];
    Result.Segments.push_back({mode, start, end - start, mode == qmByte ? end - start : count});
    end = start;
    count = 0;
    state = step;
  }
  std::reverse(Result.Segments.begin(), Result.Segments.end());
}

}  // namespace

TSegmentation SegmentBytes(const TByteArray& ShiftJIS, const TSplitHeaders& SizeHeaders,
                           int64_t MaxBits, bool GS1, bool UTF8) {
  TSplitHeaders Headers = SizeHeaders;
  if (UTF8) Headers.Kanji = -1;
  TSegmentation result;
  result.GS1 = GS1;
  if (ShiftJIS.empty()) return result;  // no segment at all

  std::vector<int32_t> offsets;  // first byte of each character
  std::vector<std::array<int8_t, kStates>> how;
  offsets.reserve(std::min<size_t>(ShiftJIS.size(), 8192));
  how.reserve(offsets.capacity());

  TPath path;
  path.Cost.fill(kUnreachable);
  for (size_t i = 0; i < ShiftJIS.size();) {
    const int32_t length = UTF8 ? UTF8CharBytes(ShiftJIS, i) : CharBytes(ShiftJIS, i);
    how.push_back(Advance(path, ShiftJIS, i, length, Headers, GS1));
    offsets.push_back(static_cast<int32_t>(i));
    i += static_cast<size_t>(length);
    // Every character adds bits, so no path comes back under the limit.
    if (path.Best > MaxBits) {
      result.Bits = path.Best;
      return result;
    }
  }
  result.Bits = path.Best;
  if (path.Best >= kUnreachable) return result;  // a character no mode takes
  WalkBack(ShiftJIS, offsets, how, path.BestState, GS1, result);
  return result;
}

bool AppendKanjiBits(const uint8_t* ShiftJIS, int32_t Length, TBitArray& Bits) {
  if (Length < 0 || Length % 2 != 0) return false;
  for (int32_t i = 0; i < Length; i += 2)
    if (KanjiValue(ShiftJIS[i], ShiftJIS[i + 1]) < 0) return false;
  for (int32_t i = 0; i < Length; i += 2)
    Bits.AppendBits(KanjiValue(ShiftJIS[i], ShiftJIS[i + 1]), 13);
  return true;
}

TSegmentList SegmentListOf(TEncoderStages& Stages, const TByteArray& ShiftJIS,
                           const TSegmentation& Segmentation) {
  TSegmentList list(Segmentation.Segments.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const TSegment& s = Segmentation.Segments[i];
    TSegmentBits& out = list[i];
    out.Mode = s.Mode;
    out.Count = s.Count;
    const uint8_t* data = ShiftJIS.data() + s.Offset;
    switch (s.Mode) {
      case qmNumeric:
        Stages.AppendNumericBits(std::u16string(data, data + s.Length), out.Data);
        break;
      case qmAlphanumeric: {
        std::u16string text;
        for (int32_t b = 0; b < s.Length; ++b) {
          if (Segmentation.GS1 && data[b] == kGroupSeparator) {
            text += u'%';
          } else {
            text += static_cast<char16_t>(data[b]);
            if (Segmentation.GS1 && data[b] == '%') text += u'%';
          }
        }
        Stages.AppendAlphanumericBits(text, out.Data);
        break;
      }
      case qmKanji:
        AppendKanjiBits(data, s.Length, out.Data);
        break;
      default:
        for (int32_t b = 0; b < s.Length; ++b) out.Data.AppendBits(data[b], 8);
        break;
    }
  }
  return list;
}

TOptimalPlan PlanOptimal(const std::u16string& Content, const TErrorCorrectionLevel& ECLevel) {
  TEncoderStages stages;
  TPayload payload;
  TSymbolFacts facts;
  stages.PreparePayload(Content, qrOptimal, TSymbolRequest(), payload, facts);
  TSymbolPlan symbol = stages.PlanSymbol(payload, {}, ECLevel, TSymbolRequest(), facts);

  TOptimalPlan plan;
  plan.ShiftJIS = std::move(payload.Bytes);
  plan.Replaced = facts.ReplacedCharacters;
  plan.Version = symbol.Version;
  plan.Segmentation = SegmentShiftJIS(
      plan.ShiftJIS, plan.Version ? CountWidthRange(plan.Version) : 2, facts.CapacityBits);
  plan.Segments = std::move(symbol.Segments);
  plan.Capacity =
      plan.Version ? 8 * int64_t{DataCodewordsOf(plan.Version, ECLevel)} : facts.CapacityBits;
  plan.Mode = symbol.Mode;
  return plan;
}

}  // namespace velmar
