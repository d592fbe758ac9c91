// The window's logic on Qt's offscreen platform: layout, the road from every
// kind of edit to the picture and the clipboard service, and how the image
// control shows the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "PlatformServices.h"
#include "QRImage.h"
#include "QtClipboardService.h"
#include "UTavrik.h"
#include "ZbarDecode.h"

using namespace tavrik;

namespace {

// The initial edit text as Shift-JIS: "QR" is two single bytes and the ten characters after it
// take two bytes each, 22 in all. It is compared as a string with Hex's output, so its spacing and
// upper-case digits matter.
const char* const kInitialSjis =
    "51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1";

// Keeps a copy of every picture handed over, as a real clipboard would.
class FakeClipboard final : public IFMXExtendedClipboardService {
 public:
  // Only records the surface and never touches the system clipboard, so text that a test puts
  // there for pasting survives the handovers. Each call may reallocate Received, which ends the
  // life of references to earlier elements.
  void SetImage(const TBitmapSurface& Image) override { Received.push_back(Image); }
  std::vector<TBitmapSurface> Received;
};

// Everything that is not pure black becomes white, so a blended pixel would go unnoticed here;
// tests that care about blending count such pixels themselves.
tavrik_test::GrayImage ToGray(const TBitmapSurface& s) {
  tavrik_test::GrayImage g;
  g.width = s.Width();
  g.height = s.Height();
  for (TAlphaColor c : s.Pixels()) g.pixels.push_back(c == claBlack ? 0 : 255);
  return g;
}

// Failure to decode comes back as a text that no hex dump can equal, so a comparison fails with a
// readable message instead of reading an empty optional.
std::string Decode(const TBitmapSurface& s) {
  const auto bytes = tavrik_test::DecodeSingle(ToGray(s));
  return bytes ? tavrik_test::Hex(*bytes) : "<no symbol>";
}

// The sizes are compared first because std::equal takes no end for the bitmap's pixels: with a
// smaller bitmap it would read past them.
bool SamePixels(const TBitmapSurface& s, const TBitmap& b) {
  return s.Width() == b.Width() && s.Height() == b.Height() &&
         std::equal(s.Pixels().begin(), s.Pixels().end(), b.Bits());
}

// GoogleTest builds a new fixture for each test, so Received starts empty. SetUp registers the
// service before the test body creates its form, which is how the picture made during construction
// is caught; TearDown takes it out of the shared registry again, after the form is gone.
class Window : public testing::Test {
 protected:
  void SetUp() override {
    TPlatformServices::Current().AddPlatformService(IFMXExtendedClipboardService::IID, Clipboard);
  }
  void TearDown() override {
    TPlatformServices::Current().RemovePlatformService(IFMXExtendedClipboardService::IID);
  }
  std::shared_ptr<FakeClipboard> Clipboard = std::make_shared<FakeClipboard>();
};

}  // namespace

