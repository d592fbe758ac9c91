// The GS1 element-string checker: the AIs' formats, one row each, and the
// walk through a bracketed string that checks each value against its row.
#include "GS1.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace velmar {

namespace {

// Nn, N..n, Xn, X..n, Y..n, Z..n, [part].
constexpr TGS1Part N(uint8_t Length, TGS1Rule Rule = grNone) { return {gsN, Length, Length, Rule}; }
constexpr TGS1Part NV(uint8_t Max) { return {gsN, 1, Max}; }
constexpr TGS1Part XF(uint8_t Length, TGS1Rule Rule = grNone) {
  return {gsX, Length, Length, Rule};
}
constexpr TGS1Part X(uint8_t Max) { return {gsX, 1, Max}; }
constexpr TGS1Part Y(uint8_t Max) { return {gsY, 1, Max}; }
constexpr TGS1Part Z(uint8_t Max) { return {gsZ, 1, Max}; }
constexpr TGS1Part Opt(TGS1Part Part) {
  Part.Optional = true;
  return Part;
}

// The AIs of the GS1 General Specifications, in order. The values of GINC,
// GIAI, CPID and GMN begin with a GS1 Company Prefix, whose length is GS1's
// allocation rather than the format's: their rows ask for the two digits
// every such value begins with.
constexpr TGS1AI kAIs[] = {
    {"00", "00", {N(18, grCheck)}},                 // SSCC
    {"01", "01", {N(14, grCheck)}},                 // GTIN
    {"02", "02", {N(14, grCheck)}},                 // CONTENT
    {"03", "03", {N(14, grCheck)}},                 // MTO GTIN
    {"10", "10", {X(20)}},                          // BATCH/LOT
    {"11", "13", {N(6, grDateDay00)}},              // PROD, DUE, PACK DATE
    {"15", "17", {N(6, grDateDay00)}},              // BEST BEFORE, SELL BY, USE BY
    {"20", "20", {N(2)}},                           // VARIANT
    {"21", "22", {X(20)}},                          // SERIAL, CPV
    {"235", "235", {X(28)}},                        // TPX
    {"240", "241", {X(30)}},                        // ADDITIONAL ID, CUST. PART No.
    {"242", "242", {NV(6)}},                        // MTO VARIANT
    {"243", "243", {X(20)}},                        // PCN
    {"250", "251", {X(30)}},                        // SECONDARY SERIAL, REF. TO SOURCE
    {"253", "253", {N(13, grCheck), Opt(X(17))}},   // GDTI
    {"254", "254", {X(20)}},                        // GLN EXTENSION COMPONENT
    {"255", "255", {N(13, grCheck), Opt(NV(12))}},  // GCN
    {"30", "30", {NV(8)}},                          // VAR. COUNT
    {"3100", "3105", {N(6)}},                       // trade measures, metric
    {"3110", "3115", {N(6)}},
    {"3120", "3125", {N(6)}},
    {"3130", "3135", {N(6)}},
    {"3140", "3145", {N(6)}},
    {"3150", "3155", {N(6)}},
    {"3160", "3165", {N(6)}},
    {"3200", "3205", {N(6)}},  // trade measures, other units
    {"3210", "3215", {N(6)}},
    {"3220", "3225", {N(6)}},
    {"3230", "3235", {N(6)}},
    {"3240", "3245", {N(6)}},
    {"3250", "3255", {N(6)}},
    {"3260", "3265", {N(6)}},
    {"3270", "3275", {N(6)}},
    {"3280", "3285", {N(6)}},
    {"3290", "3295", {N(6)}},
    {"3300", "3305", {N(6)}},  // logistic measures, metric
    {"3310", "3315", {N(6)}},
    {"3320", "3325", {N(6)}},
    {"3330", "3335", {N(6)}},
    {"3340", "3345", {N(6)}},
    {"3350", "3355", {N(6)}},
    {"3360", "3365", {N(6)}},
    {"3370", "3375", {N(6)}},  // KG PER m²
    {"3400", "3405", {N(6)}},  // logistic measures, other units
    {"3410", "3415", {N(6)}},
    {"3420", "3425", {N(6)}},
    {"3430", "3435", {N(6)}},
    {"3440", "3445", {N(6)}},
    {"3450", "3455", {N(6)}},
    {"3460", "3465", {N(6)}},
    {"3470", "3475", {N(6)}},
    {"3480", "3485", {N(6)}},
    {"3490", "3495", {N(6)}},
    {"3500", "3505", {N(6)}},  // areas, net weight (t), volumes
    {"3510", "3515", {N(6)}},
    {"3520", "3525", {N(6)}},
    {"3530", "3535", {N(6)}},
    {"3540", "3545", {N(6)}},
    {"3550", "3555", {N(6)}},
    {"3560", "3565", {N(6)}},
    {"3570", "3575", {N(6)}},
    {"3600", "3605", {N(6)}},
    {"3610", "3615", {N(6)}},
    {"3620", "3625", {N(6)}},
    {"3630", "3635", {N(6)}},
    {"3640", "3645", {N(6)}},
    {"3650", "3655", {N(6)}},
    {"3660", "3665", {N(6)}},
    {"3670", "3675", {N(6)}},
    {"3680", "3685", {N(6)}},
    {"3690", "3695", {N(6)}},
    {"37", "37", {NV(8)}},                           // COUNT
    {"3900", "3909", {NV(15)}},                      // AMOUNT
    {"3910", "3919", {N(3), NV(15)}},                // AMOUNT with ISO 4217 currency
    {"3920", "3929", {NV(15)}},                      // PRICE
    {"3930", "3939", {N(3), NV(15)}},                // PRICE with ISO 4217 currency
    {"3940", "3943", {N(4)}},                        // PRCNT OFF
    {"3950", "3955", {N(6)}},                        // PRICE/UoM
    {"400", "400", {X(30)}},                         // ORDER NUMBER
    {"401", "401", {N(2), Opt(X(28))}},              // GINC
    {"402", "402", {N(17, grCheck)}},                // GSIN
    {"403", "403", {X(30)}},                         // ROUTE
    {"410", "417", {N(13, grCheck)}},                // GLNs
    {"420", "420", {X(20)}},                         // SHIP TO POST
    {"421", "421", {N(3), X(9)}},                    // SHIP TO POST with ISO 3166 country
    {"422", "422", {N(3)}},                          // ORIGIN
    {"423", "423", {N(3), Opt(NV(12))}},             // COUNTRY - INITIAL PROCESS.
    {"424", "424", {N(3)}},                          // COUNTRY - PROCESS.
    {"425", "425", {N(3), Opt(NV(12))}},             // COUNTRY - DISASSEMBLY
    {"426", "426", {N(3)}},                          // COUNTRY - FULL PROCESS
    {"427", "427", {X(3)}},                          // ORIGIN SUBDIVISION
    {"4300", "4301", {X(35)}, true},                 // SHIP TO COMP, NAME
    {"4302", "4306", {X(70)}, true},                 // SHIP TO ADD1 .. REG
    {"4307", "4307", {XF(2)}},                       // SHIP TO COUNTRY
    {"4308", "4308", {X(30)}},                       // SHIP TO PHONE
    {"4309", "4309", {N(20)}},                       // SHIP TO GEO
    {"4310", "4311", {X(35)}, true},                 // RTN TO COMP, NAME
    {"4312", "4316", {X(70)}, true},                 // RTN TO ADD1 .. REG
    {"4317", "4317", {XF(2)}},                       // RTN TO COUNTRY
    {"4318", "4318", {X(20)}},                       // RTN TO POST
    {"4319", "4319", {X(30)}},                       // RTN TO PHONE
    {"4320", "4320", {X(35)}, true},                 // SRV DESCRIPTION
    {"4321", "4323", {N(1, grYesNo)}},               // DANGEROUS GOODS, AUTH LEAVE, SIG REQUIRED
    {"4324", "4325", {N(10, grDateTime)}},           // NBEF DEL DT., NAFT DEL DT.
    {"4326", "4326", {N(6, grDate)}},                // REL DATE
    {"4330", "4333", {N(6), Opt(XF(1, grHyphen))}},  // MAX/MIN TEMP, '-' below zero
    {"7001", "7001", {N(13)}},                       // NSN
    {"7002", "7002", {X(30)}},                       // MEAT CUT
    {"7003", "7003", {N(10, grDateTime)}},           // EXPIRY TIME
    {"7004", "7004", {NV(4)}},                       // ACTIVE POTENCY
    {"7005", "7005", {X(12)}},                       // CATCH AREA
    {"7006", "7006", {N(6, grDate)}},                // FIRST FREEZE DATE
    {"7007", "7007", {N(6, grDate), Opt(N(6, grDate))}},        // HARVEST DATE
    {"7008", "7008", {X(3)}},                                   // AQUATIC SPECIES
    {"7009", "7009", {X(10)}},                                  // FISHING GEAR TYPE
    {"7010", "7010", {X(2)}},                                   // PROD METHOD
    {"7011", "7011", {N(6, grDate), Opt(N(4, grHourMinute))}},  // TEST BY DATE
    {"7020", "7022", {X(20)}},                                  // REFURB LOT, FUNC STAT, REV STAT
    {"7023", "7023", {N(2), Opt(X(28))}},                       // GIAI - ASSEMBLY
    {"7030", "7039", {N(3), X(27)}},                            // PROCESSOR # s
    {"7040", "7040", {N(1), XF(3)}},                            // UIC+EXT
    {"710", "715", {X(20)}},                                    // NHRN PZN .. NDC
    {"7230", "7239", {XF(2), X(28)}},                           // CERT # s
    {"7240", "7240", {X(20)}},                                  // PROTOCOL
    {"7241", "7241", {N(2)}},                                   // AIDC MEDIA TYPE
    {"7242", "7242", {X(25)}},                                  // VCN
    {"8001", "8001", {N(14)}},                                  // DIMENSIONS
    {"8002", "8002", {X(20)}},                                  // CMT No.
    {"8003", "8003", {N(1, grZero), N(13, grCheck), Opt(X(16))}},  // GRAI
    {"8004", "8004", {N(2), Opt(X(28))}},                          // GIAI
    {"8005", "8005", {N(6)}},                                      // PRICE PER UNIT
    {"8006", "8006", {N(14, grCheck), N(4, grPieceOfTotal)}},      // ITIP
    {"8007", "8007", {X(34)}},                                     // IBAN
    {"8008", "8008", {N(8, grDateHour), Opt(N(2, grMinute)), Opt(N(2, grMinute))}},  // PROD TIME
    {"8009", "8009", {X(50)}},                                                       // OPTSEN
    {"8010", "8010", {N(2), Opt(Y(28))}},                                            // CPID
    {"8011", "8011", {NV(12)}},                                                      // CPID SERIAL
    {"8012", "8012", {X(20)}},                                                       // VERSION
    {"8013", "8013", {N(2), Opt(X(23))}},                                            // GMN
    {"8017", "8018", {N(18, grCheck)}},                        // GSRN - PROVIDER, RECIPIENT
    {"8019", "8019", {NV(10)}},                                // SRIN
    {"8020", "8020", {X(25)}},                                 // REF No.
    {"8026", "8026", {N(14, grCheck), N(4, grPieceOfTotal)}},  // ITIP CONTENT
    {"8030", "8030", {Z(90)}},                                 // DIGSIG
    {"8110", "8110", {X(70)}},                                 // coupon code
    {"8111", "8111", {N(4)}},                                  // POINTS
    {"8112", "8112", {X(70)}},                                 // paperless coupon code
    {"8200", "8200", {X(70)}},                                 // PRODUCT URL
    {"90", "90", {X(30)}},                                     // INTERNAL
    {"91", "99", {X(90)}},                                     // INTERNAL
};

// No AI is a prefix of another, so string order is the order of the rows,
// and a row's AIs lie between its First and Last in that order too.
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < std::size(kAIs); ++i) {
    const std::string_view first = kAIs[i].First, last = kAIs[i].Last;
    if (first.size() != last.size() || last < first) return false;
    if (i > 0 && std::string_view(kAIs[i - 1].Last) >= first) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "kAIs must be sorted, rows apart");

