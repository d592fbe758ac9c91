// Program start: the application, its one window, the event loop.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "DisplayCheck.h"
#include "QtClipboardService.h"
#include "QuitOnSignals.h"
#include "UTavrik.h"

int main(int argc, char* argv[]) {
  // Qt aborts when its platform plugin cannot connect; say which display is
  // missing instead, on one line.
  std::string why;
  if (!tavrik::CanReachDisplay(std::vector<std::string>(argv + 1, argv + argc), why)) {
    std::fprintf(stderr,
                 "tavrik: no display to open the window on: %s (run it in a desktop session, or "
                 "on a virtual display: xvfb-run -a tavrik)\n",
                 why.c_str());
    return 2;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavrik"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tavrik"));
  tavrik::RegisterQtPlatformServices();
  tavrik::QuitOnSignals();

  tavrik::TForm1 Form1;
  Form1.show();
  return QApplication::exec();
}
