// The before-table of the library: a wide set of requests (every family,
// level, option, mask, fixed size, boost, ECI, GS1, structured append, texts
// too long and requests refused), each reduced to a 64-bit FNV-1a hash of its
// modules and facts, held against before_table_library.txt. A refactor that
// changes any module or fact fails here; a change meant to alter them updates
// the file knowingly:
//   TAVRIK_BEFORE_TABLE_WRITE=1 build/tests/encoder_tests --gtest_filter='BeforeTable.*'
// writes the file anew from the code at hand (review the diff before
// committing it). The npm rows belong to the package's own tests (web/).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VelmarQREncoder.h"

namespace {

using velmar::TErrorCorrectionLevel;
using velmar::TSymbolFamily;

// One request and the name it goes by. Id is the key of the row in the table file, so it must be
// unique and must stay the same for the row to find its old hash; the other fields default to a
// single symbol at level L with no special request.
struct TRow {
  std::string Id;
  std::u16string Text;
  int32_t Encoding = velmar::qrAuto;
  char Level = 'L';
  velmar::TSymbolRequest Request;
  int32_t Parts = 1;  // 1: BuildSymbol; otherwise BuildSequence with this count
};

// A running 64-bit FNV-1a hash: it depends on the order of what is added, so moving an Add call
// changes hashes just as a changed value does.
class TFnv {
 public:
  void Add(int64_t Value) {
    // Eight bytes, lowest first, whatever the byte order of the machine, so the table holds on any
    // of them. The cast to unsigned makes the shift plain for negative values: -1 adds eight bytes
    // of 0xFF.
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(static_cast<uint64_t>(Value) >> (8 * i)));
  }
  void Byte(uint8_t b) {
    // The XOR comes before the multiplication, which is what makes this FNV-1a and not FNV-1; the
    // product wraps modulo 2^64.
    FHash ^= b;
    FHash *= 0x100000001b3ULL;
  }
  uint64_t Value() const { return FHash; }

 private:
  uint64_t FHash = 0xcbf29ce484222325ULL;
};

// The fields go in without names or separators, so their order is part of each hash. Adding,
// dropping or moving one changes every row of the table.
void AddFacts(TFnv& h, const velmar::TSymbolFacts& f) {
  for (int64_t v : {int64_t{f.Family},
                    int64_t{f.Width},
                    int64_t{f.Height},
                    int64_t{f.Mode},
                    int64_t{f.Encoding},
                    int64_t{f.Version},
                    int64_t{f.MaskPattern},
                    int64_t{f.DroppedCharacters},
                    int64_t{f.ReplacedCharacters},
                    int64_t{f.PayloadSize},
                    int64_t{f.PayloadCapacity},
                    int64_t{f.DataBits},
                    int64_t{f.CapacityBits},
                    int64_t{f.CapacityVersion},
                    int64_t{f.ECLevelBits},
                    int64_t{f.ECIDesignator},
                    int64_t{f.SequencePosition},
                    int64_t{f.SequenceTotal},
                    int64_t{f.SequenceParity},
                    int64_t{f.GS1ErrorPosition},
                    int64_t{f.GS1Error}})
    h.Add(v);
}

// Takes a record that was never filled as well: a missing level adds -9 and a missing matrix adds
// -1 twice, so a refused request still has a hash to compare.
void AddRecord(TFnv& h, const velmar::TQRCode& r) {
  for (int64_t v : {int64_t{r.Family()}, int64_t{r.Mode()}, int64_t{r.Version()},
                    int64_t{r.MaskPattern()}, int64_t{r.MatrixWidth()}, int64_t{r.NumTotalBytes()},
                    int64_t{r.NumDataBytes()}, int64_t{r.NumRSBlocks()},
                    int64_t{r.ECLevel() ? r.ECLevel()->Bits() : -9}, int64_t{r.IsValid()}})
    h.Add(v);
  const velmar::TByteMatrix* m = r.Matrix();
  h.Add(m ? m->Width() : -1);
  h.Add(m ? m->Height() : -1);
  // One byte a module, row by row. The width and height are already in the hash, so the same run
  // of modules laid out as 2 by 6 or as 3 by 4 gives different values.
  if (m)
    for (int32_t y = 0; y < m->Height(); ++y)
      for (int32_t x = 0; x < m->Width(); ++x) h.Byte(m->Row(y)[x]);
  AddFacts(h, r.Facts());
}