// The AIs whose first two digits fix the value's length, so that no
// separator follows it: GS1 General Specifications, figure 7.8.5-2.
bool LengthPredefined(const std::string& AI) {
  const int prefix = (AI[0] - '0') * 10 + (AI[1] - '0');
  return prefix <= 4 || (prefix >= 11 && prefix <= 20) || (prefix >= 31 && prefix <= 36) ||
         prefix == 41;
}

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }
bool IsUpper(char16_t C) { return C >= u'A' && C <= u'Z'; }
bool IsLower(char16_t C) { return C >= u'a' && C <= u'z'; }
bool IsHex(char16_t C) {
  return IsDigit(C) || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f');
}

bool InCSET82(char16_t C) {
  return IsDigit(C) || IsUpper(C) || IsLower(C) ||
         (C < 0x80 && C != 0 && std::strchr("!\"%&'()*+,-./:;<=>?_", static_cast<char>(C)));
}
bool InCSET39(char16_t C) {
  return IsDigit(C) || IsUpper(C) || C == u'#' || C == u'-' || C == u'/';
}
bool InCSET64(char16_t C) {
  return IsDigit(C) || IsUpper(C) || IsLower(C) || C == u'-' || C == u'_';
}

// A value as written, one entry per character after unescaping.
struct TValueChar {
  char16_t Code;
  int32_t Position;  // in the text
  bool StrayBracket;
};

