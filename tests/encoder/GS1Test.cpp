// The GS1 element-string checker: the data of valid strings with their
// group separators, every reason of refusal with its position, check digits
// of published numbers, and agreement with zint's GS1 verifier on the same
// strings and on cases made from every row of the AI table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "GS1.h"
#include "VelmarQRCode.h"

using velmar::TGS1Error;

namespace {

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The components alone: these tables are about values, and their strings
// need not carry the AIs each requires (associations have a table below).
velmar::TGS1Result Components(const std::u16string& text) {
  return velmar::ParseGS1(text, velmar::goNoAssociations);
}

std::string AsString(const velmar::TByteArray& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// zint 2.11 (Debian 12) predates these AIs.
const char* const kNewerThanZint[] = {"03",   "4330", "4331", "4332", "4333", "7011", "7041",
                                      "716",  "717",  "7241", "7242", "7250", "7251", "7252",
                                      "7253", "7254", "7255", "7256", "7257", "7258", "7259",
                                      "8014", "8030", "8040", "8041", "8042", "8043"};

struct Valid {
  const char* text;
  // '|' stands for the group separator 0x1D, which no value can hold.
  std::string data;
  // Why zint cannot judge the string; null when it can.
  const char* notForZint = nullptr;
};

const Valid kValid[] = {
    // The fixed-length AIs need no separator, wherever they stand.
    {"(01)09501101530003(17)250101(10)ABC", "01095011015300031725010110ABC"},
    {"(10)ABC(17)250101", "10ABC|17250101"},
    {"(21)12345(10)A1(91)X", "2112345|10A1|91X"},
    {"(00)106141412345678908(400)PO-1(3103)001250(11)250100",
     "00106141412345678908400PO-1|310300125011250100"},
    // Fixed length, but not predefined by the AI's first two digits.
    {"(422)528(410)0614141000005", "422528|4100614141000005"},
    {"(8005)000125(20)07", "8005000125|2007"},
    // The longest and shortest values.
    {"(10)ABCDEFGHIJKLMNOPQRST", "10ABCDEFGHIJKLMNOPQRST"},
    {"(30)1(37)12345678", "301|3712345678"},
    {"(91)!\"%&'*+,-./:;<=>?_az", "91!\"%&'*+,-./:;<=>?_az"},
    // Optional parts, present or not.
    {"(253)0614141000005", "2530614141000005"},
    {"(253)0614141000005ABC-12", "2530614141000005ABC-12"},
    {"(7007)250101", "7007250101"},
    {"(7007)250101250131", "7007250101250131"},
    {"(8008)25010123", "800825010123"},
    {"(8008)2501012359", "80082501012359"},
    {"(8008)250101235959", "8008250101235959"},
    {"(8003)00614141000005ABC", "800300614141000005ABC"},
    // Dates: day 00 where GS1 allows it, 29 February in a leap year.
    {"(15)251200", "15251200"},
    {"(17)240229", "17240229"},
    {"(7006)251231", "7006251231"},
    {"(7003)2501012359", "70032501012359"},
    {"(8006)095011015300030202", "8006095011015300030202"},
    {"(4321)0(4322)1", "43210|43221"},
    {"(4300)A%2Fb", "4300A%2Fb"},
    {"(8010)0614141#-/AB", "80100614141#-/AB"},
    {"(3922)12345(3932)978999", "392212345|3932978999"},
    {"(10)A(10)A", "10A|10A"},
    {"(10)A\\(B\\)", "10A(B)", "zint 2.11 takes no escaped brackets"},
    {"(8030)AbC-_09==", "8030AbC-_09==", "AI newer than zint 2.11"},
    {"(4330)001234-", "4330001234-", "AI newer than zint 2.11"},
};

struct Refused {
  const char* text;
  TGS1Error error;
  int position;
  const char* ai;
  const char* notForZint = nullptr;
};

const Refused kRefused[] = {
    {"", velmar::geEmpty, 0, ""},
    {"01)09501101530003", velmar::geNoAI, 0, ""},
    {"[01]09501101530003", velmar::geNoAI, 0, ""},
    {"(01", velmar::geUnclosedAI, 0, ""},
    {"(10)A(21", velmar::geUnclosedAI, 5, ""},
    {"(10(17)250101", velmar::geUnclosedAI, 0, ""},
    {"(1A)B", velmar::geBadAI, 2, ""},
    {"(1)1", velmar::geBadAI, 1, ""},
    {"(12345)1", velmar::geBadAI, 1, ""},
    {"()1", velmar::geBadAI, 1, ""},
    {"(19)1", velmar::geUnknownAI, 1, "19"},
    {"(011)09501101530003", velmar::geUnknownAI, 1, "011"},
    {"(3106)123456", velmar::geUnknownAI, 1, "3106"},
    {"(10)", velmar::geEmptyValue, 4, "10"},
    {"(10)(21)A", velmar::geEmptyValue, 4, "10"},
    {"(10)A)B", velmar::geStrayBracket, 5, "10"},
    {"(01)0950110153000", velmar::geTooShort, 17, "01"},
    {"(01)0950110153000(10)A", velmar::geTooShort, 17, "01"},
    {"(01)095011015300033", velmar::geTooLong, 18, "01"},
    {"(10)ABCDEFGHIJKLMNOPQRSTU", velmar::geTooLong, 24, "10"},
    {"(8008)250101231", velmar::geTooShort, 15, "8008"},
    {"(7007)2501012501", velmar::geTooShort, 16, "7007"},
    {"(01)0950110153000A", velmar::geNotDigit, 17, "01"},
    {"(10)AB CD", velmar::geNotCSET82, 6, "10"},
    {"(17)250101(10)A#", velmar::geNotCSET82, 15, "10"},
    {"(10)A\\B", velmar::geNotCSET82, 5, "10"},
    {"(8010)0614141ab", velmar::geNotCSET39, 13, "8010"},
    {"(8030)AB+C", velmar::geNotCSET64, 8, "8030", "AI newer than zint 2.11"},
    {"(8030)AB=C", velmar::geNotCSET64, 8, "8030", "AI newer than zint 2.11"},
    {"(01)09501101530004", velmar::geCheckDigit, 17, "01"},
    {"(00)106141412345678909", velmar::geCheckDigit, 21, "00"},
    {"(253)0614141000006ABC", velmar::geCheckDigit, 17, "253"},
    {"(17)251301", velmar::geBadDate, 6, "17"},
    {"(17)250230", velmar::geBadDate, 8, "17"},
    {"(17)230229", velmar::geBadDate, 8, "17"},
    {"(7006)250100", velmar::geBadDate, 10, "7006"},
    {"(7003)2501012400", velmar::geBadTime, 12, "7003"},
    {"(7003)2501012360", velmar::geBadTime, 14, "7003"},
    {"(8008)2501012360", velmar::geBadTime, 14, "8008"},
    {"(8003)10614141000005", velmar::geOutOfRange, 6, "8003"},
    {"(8006)095011015300030302", velmar::geOutOfRange, 20, "8006"},
    {"(8006)095011015300030000", velmar::geOutOfRange, 20, "8006"},
    {"(4321)2", velmar::geOutOfRange, 6, "4321"},
    {"(4330)001234+", velmar::geOutOfRange, 12, "4330", "AI newer than zint 2.11"},
    {"(4300)A%ZZ", velmar::geBadPercent, 7, "4300"},
    {"(4300)A%2", velmar::geBadPercent, 7, "4300"},
    {"(10)A(10)B", velmar::geRepeatedAI, 6, "10", "zint 2.11 lets an AI repeat"},
};

}  // namespace

TEST(GS1, ValidStringsGiveTheirDataWithSeparators) {
  for (const Valid& c : kValid) {
    SCOPED_TRACE(c.text);
    const velmar::TGS1Result result = Components(U16(c.text));
    EXPECT_EQ(result.Error, velmar::geNone) << velmar::GS1ErrorMessage(result);
    std::string data = c.data;
    std::replace(data.begin(), data.end(), '|', '\x1D');
    EXPECT_EQ(AsString(result.Data), data);
  }
}

TEST(GS1, RefusalsNameTheirPositionAndReason) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.text);
    const velmar::TGS1Result result = Components(U16(c.text));
    EXPECT_EQ(result.Error, c.error) << velmar::GS1ErrorMessage(result);
    EXPECT_EQ(result.Position, c.position);
    EXPECT_EQ(result.AI, c.ai);
    EXPECT_TRUE(result.Data.empty());
  }
}