TErrorCorrectionLevel LevelOf(char Name) {
  switch (Name) {
    case 'M':
      return TErrorCorrectionLevel::M();
    case 'Q':
      return TErrorCorrectionLevel::Q();
    case 'H':
      return TErrorCorrectionLevel::H();
    default:
      return TErrorCorrectionLevel::L();
  }
}

// Each row gets an encoder of its own, so no row depends on those before it and rows can be added
// or moved freely. The encoder's error goes in last on both paths, which tells apart two refusals
// that leave the same empty record.
uint64_t HashOf(const TRow& Row) {
  TFnv h;
  velmar::TEncoder encoder;
  if (Row.Parts == 1) {
    velmar::TQRCode record;
    encoder.BuildSymbol(Row.Text, Row.Encoding, LevelOf(Row.Level), Row.Request, record);
    AddRecord(h, record);
  } else {
    std::vector<std::unique_ptr<velmar::TQRCode>> symbols;
    velmar::TSymbolFacts facts;
    encoder.BuildSequence(Row.Text, Row.Encoding, LevelOf(Row.Level), Row.Request, Row.Parts,
                          symbols, &facts);
    // The count comes first, so a refused sequence with no symbols still adds a 0 before its
    // facts.
    h.Add(static_cast<int64_t>(symbols.size()));
    for (const auto& s : symbols) AddRecord(h, *s);
    AddFacts(h, facts);
  }
  h.Add(encoder.EncoderError());
  return h.Value();
}

struct TText {
  const char* Label;
  std::u16string Text;
};