struct TFault {
  TGS1Error Error = geNone;
  int32_t Position = 0;
  char Expected = 0;
  char Found = 0;
  int32_t Needed = 0;  // geTooShort: the length that completes the part
};

int Number(const TValueChar* Digits, int Count) {
  int n = 0;
  for (int i = 0; i < Count; ++i) n = n * 10 + (Digits[i].Code - u'0');
  return n;
}

// Two-digit years are read within 50 years of today (GS1's sliding window);
// before 2050 that window holds no 2100, so every year divisible by 4 is a
// leap year.
int DaysInMonth(int Year, int Month) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && Year % 4 != 0 ? 28 : kDays[Month - 1];
}

TFault CheckDate(const TValueChar* S, bool Day00) {
  const int month = Number(S + 2, 2), day = Number(S + 4, 2);
  if (month < 1 || month > 12) return {geBadDate, S[2].Position};
  if (day == 0 ? !Day00 : day > DaysInMonth(Number(S, 2), month)) return {geBadDate, S[4].Position};
  return {};
}

TFault CheckTime(const TValueChar* S, int Count) {
  for (int i = 0; i < Count; i += 2)
    if (Number(S + i, 2) > (i == 0 ? 23 : 59)) return {geBadTime, S[i].Position};
  return {};
}

