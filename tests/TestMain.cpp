// Entry point of every test program: a fresh data folder per process, so
// parallel test runs never share a trace log, registry or temporary folder,
// a Qt application object on the offscreen platform, and a watchdog that
// fails a test which leaves a modal window unanswered instead of hanging.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "ModalWatchdog.h"
#include "TestHome.h"

int main(int argc, char** argv) {
  const std::string home = MakeTestHome();
  if (home.empty()) return 2;
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  TModalWatchdog watchdog;
  int rc = RUN_ALL_TESTS();
  RemoveTestHome(home);
  return rc;
}