// The functions below pick texts by position (1 is digits, 5 mixed, 9 bytes700), so a new text
// belongs at the end: one put in the middle would shift what those rows encode and how they are
// named. The surrogates text has a valid pair and then a lone high half.
std::vector<TText> Texts() {
  return {
      {"empty", u""},
      {"digits", u"01234567890123456789"},
      {"alnum", u"HELLO WORLD $%*+-./:"},
      {"latin", u"Hello, world! \u00e9"},
      {"kanji", u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"},
      {"mixed", u"ABC123456789012\u65e5\u672cabc 0042"},
      {"euro", u"Gr\u00fc\u00dfe \u20ac 5"},
      {"surrogates", u"x\U0001F600y\xD800z"},
      {"digits200", std::u16string(200, u'7')},
      {"bytes700", std::u16string(700, u'q')},
      {"kanji400", std::u16string(400, u'\u6f22')},
      {"bytes3000", std::u16string(3000, u'b')},
  };
}

// Loops go over std::string(kLevels) and not the array itself, whose closing zero would count as a
// fifth level and be taken for L by LevelOf.
const char kLevels[] = "LMQH";
const int32_t kEncodings[] = {0, 1, 2, 3, 4, 5, 6, 7, 99};

// The library's own family name goes into the Ids, so a change to it there renames rows and they
// no longer match the table.
std::string Name(TSymbolFamily Family) { return velmar::SymbolFamilyName(Family); }

// The full product, with no combination left out: 3 families, 12 texts, 4 levels and 9 encodings
// make 1296 rows.
void AddPlain(std::vector<TRow>& Rows) {
  for (TSymbolFamily family : {velmar::sfQR, velmar::sfMicroQR, velmar::sfRMQR})
    for (const TText& t : Texts())
      for (char level : std::string(kLevels))
        for (int32_t e : kEncodings) {
          TRow row;
          row.Id = Name(family) + " " + t.Label + " " + level + " enc" + std::to_string(e);
          row.Text = t.Text;
          row.Encoding = e;
          row.Level = level;
          row.Request.Family = family;
          Rows.push_back(row);
        }
}

void AddRequests(std::vector<TRow>& Rows) {
  const std::vector<TText> texts = Texts();
  for (TSymbolFamily family : {velmar::sfQR, velmar::sfMicroQR, velmar::sfRMQR}) {
    const std::string f = Name(family);
    // Every fixed size, a short text and a mixed one, default and optimal.
    for (int32_t v = 0; v <= velmar::SymbolSizeCount(family) + 1; ++v)
      for (int32_t t : {1, 5})
        for (int32_t e : {0, 7}) {
          // Sizes run from 0 to one past the family's count: a family of 4 sizes gives 0 to 5, and
          // with two texts and two encodings 24 rows.
          TRow row;
          row.Id =
              f + " size" + std::to_string(v) + " " + texts[t].Label + " enc" + std::to_string(e);
          row.Text = texts[t].Text;
          row.Encoding = e;
          // rMQR has no level L, so its rows ask for M.
          row.Level = family == velmar::sfRMQR ? 'M' : 'L';
          row.Request.Family = family;
          row.Request.Version = v;
          Rows.push_back(row);
        }
    // Every mask number, and one past.
    for (int32_t mask = -1; mask <= 8; ++mask)
      for (char level : std::string("LM")) {
        TRow row;
        row.Id = f + " mask" + std::to_string(mask) + " " + level;
        row.Text = texts[2].Text;
        row.Level = level;
        row.Request.Family = family;
        row.Request.MaskPattern = mask;
        Rows.push_back(row);
      }
    // Boost, ECI and both, over the texts and levels.
    for (const TText& t : texts)
      for (char level : std::string(kLevels))
        for (int32_t flags = 1; flags <= 3; ++flags)
          for (int32_t e : {0, 4, 7}) {
            // Bit 1 of flags is boost and bit 2 is ECI, so 3 is both. Flags 0 must stay out:
            // without a suffix its Id would be one AddPlain already made, and the test stops at a
            // duplicate.
            TRow row;
            row.Id = f + " " + t.Label + " " + level + " enc" + std::to_string(e) +
                     (flags & 1 ? " boost" : "") + (flags & 2 ? " eci" : "");
            row.Text = t.Text;
            row.Encoding = e;
            row.Level = level;
            row.Request.Family = family;
            row.Request.Boost = flags & 1;
            row.Request.ECI = flags & 2;
            Rows.push_back(row);
          }
  }
}

void AddHeightsAndGS1(std::vector<TRow>& Rows) {
  const std::vector<TText> texts = Texts();
  for (int32_t height = 5; height <= 19; ++height)
    for (int32_t t : {1, 3, 5, 9})
      for (char level : std::string("MH")) {
        // rMQR symbols are 7, 9, 11, 13, 15 or 17 modules high, so heights 5 to 19 also ask for
        // ones that no symbol has.
        TRow row;
        row.Id = std::string("rmqr height") + std::to_string(height) + " " + texts[t].Label + " " +
                 level;
        row.Text = texts[t].Text;
        row.Level = level;
        row.Request.Family = velmar::sfRMQR;
        row.Request.Height = height;
        Rows.push_back(row);
      }
  // In order: a valid GTIN with more fields, a GTIN whose check digit should be 3, a valid SSCC
  // with more fields, an empty field, no brackets, and a batch number of 60 characters where 20
  // are allowed. Ids hold the position, so new texts go at the end.
  const std::u16string gs1[] = {
      u"(01)09501101530003(17)250101(10)ABC",
      u"(01)09501101530004",
      u"(00)123456789012345675(21)abcdefghij(99)XY",
      u"(10)",
      u"no brackets",
      u"(01)09501101530003(10)" + std::u16string(60, u'Z'),
  };
  for (TSymbolFamily family : {velmar::sfQR, velmar::sfMicroQR, velmar::sfRMQR})
    for (size_t i = 0; i < std::size(gs1); ++i)
      for (char level : std::string("LMH")) {
        TRow row;
        row.Id = Name(family) + " gs1 " + std::to_string(i) + " " + level;
        row.Text = gs1[i];
        row.Level = level;
        row.Request.Family = family;
        row.Request.GS1 = true;
        Rows.push_back(row);
      }
}

// A count of 1 is missing because HashOf would send it to BuildSymbol. Structured append joins at
// most 16 symbols, so 16 and 17 stand on either side of that limit.
void AddSequences(std::vector<TRow>& Rows) {
  const std::vector<TText> texts = Texts();
  for (int32_t parts : {0, 2, 3, 5, 16, 17, -1})
    for (int32_t t : {0, 2, 5, 8, 9, 10, 11})
      for (int32_t e : {0, 4, 6, 7}) {
        TRow row;
        row.Id =
            "sequence " + std::to_string(parts) + " " + texts[t].Label + " enc" + std::to_string(e);
        row.Text = texts[t].Text;
        row.Encoding = e;
        row.Parts = parts;
        Rows.push_back(row);
      }
  // A fixed version, ECI, boost, GS1, another family.
  for (int32_t variant = 0; variant < 6; ++variant)
    for (int32_t parts : {0, 3}) {
      TRow row;
      row.Id = "sequence variant" + std::to_string(variant) + " " + std::to_string(parts);
      row.Text = variant == 4 ? u"(01)09501101530003(17)250101(10)ABCDEF" : texts[9].Text;
      row.Encoding = 7;
      row.Level = 'M';
      row.Parts = parts;
      // Variant 1 cannot fit: version 1 at level M has 16 data codewords, 256 in sixteen symbols,
      // and the text has 700 bytes.
      row.Request.Version = variant == 0 ? 12 : variant == 1 ? 1 : 0;
      row.Request.ECI = variant == 2;
      row.Request.Boost = variant == 3;
      row.Request.GS1 = variant == 4;
      row.Request.Family = variant == 5 ? velmar::sfMicroQR : velmar::sfQR;
      Rows.push_back(row);
    }
}

std::vector<TRow> Rows() {
  std::vector<TRow> rows;
  AddPlain(rows);
  AddRequests(rows);
  AddHeightsAndGS1(rows);
  AddSequences(rows);
  return rows;
}

// Padded to 16 digits, so 255 becomes 00000000000000ff: the reader in the test cuts lines by
// position and relies on that width.
std::string Hex(uint64_t Value) {
  std::ostringstream out;
  out << std::hex;
  out.width(16);
  out.fill('0');
  out << Value;
  return out.str();
}

}  // namespace