// The rule of a part whose characters passed its set.
TFault CheckRule(TGS1Rule Rule, const TValueChar* S, int Length) {
  switch (Rule) {
    case grNone:
      return {};
    case grCheck: {
      std::string digits;
      for (int i = 0; i + 1 < Length; ++i) digits += static_cast<char>(S[i].Code);
      const char expected = GS1CheckDigit(digits);
      const char found = static_cast<char>(S[Length - 1].Code);
      if (found != expected) return {geCheckDigit, S[Length - 1].Position, expected, found};
      return {};
    }
    case grDate:
    case grDateDay00:
      return CheckDate(S, Rule == grDateDay00);
    case grDateHour:
    case grDateTime: {
      const TFault date = CheckDate(S, false);
      return date.Error != geNone ? date : CheckTime(S + 6, Length - 6);
    }
    case grHourMinute:
      return CheckTime(S, 4);
    case grMinute:
      return Number(S, 2) > 59 ? TFault{geBadTime, S[0].Position} : TFault{};
    case grZero:
      return S[0].Code != u'0' ? TFault{geOutOfRange, S[0].Position} : TFault{};
    case grPieceOfTotal: {
      const int piece = Number(S, 2), total = Number(S + 2, 2);
      if (piece == 0 || piece > total) return {geOutOfRange, S[0].Position};
      if (total == 0) return {geOutOfRange, S[2].Position};
      return {};
    }
    case grYesNo:
      return S[0].Code > u'1' ? TFault{geOutOfRange, S[0].Position} : TFault{};
    case grHyphen:
      return S[0].Code != u'-' ? TFault{geOutOfRange, S[0].Position} : TFault{};
  }
  return {};
}

TFault CheckCharacter(TGS1CharSet Set, const TValueChar& C) {
  if (C.StrayBracket) return {geStrayBracket, C.Position};
  switch (Set) {
    case gsN:
      return IsDigit(C.Code) ? TFault{} : TFault{geNotDigit, C.Position};
    case gsX:
      return InCSET82(C.Code) ? TFault{} : TFault{geNotCSET82, C.Position};
    case gsY:
      return InCSET39(C.Code) ? TFault{} : TFault{geNotCSET39, C.Position};
    case gsZ:
      return InCSET64(C.Code) ? TFault{} : TFault{geNotCSET64, C.Position};
  }
  return {};
}

