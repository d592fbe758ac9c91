// A text longer than 16 symbols of 7089 digits fits no symbol or sequence of
// any family: every path refuses it by its length, before converting or
// splitting it. ctest runs the HugeText suite on its own under an
// address-space limit that holds the text but no conversion of it
// (tests/CMakeLists.txt): a path that converts first runs out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmarQRCode.h"
#include "VelmarQREncoder.h"

using namespace velmar;

namespace {

// What became of a text on one path: its facts, whether it made anything,
// and the encoder's error flag where the path has one.
struct TOutcome {
  TSymbolFacts facts;
  bool made = true;
  bool hasFlag = true;
  bool error = false;
};

TOutcome Symbol(const std::u16string& Text, TQRCodeEncoding Option, const TSymbolRequest& Request) {
  TEncoder encoder;
  TQRCode record;
  encoder.BuildSymbol(Text, Option, TErrorCorrectionLevel::M(), Request, record);
  return {record.Facts(), record.Matrix() != nullptr, true, encoder.EncoderError()};
}

TOutcome Sequence(const std::u16string& Text, TQRCodeEncoding Option,
                  const TSymbolRequest& Request) {
  TEncoder encoder;
  std::vector<std::unique_ptr<TQRCode>> symbols;
  TOutcome outcome;
  encoder.BuildSequence(Text, Option, TErrorCorrectionLevel::M(), Request, 0, symbols,
                        &outcome.facts);
  outcome.made = !symbols.empty();
  outcome.error = encoder.EncoderError();
  return outcome;
}

TOutcome Grid(const std::u16string& Text, TQRCodeEncoding Option, const TSymbolRequest& Request) {
  T2DBooleanArray grid(3, std::vector<bool>(3, true));  // left as it was without a symbol
  TOutcome outcome;
  GenerateGrid(Text, Option, TErrorCorrectionLevel::M(), Request, grid, &outcome.facts);
  outcome.made = grid.size() != 3;
  outcome.hasFlag = false;
  return outcome;
}

TSymbolRequest Requested(TSymbolFamily Family, int32_t Version, bool GS1) {
  TSymbolRequest request;
  request.Family = Family;
  request.Version = Version;
  request.GS1 = GS1;
  return request;
}

}  // namespace

TEST(HugeText, EveryPathRefusesItByItsLengthAlone) {
  // 100 million code units (200 MB): BuildSequence took 134 s and 4.3 GB
  // for it under optimal.
  const std::u16string text(100'000'000, u'\u3042');
  struct Case {
    TQRCodeEncoding option;
    TSymbolRequest request;
  };
  const Case cases[] = {
      {qrOptimal, Requested(sfQR, 0, false)},     {qrShiftJIS, Requested(sfMicroQR, 0, false)},
      {qrUTF8NoBOM, Requested(sfRMQR, 0, false)}, {qrNumeric, Requested(sfQR, 7, false)},
      {qrAuto, Requested(sfQR, 0, true)},
  };
  const struct {
    const char* name;
    TOutcome (*run)(const std::u16string&, TQRCodeEncoding, const TSymbolRequest&);
  } paths[] = {{"BuildSymbol", Symbol}, {"BuildSequence", Sequence}, {"GenerateGrid", Grid}};
  for (const auto& path : paths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ", " + EncodingName(c.option) + ", " +
                   SymbolFamilyName(c.request.Family) + (c.request.GS1 ? ", GS1" : ""));
      const TOutcome o = path.run(text, c.option, c.request);
      EXPECT_FALSE(o.made);
      if (o.hasFlag) {
        EXPECT_TRUE(o.error);
      }
      EXPECT_EQ(o.facts.Mode, qmCodeUnits);
      EXPECT_EQ(std::string(PayloadUnit(o.facts)), "UTF-16 code units");
      EXPECT_EQ(o.facts.PayloadSize, 100'000'000);
      EXPECT_EQ(o.facts.PayloadCapacity, 16 * 7089);
      EXPECT_GT(o.facts.DataBits, o.facts.CapacityBits);
      EXPECT_EQ(o.facts.Encoding, c.request.GS1 ? qrOptimal : c.option);
      EXPECT_EQ(o.facts.Family, c.request.Family);
      EXPECT_EQ(o.facts.Version, -1);
      // The capacity is the largest symbol's the request allows, as for any
      // text too long.
      TSymbolRequest plain = c.request;
      plain.GS1 = false;
      const TSymbolFacts small = Symbol(u"1", c.option, plain).facts;
      EXPECT_EQ(o.facts.CapacityVersion, small.CapacityVersion);
      EXPECT_EQ(o.facts.CapacityBits, small.CapacityBits);
    }
  }
}

// The bound is what 16 of the largest symbols hold in digits, and a text at
// it is still encoded (and found too long) the ordinary way; one unit more is
// refused by its length, also through the component.
TEST(HugeText, TheBoundIsSixteenLargestSymbolsOfDigits) {
  TVelmarQRCode code;
  code.SetEncoding(qrNumeric);
  code.SetData(u"1");
  EXPECT_EQ(kLongestText, 16 * code.Facts().PayloadCapacity);

  code.SetData(std::u16string(kLongestText, u'7'));
  EXPECT_EQ(code.Facts().Mode, qmNumeric);
  EXPECT_EQ(code.Facts().PayloadSize, kLongestText);
  EXPECT_EQ(code.Facts().PayloadCapacity, 7089);
  EXPECT_FALSE(code.HasSymbol());

  code.SetData(std::u16string(kLongestText + 1, u'7'));
  EXPECT_EQ(code.Facts().Mode, qmCodeUnits);
  EXPECT_EQ(code.Facts().PayloadSize, kLongestText + 1);
  EXPECT_EQ(code.Facts().PayloadCapacity, kLongestText);
  EXPECT_FALSE(code.HasSymbol());
  EXPECT_EQ(code.Rows(), 8);
}