TEST_F(Window, ControlsSitWhereTheFormPlacesThem) {
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Tavrik"));
  EXPECT_EQ(form.size(), QSize(640, 516));
  EXPECT_EQ(form.Label1.text(), QStringLiteral("QRコードを生成する文字列を入力(ShiftJIS)："));
  EXPECT_EQ(form.Label2.text(),
            QStringLiteral("(テキストを変更すると、即時にクリップボードに画像が入ります）"));
  EXPECT_EQ(form.Edit1.text(), QStringLiteral("QRコードにしたい文字列"));

  // Holds references to the form's own controls, so a list of places may not outlive the form it
  // describes.
  struct Place {
    const char* name;
    const QWidget& control;
    const QWidget* parent;
    QRect geometry;
    bool mayGrowWider;  // labels widen for fonts that need more room
  };
  auto check = [&](const std::vector<Place>& places) {
    for (const Place& p : places) {
      SCOPED_TRACE(p.name);
      EXPECT_EQ(p.control.parentWidget(), p.parent);
      const QRect g = p.control.geometry();
      EXPECT_EQ(g.topLeft(), p.geometry.topLeft());
      EXPECT_EQ(g.height(), p.geometry.height());
      if (p.mayGrowWider)
        EXPECT_GE(g.width(), p.geometry.width());
      else
        EXPECT_EQ(g.width(), p.geometry.width());
    }
  };
  // Checked before the window is shown. The panels stack to the full height, 89 + 427 = 516, and
  // the image is centred in Panel2: (640 - 400) / 2 = 120 across and (427 - 400) / 2 = 13.5, cut
  // to 13, down.
  check({
      {"Panel1", form.Panel1, &form, {0, 0, 640, 89}, false},
      {"Label1", form.Label1, &form.Panel1, {8, 8, 241, 17}, true},
      {"Label2", form.Label2, &form.Panel1, {8, 24, 361, 17}, true},
      {"Edit1", form.Edit1, &form.Panel1, {12, 56, 616, 29}, false},
      {"Panel2", form.Panel2, &form, {0, 89, 640, 427}, false},
      {"Image1", form.Image1, &form.Panel2, {120, 13, 400, 400}, false},
  });

  // Docking and centring follow the window's size.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.resize(800, 600);
  // A resize may reach the child controls only once events are processed, so this runs the event
  // loop until Panel2 has its new height, 600 - 89 = 511, or two seconds pass. Edit1 keeps 12
  // pixels free on both sides, hence 800 - 24 = 776.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.Panel2.height() == 511; }, 2000));
  check({
      {"Panel1 resized", form.Panel1, &form, {0, 0, 800, 89}, false},
      {"Edit1 resized", form.Edit1, &form.Panel1, {12, 56, 776, 29}, false},
      {"Panel2 resized", form.Panel2, &form, {0, 89, 800, 511}, false},
      {"Image1 resized", form.Image1, &form.Panel2, {200, 55, 400, 400}, false},
  });
}

TEST_F(Window, InitialTextIsPaintedAndHandedOverOnceAtStart) {
  TForm1 form;
  // An assertion that ends the test, since front() on an empty vector is undefined.
  ASSERT_EQ(Clipboard->Received.size(), 1u);
  const TBitmapSurface& first = Clipboard->Received.front();
  // A side is 4 pixels times the modules plus a quiet zone of 4 modules on either side. Version 2
  // has 25 modules, so 4 * (25 + 8) = 132; version 1 has 21, which gives the 116 used in other
  // tests.
  EXPECT_EQ(first.Width(), 132);
  EXPECT_EQ(first.Height(), 132);
  EXPECT_TRUE(SamePixels(first, form.Image1.Bitmap()));
  EXPECT_EQ(Decode(first), kInitialSjis);

  // Showing the window paints nothing new and copies nothing again.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(Clipboard->Received.size(), 1u);
}