// CSET 64 holds base64url, which may end in one or two '=' of padding.
bool IsPadding(TGS1CharSet Set, const std::vector<TValueChar>& Value, int Index) {
  const int length = static_cast<int>(Value.size());
  if (Set != gsZ || Index == 0 || Index < length - 2) return false;
  for (int i = Index; i < length; ++i)
    if (Value[static_cast<size_t>(i)].Code != u'=') return false;
  return true;
}

// The value against the row's parts, from the left. End is the index just
// past the value in the text.
TFault CheckValue(const TGS1AI& Row, const std::vector<TValueChar>& Value, int32_t End) {
  const int length = static_cast<int>(Value.size());
  int at = 0;
  for (const TGS1Part& part : Row.Parts) {
    if (part.Max == 0) break;
    const int left = length - at;
    if (left == 0 && part.Optional) break;
    const int take = left < part.Max ? left : part.Max;
    for (int i = at; i < at + take; ++i) {
      const TFault fault = CheckCharacter(part.Set, Value[static_cast<size_t>(i)]);
      if (fault.Error != geNone && !IsPadding(part.Set, Value, i)) return fault;
    }
    if (take < part.Min) return {geTooShort, End, 0, 0, at + part.Min};
    const TFault fault = CheckRule(part.Rule, Value.data() + at, take);
    if (fault.Error != geNone) return fault;
    at += take;
  }
  if (at < length) return {geTooLong, Value[static_cast<size_t>(at)].Position};
  if (Row.Percent)
    for (size_t i = 0; i < Value.size(); ++i)
      if (Value[i].Code == u'%' &&
          (i + 2 >= Value.size() || !IsHex(Value[i + 1].Code) || !IsHex(Value[i + 2].Code)))
        return {geBadPercent, Value[i].Position};
  return {};
}

void LengthsOf(const TGS1AI& Row, int32_t& Min, int32_t& Max) {
  Min = Max = 0;
  for (const TGS1Part& part : Row.Parts) {
    if (!part.Optional) Min += part.Min;
    Max += part.Max;
  }
}

TGS1Result Refuse(TGS1Error Error, size_t Position, std::string AI = {}) {
  TGS1Result result;
  result.Error = Error;
  result.Position = static_cast<int32_t>(Position);
  result.AI = std::move(AI);
  return result;
}

}  // namespace

std::span<const TGS1AI> GS1AIs() { return kAIs; }

const TGS1AI* FindGS1AI(std::string_view AI) {
  // The last row starting at or before AI is the only one that can hold it.
  const auto after =
      std::upper_bound(std::begin(kAIs), std::end(kAIs), AI,
                       [](std::string_view ai, const TGS1AI& row) { return ai < row.First; });
  if (after == std::begin(kAIs)) return nullptr;
  const TGS1AI& row = *(after - 1);
  return AI.size() == std::strlen(row.First) && AI <= row.Last ? &row : nullptr;
}

