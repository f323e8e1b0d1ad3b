#include "core/LastChance.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/debug.h"
#include "platform/Paths.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Opens a trace log, installs the handler and runs `fault` in a child
// process (the death test forks); the parent then reads the log.
void CrashWithTrace(const std::string& log, void (*fault)()) {
  OpenTraceLogAt(log);
  InstallLastChanceFilter(log);
  DS("before the fault");
  fault();
}

void Segfault() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void Throw() {
  // An exception leaving a noexcept function ends in std::terminate.
  void (*volatile thrower)() = [] { throw std::runtime_error("boom"); };
  [&]() noexcept { thrower(); }();
}

}  // namespace

TEST(StartupLastChance, FatalSignalIsTracedAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string log = JoinPath(DataDir(), "segv.txt");
  ASSERT_EXIT(CrashWithTrace(log, Segfault), testing::KilledBySignal(SIGSEGV), "");
  std::string text = ReadAll(log);
  EXPECT_NE(text.find("before the fault"), std::string::npos);
  EXPECT_NE(text.find("Unhandled exception... (signal 11)\r\n"), std::string::npos) << text;
}

TEST(StartupLastChance, UncaughtExceptionIsTracedAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string log = JoinPath(DataDir(), "terminate.txt");
  ASSERT_EXIT(CrashWithTrace(log, Throw), testing::KilledBySignal(SIGABRT), "");
  std::string text = ReadAll(log);
  EXPECT_NE(text.find("Main     Unhandled exception... boom\r\n"), std::string::npos) << text;
  // The abort that follows must not add a second line.
  EXPECT_EQ(text.find("(signal 6)"), std::string::npos) << text;
}
