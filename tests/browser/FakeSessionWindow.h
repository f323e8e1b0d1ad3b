// A main window for the session steps: records every call by name, in
// order, and answers from fields the test sets. The settings are real (the
// test's registry files); the user and server configuration are plain records.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "browser/session/SessionPorts.h"
#include "core/OSettings.h"
#include "core/records/EnumUser.h"
#include "core/records/ServerConfig.h"

namespace sessiontest {

// Lets the session steps run with no real main window behind them. An action passes its name,
// often with its arguments, to Note, which appends it to Calls unless Quiet filters it out. The
// modal calls then run DuringModal before they answer, so a test can change the scripted fields in
// the middle of a call. Plain reads such as ConnectionState leave no entry. Settings, the user and
// the two history lists are live state: what the code under test stores there is what it reads
// back next.
class TFakeSessionWindow : public ISessionWindow {
 public:
  TFakeSessionWindow() { Settings_.SetDefaults(); }

  std::vector<std::string> Calls;
  // Calls that start with one of these prefixes are left out of Calls.
  std::vector<std::string> Quiet;
  TSessionFields Fields;
  // No call here changes it, so logging on or off in a test moves the state only when the test or
  // its hook sets this field.
  int State = csLoggedOn;
  bool Cleanup = false;
  bool LogonDialogOk = true;
  TLogonChoice LogonAnswer;
  TLogonChoice LogonPreset;
  bool YesAnswer = false;
  std::vector<std::string> Questions;
  bool FirstRun = false;
  bool WaitingFiles = false;
  bool SearchFails = false;
  std::vector<std::string> Address, WebSearch;
  std::vector<TDoErrorRec> Errors;
  TEnumUser User;
  TServerConfig Config;
  TSettings Settings_;
  // Runs inside the modal calls (the logon dialog, the question, the sent
  // message): what an event arriving in their loop would do.
  std::function<void()> DuringModal;

  void Note(const std::string& call) {
    // Searching backwards from position 0 can match only at the start: the prefix Set drops
    // SetCaption and SetProject but keeps ResetAlarmSettings. An empty prefix would drop every
    // call. Errors and Questions are filled whatever Quiet holds.
    for (const std::string& prefix : Quiet)
      if (call.rfind(prefix, 0) == 0) return;
    Calls.push_back(call);
  }
  // Adds no BeginModal or EndModal of its own, so those entries in Calls come from the code under
  // test. The field itself is invoked, not a copy, so a hook must not replace DuringModal while it
  // runs.
  void Modal() {
    if (DuringModal) DuringModal();
  }

