/*
 * Builds the main window in code and turns the text of its field into a picture, shown in the
 * window and handed to the clipboard service when one is registered. The constructor ends by
 * running Edit1ChangeTracking through FormCreate, and later edits reach the same method by signal.
 * Image1's bitmap is what the steps share: the symbol is painted into it first, then taken from it
 * for the clipboard. Services must be registered before the form is built, or the first picture
 * misses the clipboard.
 */
#include "UTavrik.h"

#include <algorithm>

#include "PlatformServices.h"
#include "QRImage.h"

namespace tavrik {

namespace {

constexpr int ClientWidth = 640;
constexpr int ClientHeight = 516;
constexpr int Panel1Height = 89;
constexpr int Edit1Height = 29;
constexpr int Edit1MarginLeft = 12;
constexpr int Edit1MarginRight = 12;
constexpr int Edit1MarginBottom = 4;
constexpr int ImageSide = 400;

// A label keeps its designed box but grows to the right when the font in use
// needs more room, so the text is never cut off.
void PlaceLabel(QLabel& Label, int Left, int Top, int Width, int Height) {
  Label.setGeometry(Left, Top, std::max(Width, Label.sizeHint().width()), Height);
}

}  // namespace

TForm1::TForm1(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle(QStringLiteral("Tavrik"));
  setObjectName(QStringLiteral("Form1"));

  Panel1.setParent(this);
  Panel1.setObjectName(QStringLiteral("Panel1"));
  Label1.setParent(&Panel1);
  Label1.setObjectName(QStringLiteral("Label1"));
  Label1.setText(QStringLiteral("QRコードを生成する文字列を入力(ShiftJIS)："));
  Label2.setParent(&Panel1);
  Label2.setObjectName(QStringLiteral("Label2"));
  Label2.setText(QStringLiteral("(テキストを変更すると、即時にクリップボードに画像が入ります）"));
  Edit1.setParent(&Panel1);
  Edit1.setObjectName(QStringLiteral("Edit1"));
  Edit1.setText(QStringLiteral("QRコードにしたい文字列"));

  Panel2.setParent(this);
  Panel2.setObjectName(QStringLiteral("Panel2"));
  Image1.setParent(&Panel2);
  Image1.setObjectName(QStringLiteral("Image1"));
  Image1.Bitmap().SetSize(2, 2);
  Image1.Bitmap().Clear(claWhite);

  // Every edit, typed, deleted, pasted or undone, arrives through
  // textChanged. Connected after the initial text is set: FormCreate paints
  // that one.
  connect(&Edit1, &QLineEdit::textChanged, this, [this] { Edit1ChangeTracking(&Edit1); });

  setStyleSheet(StyleBook1.StyleSheet);
  resize(ClientWidth, ClientHeight);
  // A hidden widget gets its resize event only when it is shown, so the first layout is asked for
  // here, after the style sheet, which can change the label sizes.
  LayoutControls();
  Edit1.setFocus();

  FormCreate(this);
}

void TForm1::FormCreate(QObject*) { Edit1ChangeTracking(nullptr); }

void TForm1::Edit1ChangeTracking(QObject*) {
  const QString text = Edit1.text();
  GetQRImage(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                            static_cast<size_t>(text.size())),
             Image1.Bitmap());

  std::shared_ptr<IFMXExtendedClipboardService> clipboard;
  if (!TPlatformServices::Current().SupportsPlatformService(clipboard)) return;
  TBitmapSurface surface;
  surface.Assign(Image1.Bitmap());
  clipboard->SetImage(surface);
}

// The qualified name picks the namespace's function; a bare GetQRImage would find this method
// again and recurse without end.
void TForm1::GetQRImage(const std::u16string& st, TBitmap& bmp) { tavrik::GetQRImage(st, bmp); }

void TForm1::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LayoutControls();
}

void TForm1::LayoutControls() {
  const int w = width();
  Panel1.setGeometry(0, 0, w, Panel1Height);
  PlaceLabel(Label1, 8, 8, 241, 17);
  PlaceLabel(Label2, 8, 24, 361, 17);
  Edit1.setGeometry(Edit1MarginLeft, Panel1Height - Edit1MarginBottom - Edit1Height,
                    std::max(0, w - Edit1MarginLeft - Edit1MarginRight), Edit1Height);
  const int rest = std::max(0, height() - Panel1Height);
  Panel2.setGeometry(0, Panel1Height, w, rest);
  // At the initial 640 by 516, rest is 427 and the picture sits at (120, 13). In a window too
  // small for it the offsets go negative and opposite sides are cut alike.
  Image1.setGeometry((w - ImageSide) / 2, (rest - ImageSide) / 2, ImageSide, ImageSide);
}

}  // namespace tavrik
