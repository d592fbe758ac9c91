// Program start: the application, its one window, the event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "QtClipboardService.h"
#include "UTavrik.h"

namespace {

bool HasSet(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char* argv[]) {
  // Qt aborts with a terse plugin message when it finds no display; say what
  // is missing instead.
  if (!HasSet("DISPLAY") && !HasSet("WAYLAND_DISPLAY") && !HasSet("QT_QPA_PLATFORM")) {
    std::fprintf(stderr,
                 "tavrik: no display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
                 "Run it inside a desktop session, or on a virtual display: xvfb-run -a %s\n",
                 argc > 0 ? argv[0] : "tavrik");
    return 2;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavrik"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tavrik"));
  tavrik::RegisterQtPlatformServices();

  tavrik::TForm1 Form1;
  Form1.show();
  return QApplication::exec();
}