TEST_F(Window, EveryKindOfEditRepaintsAndCopiesAtOnce) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Edit1.setFocus();
  // Text for the paste step further down; it has to be in place before the steps run.
  QGuiApplication::clipboard()->setText(QStringLiteral("テスト"));

  struct Step {
    const char* name;
    std::function<void()> act;
    QString text;
    size_t changes;  // pictures handed over by this step
    int side;
    const char* sjis;  // nullptr: the empty symbol, nothing to read
  };
  QLineEdit& edit = form.Edit1;
  // The steps depend on their order, each one editing the text that the previous one left: undo,
  // for example, takes back the paste and so returns to "AB". Typing "BC" is two key presses and
  // therefore two pictures, while a paste counts as one change.
  const Step steps[] = {
      {"select all, delete",
       [&] {
         QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(&edit, Qt::Key_Backspace);
       },
       "", 1, 116, nullptr},
      {"type A", [&] { QTest::keyClick(&edit, 'A'); }, "A", 1, 116, "41"},
      {"type BC", [&] { QTest::keyClicks(&edit, "BC"); }, "ABC", 2, 116, "41 42 43"},
      {"backspace", [&] { QTest::keyClick(&edit, Qt::Key_Backspace); }, "AB", 1, 116, "41 42"},
      {"paste", [&] { QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier); },
       QStringLiteral("ABテスト"), 1, 116, "41 42 83 65 83 58 83 67"},
      {"undo", [&] { QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier); }, "AB", 1, 116,
       "41 42"},
      {"set by program", [&] { edit.setText(QStringLiteral("QRコードにしたい文字列")); },
       QStringLiteral("QRコードにしたい文字列"), 1, 132, kInitialSjis},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const size_t before = Clipboard->Received.size();
    s.act();
    // Wrong text or a wrong number of pictures ends the whole test, because the later steps would
    // start from a false state.
    ASSERT_EQ(edit.text(), s.text);
    ASSERT_EQ(Clipboard->Received.size() - before, s.changes);
    const TBitmapSurface& last = Clipboard->Received.back();
    const TBitmap& shown = form.Image1.Bitmap();
    EXPECT_TRUE(SamePixels(last, shown));
    EXPECT_EQ(last.Width(), s.side);
    EXPECT_EQ(last.Height(), s.side);
    // The quiet zone's 16-pixel band is white; the finder's corner is black.
    int bandDark = 0;
    for (int y = 0; y < last.Height(); ++y)
      for (int x = 0; x < last.Width(); ++x)
        if ((x < 16 || y < 16 || x >= s.side - 16 || y >= s.side - 16) &&
            last.Pixel(x, y) != claWhite)
          ++bandDark;
    EXPECT_EQ(bandDark, 0);
    // The first module inside the quiet zone covers pixels 16 to 19 in both directions. The empty
    // text is held to this too, so its symbol still has a finder pattern.
    for (int y = 16; y < 20; ++y)
      for (int x = 16; x < 20; ++x) EXPECT_EQ(last.Pixel(x, y), claBlack);
    if (s.sjis) {
      EXPECT_EQ(Decode(last), s.sjis);
    }
  }
}

TEST_F(Window, TextBeyondVersion40GivesTheQuietZoneAlone) {
  TForm1 form;
  // 1477 kana are 2954 Shift-JIS bytes, one more than version 40 holds.
  form.Edit1.setText(QString(1477, QChar(u'あ')));
  const TBitmapSurface& last = Clipboard->Received.back();
  // With no symbol, only the quiet zone is left: 4 pixels * (0 + 8) modules = 32.
  ASSERT_EQ(last.Width(), 32);
  ASSERT_EQ(last.Height(), 32);
  for (TAlphaColor c : last.Pixels()) ASSERT_EQ(c, claWhite);
  EXPECT_TRUE(SamePixels(last, form.Image1.Bitmap()));

  // This hands over another picture, which may move the vector's elements, so the reference taken
  // above must not be used from here on. Version 40 has 177 modules: 4 * (177 + 8) = 740.
  form.Edit1.backspace();  // 2952 bytes fit again
  EXPECT_EQ(form.Image1.Bitmap().Width(), 740);
}

// Does without the fixture, so no service is registered while the form lives. The explicit removal
// keeps the test independent of whatever ran before it.
TEST(WindowWithoutClipboard, StillShowsEveryNewSymbolAndLeavesTheClipboardAlone) {
  TPlatformServices::Current().RemovePlatformService(IFMXExtendedClipboardService::IID);
  QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));
  TForm1 form;
  EXPECT_EQ(form.Image1.Bitmap().Width(), 132);
  form.Edit1.setText(QStringLiteral("A"));
  EXPECT_EQ(form.Image1.Bitmap().Width(), 116);
  form.Edit1.setText(QString(200, QChar(u'x')));
  EXPECT_EQ(form.Image1.Bitmap().Width(), 4 * (4 * 9 + 17 + 8));  // 200 bytes: version 9
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
}

TEST(QtClipboardService, PutsAnIndependentCopyOnTheSystemClipboard) {
  TBitmap bmp;
  GetQRImage(u"QRコードにしたい文字列", bmp);
  auto surface = std::make_unique<TBitmapSurface>();
  surface->Assign(bmp);
  TQtExtendedClipboardService service;
  service.SetImage(*surface);
  // Destroying the source before the clipboard is read means that a service which merely referred
  // to its pixels could not pass reliably.
  surface.reset();  // the clipboard keeps its own copy

  // Converted to ARGB32 so that pixel values can be compared directly with the bitmap's colours.
  const QImage got = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(got.size(), QSize(132, 132));
  int different = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) different += got.pixel(x, y) != bmp.Pixel(x, y);
  EXPECT_EQ(different, 0);
}

