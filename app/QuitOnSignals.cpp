#include "QuitOnSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace tavrik {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written by the handler, read in the event loop: the one thing a signal
// handler may safely do is write(2).
int gWakeFds[2] = {-1, -1};

void OnSignal(int Signal) {
  const int saved = errno;
  const char byte = static_cast<char>(Signal);
  (void)!write(gWakeFds[0], &byte, 1);
  // From now on the default action: a second signal ends a stuck exit.
  signal(Signal, SIG_DFL);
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
  for (const int signalNumber : kSignals) {
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace tavrik
