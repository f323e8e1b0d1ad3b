// Entry of the browser-host test programs: a fresh data folder, what the
// world needs before the application object (the engine's schemes), the
// offscreen application, the tests, and the world released before the
// application goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <string>

#include "../../TestHome.h"
#include "HostWorld.h"

bool WaitUntil(const std::function<bool()>& condition, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
}

int main(int argc, char** argv) {
  const std::string home = MakeTestHome();
  if (home.empty()) return 2;
  testing::InitGoogleTest(&argc, argv);
  PrepareHostWorld();
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
    ReleaseHostWorld();
  }
  RemoveTestHome(home);
  return rc;
}
