/*
 * Turns the "maximized" switch into a start-up request and applies it to the main window, leaving
 * a minimised window as it is.
 */
#include "browser/startup/StartupShow.h"

#include <QWidget>

#include "core/OCmdLine.h"
#include "core/debug.h"

TStartupInfo ReadStartupInfo() {
  TStartupInfo info;
  if (CmdLine().HasSwitch("maximized")) {
    // Without the switch both fields stay 0, which asks for nothing.
    info.Flags = kUseShowWindow;
    info.ShowWindow = kShowMaximized;
  }
  return info;
}

void ApplyStartupShowState(QWidget* mainWindow) {
  if (mainWindow->windowState() & Qt::WindowMinimized) return;
  const TStartupInfo info = ReadStartupInfo();
  if (TraceOn) DSA("StartupInfo flags=%d showWindow=%d", info.Flags, info.ShowWindow);
  if ((info.Flags & kUseShowWindow) && info.ShowWindow == kShowMaximized)
    mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowMaximized);
}
