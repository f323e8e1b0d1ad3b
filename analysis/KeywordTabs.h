// The keyword hits of every browser tab of the view frame, for the find
// window: one TPageFrames per tab, the one of the active tab current.
//
// It follows the tabs through the hub: the tab list (201), the project
// (133), a frame's statistics about to be recomputed (170) and the frames of
// a tab (202); while active also the active tab (193) and ready statistics
// (195). Frames are named by their host frame id (170 and 195 carry it as
// 4 bytes, little-endian).
//
// The host reaches into documents only asynchronously, so a rescan is a
// chain: highlighting off, the frames' records built again (in mode 1 by each
// frame's own script, which marks the words in slices and tells the hits as
// it finds them), highlighting on, then OnChange(193). While a pass runs the page is Busy and its tab marked as
// under keyword work with its browser events unwired, until the last answer
// or the pass's timeout; a page whose tab goes meanwhile is retired and
// freed once the pass is over (message 0x081C to the hidden window).
// GUI thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/FrameHighlight.h"
#include "analysis/OFind.h"

class IBrowserHost;
class QObject;
class TBrowserTabSheet;
class THooks;
class TMsgTarget;

// Posted to the hidden window: frees the retired pages whose pass is over.
inline constexpr uint32_t kMsgFreeRetiredPages = 0x081C;
// OnChange's code: the current page was built again.
inline constexpr int kKeywordPageChanged = 193;

class TKeywordTabs {
 public:
  // `activeTab` answers the view frame's current browser tab (null: none).
  TKeywordTabs(THooks& hub, std::function<TBrowserTabSheet*()> activeTab);
  ~TKeywordTabs();
  TKeywordTabs(const TKeywordTabs&) = delete;
  TKeywordTabs& operator=(const TKeywordTabs&) = delete;

  void SetActive(bool active);
  bool Active() const { return fActive; }
  void SetMode(uint8_t mode);
  uint8_t GetMode() const;
  void SetSearchTerms(const std::vector<std::string>& terms) { fSearchTerms = terms; }
  const std::vector<std::string>& SearchTerms() const { return fSearchTerms; }
  bool HasNoSearchTerms() const { return fSearchTerms.empty(); }
  // Mode 1: a match must have the same letter case / stand between
  // non-alphanumeric characters.
  bool MatchCase = false;
  bool WholeWords = false;

  // The active tab's page (made when missing) becomes current.
  void SelectActiveTab();
  // The current page's records built again with highlighting on; OnChange
  // follows once the page is done. Asked while the page's work runs, it runs
  // after it. False when there is nothing to rescan (no OnChange follows).
  bool Rescan();
  void SetHighlight(bool on);

  // The walk of the current page (false without one); an error in a step
  // ends it and counts as done.
  bool FirstHit();
  bool NextHit();
  bool PrevHit();
  int TotalFound() const;
  std::vector<std::string> GetFoundTexts() const;
  void SelectKeywords(const std::vector<std::string>& texts);
  std::vector<std::string> GetSelectedTexts() const;

  // The data of the highlighting's status texts on the hub (169): the view
  // frame whose tabs these are, so that its window shows them.
  const void* StatusSender = nullptr;

  std::function<bool()> OnEndReached;
  std::function<void(int code)> OnChange;
  std::function<uint8_t()> OnGetMode;

  // The current page's records (null without one) and its tab.
  TPageFrames* Current() const;
  TBrowserTabSheet* CurrentTab() const;
  // The current page's work (a rescan or a highlighting pass) runs, or a
  // rescan waits for it.
  bool Working() const;
  // Pages known, and retired ones not freed yet.
  size_t PageCount() const { return fPages.size(); }
  size_t RetiredCount() const { return fRetired.size(); }

  // The engine level the passes work for (tests inject 4.0) and how long a
  // pass waits for the frames' answers.
  float ControlVersion;
  int PassTimeoutMs = 10000;

  struct TTabPage;

 private:
  void TabListEvent(int32_t code, intptr_t data, const std::string& text);
  void ProjectChanged(int32_t code, intptr_t data, const std::string& text);
  void StatsCleared(int32_t code, intptr_t data, const std::string& text);
  void ActiveTabEvent(int32_t code, intptr_t data, const std::string& text);
  void StatsReady(int32_t code, intptr_t data, const std::string& text);
  void PageFrameEvent(void* sender, int32_t code, intptr_t data, const std::string& text);

  TTabPage* PageOf(const void* tab) const;
  TTabPage& PageFor(TBrowserTabSheet& tab);
  void SetCurrent(TTabPage* page);
  void RemovePage(TTabPage* page);
  void FreeRetired();
  // Adds the record of one frame (mode 1 scans its body first); `done` runs
  // once the record is in, or the frame gave nothing.
  void AddFrameRecord(TTabPage& page, int frameId, std::function<void()> done);
  void BuildFrames(TTabPage& page, std::function<void()> done);
  // One highlighting pass over the page's records; `done` runs after it.
  void Highlight(TTabPage& page, bool on, std::function<void()> done);
  void Changed();
  // The status line's texts of a pass, fired on the hub.
  TFindStatusSink StatusSink() const;
  void ResumePending(TTabPage& page);
  void LeavePage(TTabPage& page);

  THooks& fHub;
  std::weak_ptr<const void> fHubAlive;
  std::function<TBrowserTabSheet*()> fActiveTab;
  std::vector<std::string> fSearchTerms;
  bool fActive = false;
  uint8_t fMode = 0;
  std::vector<std::unique_ptr<TTabPage>> fPages;
  std::vector<std::unique_ptr<TTabPage>> fRetired;
  TTabPage* fCurrent = nullptr;
  std::unique_ptr<QObject> fContext;  // answers of the scans come to it
  std::unique_ptr<TMsgTarget> fWindow;
};
