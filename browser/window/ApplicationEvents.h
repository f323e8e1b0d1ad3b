// What the main window does on the application's own events: becoming
// active or inactive (hub 204 with 1 or 0), the main window minimised
// (0x80A1) and restored (0x81A1, only after a minimise), hints (the
// status text follows the status tip; a tooltip is asked first of the
// controls under the mouse that provide hints, and shows for 5.5 s; the
// skin's style makes it wake after 500 ms), and exceptions that escape an event handler (error 5020).
//
// Installed on the application object and the main window (an event
// filter); GUI thread only.
#pragma once

#include <QApplication>
#include <QObject>
#include <functional>
#include <string>

#include "ui/controls/HintProvider.h"

class THooks;
class QWidget;

constexpr int32_t kAppMinimized = 0x80A1;
constexpr int32_t kAppRestored = 0x81A1;
constexpr int kHintHidePauseMs = 5500;
constexpr uint16_t kUnhandledExceptionError = 5020;
constexpr const char* kUnhandledExceptionText = "Unhandled Exception (%s)";

class TApplicationEvents : public QObject {
 public:
  struct TDeps {
    THooks& Hub;
    // Activity book-keeping and the resource-edit check restart.
    std::function<void()> UpdateActivity;
    std::function<void()> RestartResourceCheck;
    // The status bar's hint panel.
    std::function<void(const std::string&)> ShowHint;
    // A control's hint is about to show (the pointer rests on it).
    std::function<void(QWidget& control)> HintShowing = {};
  };

  TDeps Deps;

  TApplicationEvents(TDeps deps, QWidget& mainWindow);
  ~TApplicationEvents() override;

  bool Minimized() const { return fMinimized; }
  // The steps themselves (also what the filter calls).
  void Activated(bool active);
  void WindowMinimized(bool minimized);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ShowToolTip(QWidget& widget, QEvent* event);

  QWidget& fWindow;
  bool fMinimized = false;
};

// Error 5020 for an exception that escaped an event handler.
void ReportUnhandledException(const std::string& message);

// The application object whose notify reports what escapes a handler
// instead of ending the program, and marks the event it hands on for the
// stall watchdog (core/StallWatchdog.h).
class TGuardedApplication : public QApplication {
 public:
  TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};
