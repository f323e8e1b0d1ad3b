/*
 * Checks that the switch -maximized or /MAXIMIZED becomes a show state and that the state is
 * applied to a window before it is shown. Each case sets the shared command line, reads the
 * startup info, applies it and then compares the trace text and the window. A null Line means that
 * no StartupInfo trace may appear.
 */
#include "browser/startup/StartupShow.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "TraceCapture.h"
#include "core/OCmdLine.h"
#include "core/debug.h"

TEST(StartupShow, TheSwitchMaximizedStartsTheMainWindowMaximised) {
  struct Case {
    std::vector<std::string> Args;
    bool Trace;
    int Flags, ShowWindow;
    bool Maximised;
    const char* Line;
  } cases[] = {
      {{"-maximized"}, true, 1, 3, true, "StartupInfo flags=1 showWindow=3\r\n"},
      {{"/MAXIMIZED", "file.kwx"}, true, 1, 3, true, "StartupInfo flags=1 showWindow=3\r\n"},
      {{}, true, 0, 0, false, "StartupInfo flags=0 showWindow=0\r\n"},
      {{"-l", "maximized"}, true, 0, 0, false, "StartupInfo flags=0 showWindow=0\r\n"},  // a file, not the switch
      {{"-maximized"}, false, 1, 3, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? "no arguments" : c.Args[0]);
    CmdLine().SetArguments(c.Args);
    const TStartupInfo info = ReadStartupInfo();
    EXPECT_EQ(info.Flags, c.Flags);
    EXPECT_EQ(info.ShowWindow, c.ShowWindow);
    TTraceCapture trace;
    TraceOn = c.Trace;
    QWidget window;
    ApplyStartupShowState(&window);
    // Tracing stops and the text is read before show, so the capture covers ApplyStartupShowState
    // alone.
    TraceOn = false;
    const std::string text = trace.Text();
    window.show();
    EXPECT_EQ(window.isMaximized(), c.Maximised);
    if (c.Line)
      EXPECT_NE(text.find(c.Line), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("StartupInfo"), std::string::npos) << text;
  }
  // A window that starts minimised is left alone.
  CmdLine().SetArguments({"-maximized"});
  QWidget minimised;
  minimised.setWindowState(Qt::WindowMinimized);
  ApplyStartupShowState(&minimised);
  EXPECT_FALSE(minimised.windowState() & Qt::WindowMaximized);
  // CmdLine() is shared by the whole process, so the real arguments are put back for later tests.
  CmdLine().UseProcessArguments();
}
