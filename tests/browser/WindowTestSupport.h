// What the main window's tests share: session logic that records what the
// window forwarded, a log of the placeholders reached, and options for a
// window without a server of its own.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/services/WindowLogic.h"
#include "browser/services/WindowSeams.h"
#include "browser/window/FBrowser.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "fmt/format.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "testsupport/InProcessServer.h"

class TRecordingLogic : public TWindowLogic {
 public:
  explicit TRecordingLogic(std::vector<std::string>& calls) : fCalls(calls) {}
  int ConnectionState() const override { return State; }
  void ConnectionStep(int32_t code, intptr_t data, const std::string& text) override {
    fCalls.push_back(fmt::format("Step {:#x} {} {}", code, data, text));
    if (code == kStepLogoffAndClose && FinishOnLogoff) {
      State = kStateFinal;
      if (OnFinalState) OnFinalState();
    }
  }
  bool IsConnectedToLocalServer() const override { return LocalServer; }
  std::string ServerName() const override { return "far.example"; }
  bool IsAdministrator() const override { return Administrator; }
  void LogoffCleanup() override { fCalls.push_back("LogoffCleanup"); }
  void CloseProject(int32_t next) override { fCalls.push_back(fmt::format("CloseProject {}", next)); }
  void OpenProject(int32_t id) override { fCalls.push_back(fmt::format("OpenProject {}", id)); }
  void ProjectOpenEvent(int32_t code, intptr_t, const std::string&) override {
    fCalls.push_back(fmt::format("ProjectOpenEvent {:#x}", code));
  }
  void UserProjectStateEvent(int32_t code, intptr_t, const std::string&) override {
    fCalls.push_back(fmt::format("UserProjectStateEvent {:#x}", code));
  }
  void ReportProjectTime() override { fCalls.push_back("ReportProjectTime"); }
  void ProjectRecordEvent(int32_t code, intptr_t, const std::string&) override {
    fCalls.push_back(fmt::format("ProjectRecordEvent {:#x}", code));
  }
  // Every box the window shows runs the modal bracket: recorded only when asked.
  void ModalStateEvent(int32_t, intptr_t data, const std::string&) override {
    if (RecordModalState) fCalls.push_back(fmt::format("ModalStateEvent {}", data));
  }
  void SetInactivityMinutes(int32_t minutes) override {
    fCalls.push_back(fmt::format("SetInactivityMinutes {}", minutes));
  }
  void SetActiveTimeInterval(int32_t reportMinutes) override {
    fCalls.push_back(fmt::format("SetActiveTimeInterval {}", reportMinutes));
  }
  void UserBusyEvent(int32_t code, intptr_t, const std::string&) override {
    fCalls.push_back(fmt::format("UserBusyEvent {:#x}", code));
  }
  // The application's activation changing (a box closing hands the focus
  // back) updates the activity: recorded unless switched off.
  void UpdateActivity() override {
    if (RecordActivity) fCalls.push_back("UpdateActivity");
  }
  void InactivityCheck() override { fCalls.push_back("InactivityCheck"); }
  void ArmInactivityTimer() override { fCalls.push_back("ArmInactivityTimer"); }
  void AccessTimesEvent(int32_t code, intptr_t, const std::string&) override {
    fCalls.push_back(fmt::format("AccessTimesEvent {:#x}", code));
  }
  void MembershipsEvent(int32_t code, intptr_t, const std::string&) override {
    fCalls.push_back(fmt::format("MembershipsEvent {:#x}", code));
  }
  void AccessTimeWarning() override { fCalls.push_back("AccessTimeWarning"); }
  void AccessTimeExpiry() override { fCalls.push_back("AccessTimeExpiry"); }

  int State = 1;
  bool RecordActivity = true;
  bool FinishOnLogoff = false;
  bool LocalServer = true;
  bool Administrator = false;
  bool RecordModalState = false;

 private:
  std::vector<std::string>& fCalls;
};

// Collects the placeholders reached while it lives.
class TSeamLog {
 public:
  TSeamLog() {
    seam::SetSeamRecorder([this](const std::string& name) { Names.push_back(name); });
  }
  ~TSeamLog() { seam::SetSeamRecorder(nullptr); }
  bool Has(const std::string& name) const {
    for (const std::string& n : Names)
      if (n == name) return true;
    return false;
  }
  std::vector<std::string> Names;
};

// A window with recording logic and no server unless asked.
struct TTestBrowserWindow {
  explicit TTestBrowserWindow(bool startServer = false, TBrowserForm::TOptions options = {}) {
    auto logic = std::make_unique<TRecordingLogic>(Calls);
    Logic = logic.get();
    options.Logic = std::move(logic);
    options.StartServer = startServer;
    Form = std::make_unique<TBrowserForm>(std::move(options));
  }
  // Lets the deferred start-up run, then forgets what it forwarded.
  bool Start() {
    const bool started = ProcessMessagesUntil([this] { return Form->StartupContinued(); }, 10000);
    Calls.clear();
    return started;
  }
  std::vector<std::string> Calls;
  TRecordingLogic* Logic = nullptr;
  std::unique_ptr<TBrowserForm> Form;
};

// Answers the next modal message box with `button` and notes its text.
inline void AnswerWindowBox(std::vector<std::string>& asked, int button) {
  AnswerNextModal([&asked, button](QDialog& form) {
    auto* box = qobject_cast<QMessageBox*>(&form);
    asked.push_back(box ? box->text().toStdString() : std::string("(not a box)"));
    return button;
  });
}

// A fresh data folder for a window whose own server listens on a free
// loopback port: "-server=" (empty) picks it, as a fresh folder's settings
// name the default port.
inline bool UseFreshWindowFolder(const std::string& name) {
  if (!testsupport::UseDataFolder(testsupport::NewTempFolder(name))) return false;
  CmdLine().SetArguments({"-ports=127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort()), "-server="});
  return true;
}

// The machine key's first-run flag: write one, read what is there ("" when none).
inline bool WriteJustInstalledFlag(const std::string& value) {
  TRegistry reg(HKEY_LOCAL_MACHINE);
  return reg.OpenKey(kSettingsKey, true) && reg.WriteString("JustInstalled", value);
}
inline std::string JustInstalledFlag() {
  TRegistry reg(HKEY_LOCAL_MACHINE);
  std::string value;
  if (reg.OpenKeyReadOnly(kSettingsKey)) reg.ReadString("JustInstalled", value);
  return value;
}

// Finds the texts in the log in this order, from `at` on: where the last one
// ends, or npos (a failure added) when one is missing or out of order.
inline size_t FindTextsInOrder(const std::string& log, size_t at, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    at = log.find(text, at);
    if (at == std::string::npos) {
      ADD_FAILURE() << "missing or out of order: " << text;
      return at;
    }
    at += text.size();
  }
  return at;
}
