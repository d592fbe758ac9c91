// The main window: a text field above, the QR Code of its text below; every
// change of the text repaints the symbol and puts the picture on the
// clipboard.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <string>

#include "Bitmap.h"
#include "ImageControl.h"

namespace tavrik {

// The window's visual style: a style sheet the form applies to itself.
struct TStyleBook {
  QString StyleSheet;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* Parent = nullptr);

  // Makes the symbol of st and paints it into bmp.
  void GetQRImage(const std::u16string& st, TBitmap& bmp);

  void FormCreate(QObject* Sender);
  void Edit1ChangeTracking(QObject* Sender);

  // The controls, in their declaration order; children come after their
  // parents, so they are also destroyed first.
  QWidget Panel1;
  QLabel Label1;
  QLineEdit Edit1;
  TStyleBook StyleBook1;
  QWidget Panel2;
  TImage Image1;
  QLabel Label2;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void LayoutControls();
};

}  // namespace tavrik
