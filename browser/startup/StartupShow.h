// How the main window comes up: the start-up request says whether to show it
// maximised. Here the request is the switch "-maximized" (a desktop launcher
// or shortcut passes it).
#pragma once

class QWidget;

// The start-up request: a show-window command is given (flag
// kUseShowWindow) and which one.
struct TStartupInfo {
  int Flags = 0;
  int ShowWindow = 0;
};
constexpr int kUseShowWindow = 1;
constexpr int kShowMaximized = 3;

// The request of this start, from the command line.
TStartupInfo ReadStartupInfo();

// Before the main window is first shown (not minimised): traces
// "StartupInfo flags=%d showWindow=%d" with tracing on, and makes the
// window come up maximised when the request asks for it.
void ApplyStartupShowState(QWidget* mainWindow);