TEST(BeforeTable, LibraryRequests) {
  const std::vector<TRow> rows = Rows();
  std::map<std::string, std::string> computed;
  for (const TRow& row : rows) {
    // Checked before anything is written or compared; otherwise the second of two rows with one
    // name would be dropped unnoticed.
    ASSERT_TRUE(computed.emplace(row.Id, Hex(HashOf(row))).second) << "two rows named " << row.Id;
  }
  const char* path = TAVRIK_BEFORE_TABLE_LIBRARY;
  const char* write = std::getenv("TAVRIK_BEFORE_TABLE_WRITE");
  // Only the exact value 1 writes. The test then ends as skipped, not passed, since nothing was
  // compared.
  if (write != nullptr && std::string(write) == "1") {
    std::ofstream out(path);
    for (const TRow& row : rows) out << computed[row.Id] << ' ' << row.Id << '\n';
    GTEST_SKIP() << "wrote " << rows.size() << " rows to " << path;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "cannot read " << path;
  std::map<std::string, std::string> expected;
  std::string line;
  // A line is 16 hash digits, a space and the Id, which has spaces of its own and so is taken
  // whole from position 17. Lines too short to hold an Id are passed over.
  while (std::getline(in, line))
    if (line.size() > 17) expected[line.substr(17)] = line.substr(0, 16);
  // The loop below looks up computed rows only; this count is what shows a row left in the file
  // that is no longer made.
  EXPECT_EQ(expected.size(), computed.size());
  int32_t differing = 0;
  for (const auto& [id, hash] : computed) {
    const auto it = expected.find(id);
    if (it == expected.end() || it->second != hash) {
      ++differing;
      // Does not stop the loop, so one run names every row that differs.
      ADD_FAILURE() << "row '" << id << "': " << hash << ", the table has "
                    << (it == expected.end() ? std::string("no such row") : it->second);
    }
  }
  EXPECT_EQ(differing, 0);
}
