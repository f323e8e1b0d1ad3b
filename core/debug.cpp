/*
 * Writes trace lines from the program's threads to one log file. DS, DE and DL hand a finished
 * message to WriteLine, which adds the date header, time, thread name and indentation and writes
 * the result under one lock. Name and indentation belong to the calling thread; the descriptor,
 * the last date and the last thread are shared and guarded by the lock. Lines sent before the log
 * is opened or after it is closed are dropped.
 */
#include "core/debug.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "core/ThreadBlock.h"
#include "platform/Paths.h"

namespace {

std::mutex gLogLock;
int gLogFd = -1;  // -1 while no log is open: every call returns at once
// The date of the last header written; -1 matches no real date, so the first line of a new log
// gets a header.
int gPrevDay = -1, gPrevMonth = -1, gPrevYear = -1;
long gPrevThread = 0;
int gExitCode = 0;
TTraceClock gClock;

void RealClock(std::tm& local, int& millis) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  millis = static_cast<int>(tv.tv_usec / 1000);
}

// The caller holds gLogLock and has checked the descriptor. A short write goes on with the rest.
void WriteRaw(const std::string& s) {
  // A failing write is ignored: tracing must never disturb the program.
  const char* p = s.data();
  size_t left = s.size();
  while (left > 0) {
    ssize_t n = ::write(gLogFd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void WriteLine(const std::string& message) {
  // Held while the clock runs too, so a replaced clock must not trace: the mutex is not recursive.
  std::lock_guard<std::mutex> guard(gLogLock);
  if (gLogFd < 0) return;
  std::tm now{};
  int millis = 0;
  (gClock ? gClock : RealClock)(now, millis);
  std::string out;
  if (now.tm_mday != gPrevDay || now.tm_mon != gPrevMonth || now.tm_year != gPrevYear) {
    char month[16];
    if (std::strftime(month, sizeof month, "%b", &now) == 0) month[0] = 0;
    out += fmt::sprintf("Date %.2d%s%.4d\r\n", now.tm_mday, month, now.tm_year + 1900);
    out += "Time         Thread   Comment\r\n";
    gPrevDay = now.tm_mday;
    gPrevMonth = now.tm_mon;
    gPrevYear = now.tm_year;
  }
  long tid = static_cast<long>(syscall(SYS_gettid));
  // A blank line sets off each change of thread, so consecutive lines of one thread read as a
  // block.
  if (tid != gPrevThread) {
    out += "\r\n";
    gPrevThread = tid;
  }
  TThreadBlock& block = ThreadBlock();
  std::string name = block.TraceName.empty() ? fmt::sprintf("%-.8x", static_cast<unsigned>(tid))
                                             : block.TraceName;
  // The empty string padded to TraceIndent makes the indentation. An unnamed thread with id 4660
  // shows as 00001234.
  out += fmt::sprintf("%.2d:%.2d:%.2d.%.3d %-8s %*s%s\r\n", now.tm_hour, now.tm_min, now.tm_sec,
                      millis, name, block.TraceIndent, "", message);
  WriteRaw(out);
}

std::string TraceLogPathFor(const std::string& suffix) {
  return JoinPath(DataDir(), ChangeFileExt(ExtractFileName(ProgramFilePath()), suffix));
}

}  // namespace

void DS(const std::string& message) { WriteLine(message); }

void DE(const std::string& message) {
  WriteLine(message);
  ThreadBlock().TraceIndent += 2;
}

void DL(const std::string& message) {
  // Unindenting comes first, so an exit line stands in the same column as its entry line: DE
  // writes at 0 and leaves 2, DL returns to 0 and writes.
  int& indent = ThreadBlock().TraceIndent;
  indent = indent >= 2 ? indent - 2 : 0;
  WriteLine(message);
}

std::string SizeText(const std::string& text) { return fmt::sprintf("%d bytes", text.size()); }

std::string TraceLogPath() { return TraceLogPathFor("debug.txt"); }

void OpenTraceLogAt(const std::string& path) {
  SetTraceName("Main");
  // "xdebug.txt" -> "xdebug2.txt": the rotation keeps exactly one older run.
  std::string older = path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0
                          ? path.substr(0, path.size() - 4) + "2.txt"
                          : path + "2";
  ::unlink(older.c_str());
  ::rename(path.c_str(), older.c_str());
  {
    std::lock_guard<std::mutex> guard(gLogLock);
    if (gLogFd >= 0) ::close(gLogFd);
    gLogFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    gPrevDay = gPrevMonth = gPrevYear = -1;
    gPrevThread = 0;
  }
  // Stands outside the locked block, because WriteLine takes the same lock.
  DSA("Program %s started", ProgramFilePath());
}

void OpenTraceLog() { OpenTraceLogAt(TraceLogPath()); }

void SetTraceExitCode(int code) { gExitCode = code; }

void CloseTraceLog() {
  // No run-time error address exists here; a normal end writes a null one.
  DSA("Program closed exitCode=%d errorAddr=$%.16x", gExitCode, uintptr_t{0});
  std::lock_guard<std::mutex> guard(gLogLock);
  if (gLogFd >= 0) ::close(gLogFd);
  gLogFd = -1;
}

void SetTraceClock(TTraceClock clock) {
  std::lock_guard<std::mutex> guard(gLogLock);
  gClock = std::move(clock);
}
