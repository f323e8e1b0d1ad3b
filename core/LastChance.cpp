/*
 * Formats one trace line by hand and then lets the process die of the signal that struck it.
 * InstallLastChanceFilter fills the two atomics beforehand, so the signal path only has to load
 * them and make system calls. The terminate path logs through the ordinary trace routines instead
 * and joins the signal path at DieOf.
 */
#include "core/LastChance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "core/debug.h"

namespace {

const char kMessage[] = "Unhandled exception...";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<int> gTraceFd{-1};
std::atomic<long> gUtcOffset{0};  // seconds east of UTC, taken when installed

// Async-signal-safe text building into a fixed buffer.
struct TLine {
  // Both Put methods stop at the end of the buffer, so an overlong line is cut, not overrun.
  char buf[160];
  size_t len = 0;
  void Put(const char* s) {
    while (*s && len < sizeof buf) buf[len++] = *s++;
  }
  // Digits are collected from the lowest up, padded with zeros to `width` and copied out in
  // reverse: 7 with width 2 gives "07".
  void PutNumber(unsigned long value, unsigned base, int width) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value && n < static_cast<int>(sizeof digits));
    while (n < width && n < static_cast<int>(sizeof digits)) digits[n++] = '0';
    while (n > 0 && len < sizeof buf) buf[len++] = digits[--n];
  }
};

// A line in the trace log's layout: time, thread column, message.
void WriteTraceLine(int signal) {
  int fd = gTraceFd.load();
  // Without an open log the line is skipped, but the caller still goes on to DieOf.
  if (fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Seconds since local midnight: 84600 (23:30 UTC) plus an offset of 3600 is 88200, which leaves
  // 1800, or 00:30. The remainder keeps the sign, so a negative sum needs the correction below.
  long local = static_cast<long>(now.tv_sec + gUtcOffset.load()) % 86400;
  if (local < 0) local += 86400;
  TLine line;
  line.PutNumber(local / 3600, 10, 2);
  line.Put(":");
  line.PutNumber(local / 60 % 60, 10, 2);
  line.Put(":");
  line.PutNumber(local % 60, 10, 2);
  line.Put(".");
  line.PutNumber(static_cast<unsigned long>(now.tv_nsec / 1000000), 10, 3);
  line.Put(" ");
  line.PutNumber(static_cast<unsigned long>(syscall(SYS_gettid)), 16, 8);
  line.Put(" ");
  line.Put(kMessage);
  if (signal) {
    line.Put(" (signal ");
    line.PutNumber(static_cast<unsigned long>(signal), 10, 1);
    line.Put(")");
  }
  line.Put("\r\n");
  ssize_t ignored = ::write(fd, line.buf, line.len);
  (void)ignored;
}

// The default action must be back and the signal unblocked before raise, or the handler would run
// again or the signal would stay pending.
void DieOf(int signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // only when the signal did not end the process
}

[[noreturn]] void OnTerminate() {
  // Not a signal handler: the ordinary trace routines are usable here.
  std::string detail;
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      detail = e.what();
    } catch (...) {
    }
  }
  if (detail.empty())
    DS(kMessage);
  else
    DSA("%s %s", kMessage, detail);
  // DieOf restores SIGABRT's default action first, so LastChanceFilter adds no second line.
  DieOf(SIGABRT);
  std::abort();
}

}  // namespace

void LastChanceFilter(int signal) {
  WriteTraceLine(signal);
  DieOf(signal);
}

void InstallLastChanceFilter(const std::string& tracePath) {
  int fd = ::open(tracePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // The new descriptor is published before the old one is closed, so a handler that starts in
  // between loads an open one.
  int old = gTraceFd.exchange(fd);
  if (old >= 0) ::close(old);
  time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  gUtcOffset = local.tm_gmtoff;

  std::set_terminate(OnTerminate);
  struct sigaction action {};
  action.sa_handler = LastChanceFilter;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER;
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}