char GS1CheckDigit(std::string_view Digits) {
  int sum = 0, weight = 3;
  for (auto it = Digits.rbegin(); it != Digits.rend(); ++it) {
    if (*it < '0' || *it > '9') return 0;
    sum += (*it - '0') * weight;
    weight = 4 - weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

TGS1Result ParseGS1(const std::u16string& Text) {
  const size_t n = Text.size();
  if (n == 0) return Refuse(geEmpty, 0);
  if (Text[0] != u'(') return Refuse(geNoAI, 0);

  TByteArray data;
  bool separatorDue = false;
  // AI -> its value, for AIs given twice.
  std::map<std::string, std::u16string> seen;
  size_t i = 0;
  while (i < n) {
    // Text[i] is '('.
    const size_t open = i;
    size_t close = open + 1;
    while (close < n && IsDigit(Text[close])) ++close;
    if (close == n || Text[close] != u')') {
      const size_t bracket = Text.find_first_of(u"()", close);
      if (bracket == std::u16string::npos || Text[bracket] == u'(')
        return Refuse(geUnclosedAI, open);
      return Refuse(geBadAI, close);
    }
    if (close - open - 1 < 2 || close - open - 1 > 4) return Refuse(geBadAI, open + 1);
    const std::string ai(Text.begin() + static_cast<std::ptrdiff_t>(open + 1),
                         Text.begin() + static_cast<std::ptrdiff_t>(close));
    const TGS1AI* row = FindGS1AI(ai);
    if (row == nullptr) return Refuse(geUnknownAI, open + 1, ai);

    // One character past the longest value is enough to refuse it, and
    // keeps a pasted megabyte from being copied.
    int32_t minLength = 0, maxLength = 0;
    LengthsOf(*row, minLength, maxLength);
    std::vector<TValueChar> value;
    std::u16string plain;
    i = close + 1;
    while (i < n && Text[i] != u'(' && static_cast<int32_t>(value.size()) <= maxLength) {
      const bool escaped =
          Text[i] == u'\\' && i + 1 < n && (Text[i + 1] == u'(' || Text[i + 1] == u')');
      const char16_t code = escaped ? Text[i + 1] : Text[i];
      value.push_back({code, static_cast<int32_t>(i), !escaped && code == u')'});
      plain += code;
      i += escaped ? 2 : 1;
    }
    if (value.empty()) return Refuse(geEmptyValue, i, ai);
    const TFault fault = CheckValue(*row, value, static_cast<int32_t>(i));
    if (fault.Error != geNone) {
      TGS1Result result = Refuse(fault.Error, static_cast<size_t>(fault.Position), ai);
      if (fault.Error == geTooShort || fault.Error == geTooLong) {
        result.MinLength = fault.Error == geTooShort ? fault.Needed : minLength;
        result.MaxLength = maxLength;
      }
      result.Expected = fault.Expected;
      result.Found = fault.Found;
      return result;
    }
    const auto previous = seen.find(ai);
    if (previous == seen.end())
      seen.emplace(ai, plain);
    else if (previous->second != plain)
      return Refuse(geRepeatedAI, open + 1, ai);

    if (separatorDue) data.push_back(0x1D);
    data.insert(data.end(), ai.begin(), ai.end());
    for (const char16_t c : plain) data.push_back(static_cast<uint8_t>(c));
    separatorDue = !LengthPredefined(ai);
  }
  TGS1Result result;
  result.Data = std::move(data);
  return result;
}

const char* GS1ErrorPhrase(TGS1Error Error) {
  switch (Error) {
    case geNone:
      return "no error";
    case geEmpty:
      return "empty element string";
    case geNoAI:
      return "expected '(' and an application identifier";
    case geUnclosedAI:
      return "'(' without ')'";
    case geStrayBracket:
      return "')' without '(' (a value writes it as \\))";
    case geBadAI:
      return "an application identifier is 2 to 4 digits";
    case geUnknownAI:
      return "unknown application identifier";
    case geEmptyValue:
      return "empty value";
    case geTooShort:
      return "value too short";
    case geTooLong:
      return "value too long";
    case geNotDigit:
      return "not a digit";
    case geNotCSET82:
      return "character outside GS1's 82-character set";
    case geNotCSET39:
      return "character outside GS1's 39-character set (# - / 0-9 A-Z)";
    case geNotCSET64:
      return "character outside GS1's 64-character set (- 0-9 A-Z _ a-z)";
    case geCheckDigit:
      return "wrong check digit";
    case geBadDate:
      return "not a date YYMMDD";
    case geBadTime:
      return "not a time of day";
    case geOutOfRange:
      return "value out of range";
    case geBadPercent:
      return "'%' not followed by two hexadecimal digits";
    case geRepeatedAI:
      return "application identifier repeated with another value";
  }
  return "unknown error";
}

std::string GS1ErrorMessage(const TGS1Result& Result) {
  if (Result.Error == geNone) return {};
  std::string message = "offset " + std::to_string(Result.Position);
  if (!Result.AI.empty()) message += ", AI (" + Result.AI + ")";
  message += ": ";
  switch (Result.Error) {
    case geCheckDigit:
      message += std::string("check digit should be ") + Result.Expected + ", not " + Result.Found;
      break;
    case geTooShort:
    case geTooLong:
      message += GS1ErrorPhrase(Result.Error);
      if (Result.MinLength == Result.MaxLength)
        message += " (" + std::to_string(Result.MaxLength) + " characters)";
      else if (Result.Error == geTooShort)
        message += " (at least " + std::to_string(Result.MinLength) + " characters)";
      else
        message += " (at most " + std::to_string(Result.MaxLength) + " characters)";
      break;
    default:
      message += GS1ErrorPhrase(Result.Error);
  }
  return message;
}

std::string DescribeGS1Error(const std::u16string& ElementString) {
  return GS1ErrorMessage(ParseGS1(ElementString));
}

}  // namespace velmar
