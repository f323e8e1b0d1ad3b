// The view frame's open tabs kept and reopened: written as the project's
// resume point (an open-tabs record) or into a snapshot, and reopened from
// either one page at a time, each in a background tab, never beyond
// kMaxBrowserTabs browser tabs.
//
// Reopening is paced by a timer (300 ms; tests replace it); while a page is
// being opened the hub hears the busy event (hkModalState +1, then -1, also
// when the opening throws). GUI thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/viewer/OpenTabsPort.h"
#include "browser/viewer/OpenTabsRecord.h"

class QTimer;
class THooks;
class TUrlSnapshot;

constexpr int kReopenPacingMs = 300;

class TOpenTabs {
 public:
  // `sender` is the view frame, named on the hub's busy events.
  TOpenTabs(IOpenTabsPort& port, THooks& hub, void* sender);
  ~TOpenTabs();
  TOpenTabs(const TOpenTabs&) = delete;
  TOpenTabs& operator=(const TOpenTabs&) = delete;

  // Tests: the pacing timer's start and stop, and this computer's name.
  void SetPacing(std::function<void(int ms)> start, std::function<void()> stop);
  void SetComputerName(std::string name) { fComputerName = std::move(name); }

  // The browser tabs worth keeping, with their kinds, in strip order.
  std::vector<TOpenTabEntry> KeptTabs() const;

  // The resume point: the open-tabs record of the kept tabs.
  std::string SaveAutoResumeUrls() const;
  // Reopens a resume point (a damaged one reopens nothing).
  void RestoreAutoResumeUrls(const std::string& record);
  void SaveSnapshot(TUrlSnapshot& snapshot) const;
  void LoadSnapshot(const TUrlSnapshot& snapshot);

  // Opens the next acceptable page and paces the rest.
  void LoadNextUrl();
  // The pacing timer ran out.
  void TimerTick();
  // The view frame's end: the pages not opened yet are dropped.
  void Done();

  bool Loading() const { return fPending != nullptr; }
  size_t PendingCount() const { return fPending ? fPending->size() : 0; }

 private:
  void StartPending();
  void FreePending();
  bool Skipped(const TOpenTabEntry& entry) const;
  TBrowserTabSheet* Open(const TOpenTabEntry& entry);

  IOpenTabsPort& fPort;
  THooks& fHub;
  void* fSender;
  std::string fComputerName;
  std::unique_ptr<std::deque<TOpenTabEntry>> fPending;
  std::unique_ptr<QTimer> fTimer;
  std::function<void(int)> fStartTimer;
  std::function<void()> fStopTimer;
};
