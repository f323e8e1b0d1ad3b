/*
 * Turns SIGTERM and SIGINT into callback calls by way of a non-blocking pipe kept in file-wide
 * state. Installing first undoes an earlier installation, then sets up pipe, callback and notifier
 * before the handler is switched on. Removal restores the default actions first and closes the
 * pipe last; a negative gPipe[0] marks that nothing is installed, so removing twice does no harm.
 */
#include "core/TermSignal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <memory>

#include "core/debug.h"

namespace {

int gPipe[2] = {-1, -1};
std::unique_ptr<QSocketNotifier> gNotifier;
std::function<void(int)> gCallback;

void OnSignal(int signal) {
  // write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal);
  ssize_t ignored = ::write(gPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void SetActions(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

bool InstallTermHandler(std::function<void(int)> onSignal) {
  RemoveTermHandler();
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
    return false;
  }
  gCallback = std::move(onSignal);
  gNotifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
  QObject::connect(gNotifier.get(), &QSocketNotifier::activated, [] {
    unsigned char byte;
    // Reads until the pipe is empty, since several signals may have arrived before one activation.
    while (::read(gPipe[0], &byte, 1) == 1) {
      DSA("Signal %d received", static_cast<int>(byte));
      if (gCallback) gCallback(byte);
    }
  });
  SetActions(OnSignal);
  return true;
}

void RemoveTermHandler() {
  if (gPipe[0] < 0) return;
  SetActions(SIG_DFL);
  gNotifier.reset();
  gCallback = nullptr;
  ::close(gPipe[0]);
  ::close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}
