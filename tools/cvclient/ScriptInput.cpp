/*
 * Reads a descriptor in chunks as the Qt event loop reports it readable and hands on complete
 * lines. Start sets up the notifier, ReadAvailable collects bytes in fPartial and cuts them at
 * line ends, and End gives out the rest. fEnded, set by Stop or End, blocks further reading.
 */
#include "tools/cvclient/ScriptInput.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// What one readiness reads at most, so that a long script piped in at once
// leaves the connection its turns.
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

TScriptInput::TScriptInput(int fd, std::function<void(std::string)> onLine, std::function<void()> onEnd)
    : fFd(fd), fOnLine(std::move(onLine)), fOnEnd(std::move(onEnd)) {}

TScriptInput::~TScriptInput() = default;

void TScriptInput::Start() {
  if (fEnded || fNotifier) return;
  if (::fcntl(fFd, F_GETFL) < 0) return End();  // no standard input at all
  fNotifier = std::make_unique<QSocketNotifier>(fFd, QSocketNotifier::Read);
  QObject::connect(fNotifier.get(), &QSocketNotifier::activated, [this] { ReadAvailable(); });
}

void TScriptInput::Stop() {
  fEnded = true;
  if (fNotifier) fNotifier->setEnabled(false);
}

void TScriptInput::ReadAvailable() {
  if (fEnded) return;
  char buffer[kReadChunk];
  const ssize_t n = ::read(fFd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the next readiness
  if (n <= 0) return End();
  fPartial.append(buffer, static_cast<size_t>(n));
  size_t start = 0;
  // fEnded is tested before each line because the callback may call Stop, and the lines left must
  // then not run.
  for (size_t nl; !fEnded && (nl = fPartial.find('\n', start)) != std::string::npos; start = nl + 1) {
    fOnLine(fPartial.substr(start, nl - start));
  }
  fPartial.erase(0, start);
}

void TScriptInput::End() {
  if (fEnded) return;
  // Set before the callbacks, so a nested End returns at once.
  fEnded = true;
  if (fNotifier) fNotifier->setEnabled(false);
  if (!fPartial.empty()) fOnLine(std::exchange(fPartial, {}));
  fOnEnd();
}
