// What exists only while the server thread runs, and only on it: the
// server hub, the hidden window with its timers, the context of the work
// run later (RunLater). Private to the server's own files.
#pragma once

#include <QObject>
#include <map>
#include <memory>

#include "core/ohooks.h"
#include "platform/Messages.h"
#include "server/ServerCore.h"

struct TServerCore::TThreadState {
  std::unique_ptr<THooks> Hub;
  std::unique_ptr<TMsgTarget> Window;
  std::map<int, int> TimerMs;  // timer id -> interval set
  std::unique_ptr<QObject> Later;  // its going drops the work not yet run
};
