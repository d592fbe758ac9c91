#include "QuitOnSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <iterator>

namespace tavrik {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written by the handler, read in the event loop: the one thing a signal
// handler may safely do is write(2).
int gWakeFds[2] = {-1, -1};
// Which of kSignals have our handler (not those ignored from the start).
volatile sig_atomic_t gHandled[std::size(kSignals)] = {};

void OnSignal(int Signal) {
  const int saved = errno;
  const char byte = static_cast<char>(Signal);
  (void)!write(gWakeFds[0], &byte, 1);
  // From now on the default actions: a second signal ends a stuck exit.
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (gHandled[i]) signal(kSignals[i], SIG_DFL);
  errno = saved;
}

}  // namespace

void QuitOnSignals() {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gWakeFds) != 0) return;
  auto* notifier =
      new QSocketNotifier(gWakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char bytes[16];
    while (read(gWakeFds[1], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // One handler at a time: the others wait until it has run.
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : kSignals) sigaddset(&action.sa_mask, signalNumber);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction previous {};
    if (sigaction(kSignals[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    gHandled[i] = 1;
    sigaction(kSignals[i], &action, nullptr);
  }
}

}  // namespace tavrik