  TSessionFields SessionFields() override { return Fields; }
  int ConnectionState() const override { return State; }
  bool InDisconnectCleanup() const override { return Cleanup; }
  void BeginModal() override { Note("BeginModal"); }
  void EndModal() override { Note("EndModal"); }
  void HideStatusWindow() override { Note("HideStatusWindow"); }
  bool RunLogonDialog(TLogonChoice& choice) override {
    Note("RunLogonDialog");
    // Saved before the hook and the answer can change anything, so it shows what the dialog was
    // given to start with.
    LogonPreset = choice;
    Modal();
    // The flag is read after the hook, which can therefore still decide the outcome. On a cancel,
    // choice stays as the caller passed it.
    if (LogonDialogOk) choice = LogonAnswer;
    return LogonDialogOk;
  }
  QWidget* DialogOwner() override { return nullptr; }
  bool AskYesNo(const std::string& text) override {
    Note("AskYesNo");
    Questions.push_back(text);
    Modal();
    return YesAnswer;
  }
  // Only the message number is noted, so 0x0401 gives Post 0401; the two parameters are dropped
  // and nothing is delivered.
  void PostWindowMessage(uint32_t msg, uintptr_t, intptr_t) override { Note(Hex("Post", msg)); }
  void SendWindowMessage(uint32_t msg, uintptr_t, intptr_t) override {
    Note(Hex("Send", msg));
    // A sent message is handled before the call returns, unlike a posted one, so the hook runs
    // here and not in PostWindowMessage.
    Modal();
  }
  void PostHubEvent(int32_t code, intptr_t data) override {
    // The code is written in hex but the data in decimal: code 174 with data 5 gives Hub 00AE 5.
    Note(Hex("Hub", static_cast<uint32_t>(code)) + " " + std::to_string(data));
  }
  // No timer is started, so the tick does not come by itself however long a test waits.
  void StartTimer(int id, int ms) override { Note("StartTimer " + std::to_string(id) + " " + std::to_string(ms)); }
  void StopTimer(int id) override { Note("StopTimer " + std::to_string(id)); }
  // The quotes keep an empty name visible in the log, as SetCaption ''.
  void SetCaption(const std::string& name) override { Note("SetCaption '" + name + "'"); }
  void ReportError(const TDoErrorRec& rec) override {
    Note("ReportError");
    Errors.push_back(rec);
  }
  TSettings& Settings() override { return Settings_; }
  TEnumUser& CurrentUser() override { return User; }
  const TServerConfig& ServerConfig() override { return Config; }
  void StartServerReplicas() override { Note("StartServerReplicas"); }
  void AcquireCurrentProject(int32_t id) override { Note("AcquireCurrentProject " + std::to_string(id)); }
  bool ResetSearchSettings(std::string& error) override {
    Note("ResetSearchSettings");
    // The text is filled in on success too, so the caller has to go by the return value.
    // SearchFails governs this call and ApplySearchSettingsToBar together; the different texts
    // tell which of them was reported.
    error = "reset refused";
    return !SearchFails;
  }
  bool ApplySearchSettingsToBar(std::string& error) override {
    Note("ApplySearchSettingsToBar");
    error = "bar refused";
    return !SearchFails;
  }
  void CancelUserStatistics() override { Note("CancelUserStatistics"); }
  void ReleaseCurrentProject() override { Note("ReleaseCurrentProject"); }
  bool FirstRunSinceInstall() override { return FirstRun; }
  bool HasWaitingCommandLineFiles() override { return WaitingFiles; }
  void ShowUserName(const std::string& name) override { Note("ShowUserName '" + name + "'"); }
  void EnableUserTitle(bool on) override { Note(std::string("EnableUserTitle ") + (on ? "1" : "0")); }
  void ApplyTabFont() override { Note("ApplyTabFont"); }
  void ResetControlBar() override { Note("ResetControlBar"); }
  std::vector<std::string> AddressHistory() override { return Address; }
  void SetAddressHistory(const std::vector<std::string>& list) override {
    Note("SetAddressHistory");
    Address = list;
  }
  std::vector<std::string> WebSearchHistory() override { return WebSearch; }
  void SetWebSearchHistory(const std::vector<std::string>& list) override {
    Note("SetWebSearchHistory");
    WebSearch = list;
  }
  void ClearSessionMarks() override { Note("ClearSessionMarks"); }
  void SetProject(int32_t id) override { Note("SetProject " + std::to_string(id)); }
  void EndProjectJobs() override { Note("EndProjectJobs"); }
  void FreeEmailWindows() override { Note("FreeEmailWindows"); }
  void CheckDefaultBrowser() override { Note("CheckDefaultBrowser"); }
  void SetInactivityLimit(int minutes) override { Note("SetInactivityLimit " + std::to_string(minutes)); }
  void SetInactivityWatch(bool on) override { Note(std::string("SetInactivityWatch ") + (on ? "1" : "0")); }
  // The record passed in is not kept: a test can see that alarm settings were loaded and when, but
  // not which ones.
  void LoadAlarmSettings(const TAlarmSettingsDB&) override { Note("LoadAlarmSettings"); }
  void ResetAlarmSettings() override { Note("ResetAlarmSettings"); }
  void ApplySnippetConfig(const TSnippetConfig&) override { Note("ApplySnippetConfig"); }
  void ResetSnippetBox() override { Note("ResetSnippetBox"); }
  int BrowserHistoryCount() override {
    // Noted although it is a read, so a test can tell when the count was asked for among the other
    // steps.
    Note("BrowserHistoryCount");
    return 42;
  }
  void SaveClipPadIfChanged() override { Note("SaveClipPadIfChanged"); }
  void ResetStickyNotePlacement() override { Note("ResetStickyNotePlacement"); }
  void CancelTodoList() override { Note("CancelTodoList"); }
  void HideCollaboration() override { Note("HideCollaboration"); }
  void StopAccessTimeTimers() override { Note("StopAccessTimeTimers"); }
  void ReleaseSessionWindows() override { Note("ReleaseSessionWindows"); }
  void RefreshTodoCounter() override { Note("RefreshTodoCounter"); }
  void ClearPendingResourceClones() override { Note("ClearPendingResourceClones"); }
  void ZeroViewFrameCounters() override { Note("ZeroViewFrameCounters"); }
  void SetBannersEnabled(bool on) override { Note(std::string("SetBannersEnabled ") + (on ? "1" : "0")); }

 private:
  static std::string Hex(const char* what, uint32_t value) {
    char text[16];
    // Four digits are the least, not the most: a 32-bit value takes up to eight, which with the
    // terminator still fits the buffer. A negative hub code arrives here as unsigned, so -1 shows
    // as FFFFFFFF.
    std::snprintf(text, sizeof text, "%04X", value);
    return std::string(what) + " " + text;
  }
};

}  // namespace sessiontest
