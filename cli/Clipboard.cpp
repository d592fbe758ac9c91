#include "Clipboard.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QtClipboardService.h"
#include "QuoteName.h"

namespace tavrik_cli {

namespace {

// What the child tells the parent through the pipe before it settles down.
constexpr char kReady = 'R';
constexpr char kNoClipboard = 'N';

// Runs in the child: takes the clipboard through Qt and serves it until
// another program takes it over.
int ServeClipboard(const tavrik::TBitmap& Picture, int Report) {
  int argc = 1;
  char name[] = "tavrik-encode";
  char* argv[] = {name, nullptr};
  // Without a display Qt gives up inside this constructor (and aborts); the
  // parent sees the pipe close without a word and reports it.
  QGuiApplication app(argc, argv);
  const QString platform = QGuiApplication::platformName();
  // Platforms such as offscreen keep the clipboard inside the process.
  if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) {
    (void)!write(Report, &kNoClipboard, 1);
    return 1;
  }

  tavrik::TBitmapSurface surface;
  surface.Assign(Picture);
  tavrik::TQtExtendedClipboardService().SetImage(surface);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->ownsClipboard()) {
    (void)!write(Report, &kNoClipboard, 1);
    return 1;
  }
  QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) QCoreApplication::quit();
  });
  (void)!write(Report, &kReady, 1);
  close(Report);
  return app.exec();
}

}  // namespace

bool PutOnClipboard(const tavrik::TBitmap& Picture, std::string& Error) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 != nullptr && *x11 != '\0';
  const bool hasWayland = wayland != nullptr && *wayland != '\0';
  if (!hasX11 && !hasWayland) {
    Error = "no display for --clipboard (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  const std::string where =
      hasWayland ? "Wayland display " + QuoteName(wayland) : "display " + QuoteName(x11);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    Error = std::string("cannot start the clipboard keeper: ") + std::strerror(errno);
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    Error = std::string("cannot start the clipboard keeper: ") + std::strerror(errno);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    close(pipeFds[0]);
    // Detached: no terminal to hang up on, and no inherited output, so that
    // a caller reading our output through a pipe is not kept waiting.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) close(null);
    }
    if (chdir("/") != 0) _exit(1);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    _exit(ServeClipboard(Picture, pipeFds[1]));
  }

  close(pipeFds[1]);
  char answer = 0;
  ssize_t got;
  do {
    got = read(pipeFds[0], &answer, 1);
  } while (got < 0 && errno == EINTR);
  close(pipeFds[0]);
  if (got == 1 && answer == kReady) return true;  // the child keeps serving

  waitpid(child, nullptr, 0);
  Error = got == 1 ? "no system clipboard on the Qt platform in use"
                   : "cannot reach the clipboard on the " + where;
  return false;
}

}  // namespace tavrik_cli