// Outside ASCII the position counts 16-bit units, and everything before it
// is ASCII, so it is also the offset in the UTF-8 text.
TEST(GS1, PositionsOfTextFromUTF8) {
  const struct {
    const char* utf8;
    TGS1Error error;
    int position;
  } cases[] = {
      {"(10)A日本", velmar::geNotCSET82, 5},
      {"(10)\xF0\x9F\x98\x80", velmar::geNotCSET82, 4},
      {"(01)０９501101530003", velmar::geNotDigit, 4},
      {"(10)AB(２１)C", velmar::geBadAI, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::u16string text = velmar::FromUTF8(c.utf8);
    const velmar::TGS1Result result = Components(text);
    EXPECT_EQ(result.Error, c.error) << velmar::GS1ErrorMessage(result);
    ASSERT_EQ(result.Position, c.position);
    const std::string before = std::string(c.utf8).substr(0, static_cast<size_t>(c.position));
    EXPECT_EQ(AsString(velmar::ToUTF8(text.substr(0, static_cast<size_t>(c.position)))), before);
  }
}

// A paste of any size is judged whole, the first fault where it lies.
TEST(GS1, LongTexts) {
  EXPECT_EQ(velmar::ParseGS1(std::u16string(200000, u'(')).Error, velmar::geUnclosedAI);
  const velmar::TGS1Result tooLong = velmar::ParseGS1(u"(10)" + std::u16string(200000, u'A'));
  EXPECT_EQ(tooLong.Error, velmar::geTooLong);
  EXPECT_EQ(tooLong.Position, 24);
  std::u16string many;
  for (int i = 0; i < 5000; ++i) many += u"(91)AB(01)09501101530003";
  const velmar::TGS1Result manyResult = Components(many);
  EXPECT_EQ(manyResult.Error, velmar::geNone);
  // "91AB", the separator a (91) needs before the next AI, "01..." (16).
  EXPECT_EQ(manyResult.Data.size(), 5000u * (4 + 1 + 16));
}

// Published numbers: GS1's example GTIN, GLN and SSCC, EAN-13 and UPC-A
// examples, an ISBN.
TEST(GS1, CheckDigitsOfPublishedNumbers) {
  const struct {
    const char* ai;
    const char* number;
  } cases[] = {
      {"01", "09501101530003"}, {"01", "00614141123452"},     {"01", "05901234123457"},
      {"01", "04006381333931"}, {"01", "00036000291452"},     {"01", "09780306406157"},
      {"410", "0614141000005"}, {"00", "106141412345678908"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string number = c.number;
    const std::string body = number.substr(0, number.size() - 1);
    const std::string head = std::string("(") + c.ai + ")";
    EXPECT_EQ(velmar::GS1CheckDigit(body), number.back());
    EXPECT_EQ(Components(U16(head + number)).Error, velmar::geNone);
    // Every other last digit is refused, naming the right one.
    for (char d = '0'; d <= '9'; ++d) {
      if (d == number.back()) continue;
      const velmar::TGS1Result wrong = Components(U16(head + body + std::string(1, d)));
      EXPECT_EQ(wrong.Error, velmar::geCheckDigit);
      EXPECT_EQ(wrong.Expected, number.back());
      EXPECT_EQ(wrong.Found, d);
    }
  }
  EXPECT_EQ(velmar::GS1CheckDigit(""), '0');
  EXPECT_EQ(velmar::GS1CheckDigit("12a"), 0);
}

TEST(GS1, MessagesSayWhereAndWhy) {
  EXPECT_EQ(velmar::GS1ErrorMessage(velmar::ParseGS1(u"(01)09501101530004")),
            "offset 17, AI (01): check digit should be 3, not 4");
  EXPECT_EQ(velmar::GS1ErrorMessage(velmar::ParseGS1(u"(10)ABCDEFGHIJKLMNOPQRSTU")),
            "offset 24, AI (10): value too long (at most 20 characters)");
  EXPECT_EQ(velmar::GS1ErrorMessage(velmar::ParseGS1(u"(8008)250101231")),
            "offset 15, AI (8008): value too short (at least 10 characters)");
  EXPECT_EQ(velmar::GS1ErrorMessage(velmar::ParseGS1(u"(01)123")),
            "offset 7, AI (01): value too short (14 characters)");
  EXPECT_EQ(velmar::GS1ErrorMessage(velmar::ParseGS1(u"(19)1")),
            "offset 1, AI (19): unknown application identifier");
  EXPECT_EQ(velmar::GS1ErrorMessage(velmar::ParseGS1(u"x")),
            "offset 0: expected '(' and an application identifier");
  EXPECT_EQ(velmar::GS1ErrorMessage(Components(u"(10)A")), "");
  // Each reason has a phrase of its own.
  std::set<std::string> phrases;
  for (int e = velmar::geNone; e <= velmar::geRepeatedAI; ++e)
    phrases.insert(velmar::GS1ErrorPhrase(static_cast<TGS1Error>(e)));
  EXPECT_EQ(phrases.size(), static_cast<size_t>(velmar::geRepeatedAI) + 1);
}

namespace {

std::string Cycle(const std::string& chars, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += chars[static_cast<size_t>(i) % chars.size()];
  return s;
}

// Characters for a component of a made case: what its first linter wants,
// or characters of its set.
std::string Sample(const velmar::TGS1Component& part, int length) {
  switch (part.Linters[0]) {
    case velmar::glCsum: {
      const std::string body = Cycle("123456789", length - 1);
      return body + velmar::GS1CheckDigit(body);
    }
    case velmar::glYyMmD0:
    case velmar::glYyMmDd:
      return "250131";
    case velmar::glYyyyMmDd:
      return "20250131";
    case velmar::glHh:
      return "23";
    case velmar::glHhMi:
      return "2359";
    case velmar::glMi:
    case velmar::glSs:
      return "59";
    case velmar::glZero:
      return "0";
    case velmar::glPieceOfTotal:
      return Cycle("0", length / 2 - 1) + "1" + Cycle("0", length / 2 - 1) + "2";
    case velmar::glYesNo:
    case velmar::glWinding:
    case velmar::glIso5218:
      return "1";
    case velmar::glHyphen:
      return "-";
    case velmar::glIso3166:
    case velmar::glIso3166999:
      return "528";  // NL
    case velmar::glIso4217:
      return "978";  // EUR
    case velmar::glIso3166Alpha2:
      return "NL";
    case velmar::glLatitude:
    case velmar::glLongitude:
      return "1234567890";
    case velmar::glImporterIdx:
      return "A";
    case velmar::glMediaType:
      return "01";
    case velmar::glPackageType:
      return Cycle("BX12", length);
    case velmar::glPosInSeqSlash:
      return "1/2";
    case velmar::glGcpPos1:
      return Cycle(part.Set == velmar::gsY ? "0614141#-/AB" : "0614141Ab1-", length);
    case velmar::glNonZero:
    case velmar::glNoZeroPrefix:
      return Cycle("123456789", length);
    default:
      break;
  }
  switch (part.Set) {
    case velmar::gsN:
      return Cycle("1234567890", length);
    case velmar::gsX:
      return Cycle("Ab1-", length);
    case velmar::gsY:
      return Cycle("0614141#-/AB", length);
    case velmar::gsZ:
      return Cycle("AbC-_09", length);
  }
  return {};
}

// Whole values checked beyond their form: an IBAN, a GMN with its check
// pair (both published examples), coupons made by their structure.
const char* WholeSample(const std::string& ai) {
  if (ai == "8007") return "GB82WEST12345698765432";
  if (ai == "8013" || ai == "8014") return "1987654Ad4X4bL5ttr2310c2K";
  if (ai == "8110") return "1061414112345615110123";  // GCP 0614141, offer, save, purchase
  if (ai == "8112") return "0106141411234560123456";  // funder 0614141, offer, serial
  return nullptr;
}

// The fewest characters a component with a GCP linter can hold.
int ShortestOf(const velmar::TGS1Component& part) {
  for (const velmar::TGS1Linter l : part.Linters)
    if (l == velmar::glGcpPos1) return std::max<int>(part.Min, 4);
  return part.Min;
}

char OutsideSet(velmar::TGS1CharSet set) {
  switch (set) {
    case velmar::gsN:
      return 'A';
    case velmar::gsX:
      return '#';
    case velmar::gsY:
      return 'a';
    case velmar::gsZ:
      return '+';
  }
  return 0;
}

TGS1Error OutsideSetError(velmar::TGS1CharSet set) {
  switch (set) {
    case velmar::gsN:
      return velmar::geNotDigit;
    case velmar::gsX:
      return velmar::geNotCSET82;
    case velmar::gsY:
      return velmar::geNotCSET39;
    case velmar::gsZ:
      return velmar::geNotCSET64;
  }
  return velmar::geNone;
}

struct Made {
  std::string text;
  TGS1Error error;
  int position;
  bool forZint;
};

// For the first and last AI of every row: the longest and the shortest
// value, one character too many, one too few, and a character outside the
// first part's set.
std::vector<Made> MadeFromTable() {
  std::vector<Made> made;
  for (const velmar::TGS1AI& row : velmar::GS1AIs())
    for (const std::string& ai : std::set<std::string>{row.First, row.Last}) {
      bool zintKnows = true;
      for (const char* newer : kNewerThanZint) zintKnows = zintKnows && ai != newer;
      // zint checks a coupon's inner structure; we check its form.
      const bool zintValid = zintKnows && ai != "8110" && ai != "8112";

      std::string longest, shortest;
      int minLength = 0, maxLength = 0, last = 0;
      for (size_t i = 0; i < row.Components.size() && row.Components[i].Max > 0; ++i) {
        const velmar::TGS1Component& part = row.Components[i];
        longest += Sample(part, part.Max);
        if (!part.Optional) shortest += Sample(part, ShortestOf(part));
        if (!part.Optional) minLength += part.Min;
        maxLength += part.Max;
        last = static_cast<int>(i);
      }
      if (const char* whole = WholeSample(ai)) longest = shortest = whole;
      const std::string head = "(" + ai + ")";
      const int start = static_cast<int>(head.size());
      const velmar::TGS1Component& lastPart = row.Components[static_cast<size_t>(last)];

      made.push_back({head + longest, velmar::geNone, 0, zintValid});
      if (shortest != longest) made.push_back({head + shortest, velmar::geNone, 0, zintValid});
      const std::string tooLong =
          longest + Sample({lastPart.Set, 1, 1}, maxLength + 1 - static_cast<int>(longest.size()));
      made.push_back({head + tooLong, velmar::geTooLong, start + maxLength, zintKnows});
      if (minLength > 1) {
        const std::string tooShort = shortest.substr(0, static_cast<size_t>(minLength - 1));
        made.push_back({head + tooShort, velmar::geTooShort, start + minLength - 1, zintKnows});
      }
      std::string bad = longest;
      bad[0] = OutsideSet(row.Components[0].Set);
      made.push_back({head + bad, OutsideSetError(row.Components[0].Set), start, zintKnows});
    }
  return made;
}

}  // namespace

TEST(GS1, CasesFromEveryRowOfTheTable) {
  const std::vector<Made> made = MadeFromTable();
  ASSERT_GT(made.size(), 4 * velmar::GS1AIs().size());
  for (const Made& c : made) {
    SCOPED_TRACE(c.text);
    const velmar::TGS1Result result = Components(U16(c.text));
    EXPECT_EQ(result.Error, c.error) << velmar::GS1ErrorMessage(result);
    if (c.error != velmar::geNone) {
      EXPECT_EQ(result.Position, c.position);
    }
  }
}

// zint, the GS1 verifier Debian ships, judges the same strings: what it
// accepts we accept, what it refuses we refuse. One zint process reads them
// all (--batch) and names each line it refuses on stderr.
TEST(GS1, AgreesWithZint) {
  std::vector<std::string> texts;
  for (const Valid& c : kValid)
    if (c.notForZint == nullptr) texts.push_back(c.text);
  for (const Refused& c : kRefused)
    // zint reads an empty line as no input at all.
    if (c.notForZint == nullptr && *c.text != 0) texts.push_back(c.text);
  for (const Made& c : MadeFromTable())
    if (c.forZint) texts.push_back(c.text);

  const std::string base = testing::TempDir() + "gs1_" + std::to_string(getpid());
  const std::string in = base + "_in.txt", errors = base + "_errors.txt";
  {
    std::ofstream f(in, std::ios::binary);
    for (const std::string& t : texts) f << t << '\n';
  }
  const std::string command =
      "/usr/bin/zint --werror --gs1 --gs1parens -b QRCODE --dump --batch -i " + in +
      " >/dev/null 2>" + errors;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 127) << command;

  std::set<size_t> refused;  // 0-based
  std::ifstream err(errors);
  std::string line;
  while (std::getline(err, line)) {
    size_t number = 0;
    if (std::sscanf(line.c_str(), "On line %zu:", &number) == 1 && number >= 1)
      refused.insert(number - 1);
  }
  std::remove(in.c_str());
  std::remove(errors.c_str());

  int accepted = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    const velmar::TGS1Result ours = Components(U16(texts[i]));
    const bool zintRefuses = refused.count(i) > 0;
    EXPECT_EQ(ours.Error != velmar::geNone, zintRefuses) << velmar::GS1ErrorMessage(ours);
    accepted += zintRefuses ? 0 : 1;
  }
  // Both sides of the comparison are there.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(static_cast<int>(refused.size()), 100);
}
