// The start of a test program on the web engine: its fresh data folder, the
// program's schemes declared before the Qt application exists (the engine
// reads them once), the application, the watchdog of unanswered modal
// windows, and the one engine the tests share, made before they run and
// gone before the application.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

#include "ModalWatchdog.h"
#include "TestHome.h"
#include "web/engine/WebEngine.h"

// `prepare` runs on the new engine before the tests; `home` receives the
// data folder's path.
inline int RunWebEngineTests(int argc, char** argv, std::unique_ptr<IBrowserEngine>& engine,
                             const std::function<void(IBrowserEngine&)>& prepare = {}, std::string* home = nullptr) {
  const std::string folder = MakeTestHome();
  if (folder.empty()) return 2;
  if (home) *home = folder;
  testing::InitGoogleTest(&argc, argv);
  IBrowserEngine::RegisterSchemes();
  int rc = 0;
  {
    QApplication app(argc, argv);
    TModalWatchdog watchdog;
    engine = CreateWebEngine();
    if (prepare) prepare(*engine);
    rc = RUN_ALL_TESTS();
    engine.reset();
  }
  RemoveTestHome(folder);
  return rc;
}