// How the image control shows its bitmap, at the screen's device-pixel ratio
// (this test also runs with QT_SCALE_FACTOR 2 and 1.5).
TEST_F(Window, ImageShowsThePictureFittedAndCrisp) {
  const qreal expectedRatio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                  ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                  : 1.0;
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const qreal ratio = form.Image1.devicePixelRatioF();
  ASSERT_DOUBLE_EQ(ratio, expectedRatio);
  // The control's side in device pixels: 400 at ratio 1, 600 at 1.5 and 800 at 2.
  const int side = static_cast<int>(std::lround(400 * ratio));

  // Pictures 116 and 132 pixels wide do not divide these sides evenly (400 / 116 is about 3.45),
  // so a smoothing scaler would leave grey pixels at module edges.
  for (const char* text : {"", "A", "QRコードにしたい文字列"}) {
    SCOPED_TRACE(text);
    form.Edit1.setText(QString::fromUtf8(text));
    const QImage shot = form.Image1.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Fitted: the square picture fills the 400 x 400 control, one texel per
    // device pixel.
    ASSERT_EQ(shot.size(), QSize(side, side));
    EXPECT_EQ(form.Image1.TargetRect(ratio), QRect(0, 0, side, side));
    // Crisp: no pixel blends black and white.
    tavrik_test::GrayImage gray;
    gray.width = gray.height = side;
    int blended = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const QRgb p = shot.pixel(x, y);
        blended += p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255);
        gray.pixels.push_back(p == qRgb(0, 0, 0) ? 0 : 255);
      }
    EXPECT_EQ(blended, 0);
    // The empty text's symbol carries nothing to decode, so it is checked for size and crispness
    // only.
    if (*text != '\0') {
      TBitmapSurface expected;
      expected.Assign(form.Image1.Bitmap());
      const auto shown = tavrik_test::DecodeSingle(gray);
      ASSERT_TRUE(shown.has_value());
      EXPECT_EQ(tavrik_test::Hex(*shown), Decode(expected));
    }
  }
}

TEST(ImageControl, NearestNeighbourKeepsModulesWholeAndTheAspect) {
  TImage image;
  TBitmap& bmp = image.Bitmap();
  bmp.SetSize(4, 2);  // black left half, white right half
  bmp.Canvas().BeginScene();
  bmp.Canvas().Fill().Color = claBlack;
  bmp.Canvas().FillRect(0, 0, 2, 2);
  bmp.Canvas().Fill().Color = claWhite;
  bmp.Canvas().FillRect(2, 0, 4, 2);
  bmp.Canvas().EndScene();

  image.resize(400, 400);
  // The width limits the scale: 400 / 4 = 100, so the height is 2 * 100 = 200 and (400 - 200) / 2
  // = 100 rows stay free above. The result is in device pixels, so ratio 2 doubles every figure.
  EXPECT_EQ(image.TargetRect(1.0), QRect(0, 100, 400, 200));  // 2:1 kept, centred
  EXPECT_EQ(image.TargetRect(2.0), QRect(0, 200, 800, 400));

  // Ten columns from four give 2.5 per source pixel, yet the colour edge between source columns 1
  // and 2 falls exactly at 2 * 2.5 = 5. Both source rows are alike, so the uneven step from two
  // rows to three cannot show.
  const QImage scaled = ScaleNearest(bmp, QSize(10, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(scaled.pixel(x, y), x < 5 ? claBlack : claWhite);
    }
}

int main(int argc, char** argv) {
  // GoogleTest removes its own flags from argv before Qt reads the rest.
  testing::InitGoogleTest(&argc, argv);
  // Qt picks its platform when the QApplication is constructed, so the default has to be set
  // before that. A value already in the environment wins, which lets the same tests run on another
  // platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
