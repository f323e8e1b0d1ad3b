/*
 * Keeps a set of frame records per browser tab and makes the keyword highlighting follow the
 * current tab. A rescan takes the old marks off, drops the records, builds new ones frame by frame
 * and puts the marks on; hub events about tabs, frames and ratings add, refresh or remove records
 * in between. These steps are asynchronous, so a page counts its running work, notes what is asked
 * for meanwhile and resumes it when the work ends. Callbacks hold a weak pointer to the page's
 * Alive and stop once it has expired; pages removed while busy wait in fRetired.
 */
#include "analysis/KeywordTabs.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <map>

#include "analysis/FindStats.h"
#include "analysis/FrameHighlight.h"
#include "analysis/PageHighlight.h"
#include "core/BrowserVersion.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "web/host/BrowserHost.h"
#include "web/host/FrameProtocol.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/PageAnalysisPort.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// The tab list's sub-codes; the status line's of hub 169.
constexpr int kKeywordTabAdded = 0x00, kKeywordTabRemoved = 0x02;
constexpr int kKeywordStatusText = 0x82;

// The low 8 bits of a code are the hub id and the rest is the sub-code: 0x82A9 gives 0x82 for hub
// 169. The mask drops the sign bits that shifting a negative code brings in.
int KeywordSubCode(int32_t code) { return (code >> 8) & 0xFFFFFF; }

// The frame id 170 and 195 carry: 4 bytes, little-endian.
bool KeywordFrameIdOf(const std::string& text, int& frameId) {
  // Bytes 02 01 00 00 give 0x0102, that is 258. A text of another length is refused and leaves
  // frameId untouched; the cast to unsigned char keeps bytes from 0x80 up from turning negative.
  if (text.size() != 4) return false;
  uint32_t id = 0;
  for (int i = 3; i >= 0; --i) id = (id << 8) | static_cast<unsigned char>(text[static_cast<size_t>(i)]);
  frameId = static_cast<int>(id);
  return true;
}

// A FRAME of a FRAMESET or the top page; an inline frame lies in a page
// with a BODY, whose own highlighting covers it.
bool KeywordFrameInBodyPage(const TFrameSnapshot& frame) { return frame.ParentId != 0 && frame.FramesetId == 0; }

}  // namespace

// The state of one tab. Its address stays the same when its owner moves from fPages to fRetired,
// so callbacks may keep a raw pointer as long as they test Alive first. The TKeywordTabs
// destructor destroys the pages, so an unexpired Alive also vouches for a captured this.
struct TKeywordTabs::TTabPage {
  QPointer<TBrowserTabSheet> Tab;
  std::unique_ptr<TPageFrames> Frames;
  std::string URL;
  // The frames' own statistics the records point at, kept alive until the
  // records let go (a new rating replaces them in the frame).
  std::map<int, std::shared_ptr<const TKeywordStats>> Kept;
  int Holds = 0;  // work that keeps the tab marked and its events unwired
  int Work = 0;   // rescans running
  bool RescanPending = false;
  bool OffPending = false;  // left while busy: its highlighting goes once the work is over
  std::shared_ptr<int> Alive = std::make_shared<int>(0);

  IBrowserHost* Host() const { return Tab && Tab->Browser() ? &Tab->Browser()->Host() : nullptr; }
  bool Busy() const { return Frames->Busy || Work > 0; }
  // Holds nest: the first one marks the tab and unwires its events, and the matching last Release
  // undoes that. A rescan's hold spans those of its two highlight passes, so the tab stays marked
  // between them.
  void Hold() {
    if (Holds++ > 0 || !Tab) return;
    Tab->SetKeywordWork(true);
    Tab->ConnectEvents(false);
  }
  void Release() {
    if (Holds == 0 || --Holds > 0 || !Tab) return;
    Tab->SetKeywordWork(false);
    Tab->ConnectEvents(true);
  }
  ~TTabPage() {
    // However many holds are left, the count is brought to one so that a single Release gives the
    // tab its events back.
    if (Holds > 0) {
      Holds = 1;
      Release();
    }
  }
};

TKeywordTabs::TKeywordTabs(THooks& hub, std::function<TBrowserTabSheet*()> activeTab)
    : ControlVersion(BrowserControlVersion()),
      fHub(hub),
      fHubAlive(hub.Lifetime()),
      fActiveTab(std::move(activeTab)) {
  // Serves as the timers' context: a pending pass timeout is cancelled when this object goes.
  fContext = std::make_unique<QObject>();
  fWindow = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t, intptr_t) {
        if (msg == kMsgFreeRetiredPages) FreeRetired();
      },
      "TKeywordTabs");
  fHub.AddHook(hkTabList, this, &TKeywordTabs::TabListEvent);
  fHub.AddHook(hkProjectChanged, this, &TKeywordTabs::ProjectChanged);
  fHub.AddHook(kNotifyAnalysisStarts, this, &TKeywordTabs::StatsCleared);
  fHub.AddHook2(hkPageFrame, this, &TKeywordTabs::PageFrameEvent);
}

TKeywordTabs::~TKeywordTabs() {
  fRetired.clear();
  if (!fHubAlive.expired()) {
    fHub.RemoveHook(this, &TKeywordTabs::TabListEvent);
    fHub.RemoveHook(this, &TKeywordTabs::ProjectChanged);
    fHub.RemoveHook(this, &TKeywordTabs::StatsCleared);
    fHub.RemoveHook2(this, &TKeywordTabs::PageFrameEvent);
  }
  // Reset before the pages are destroyed, since it points at one of them.
  fCurrent = nullptr;
  SetActive(false);
  fPages.clear();
}

void TKeywordTabs::SetActive(bool active) {
  if (active == fActive) return;
  fActive = active;
  if (fHubAlive.expired()) return;
  if (active) {
    fHub.AddHook(hkActiveTab, this, &TKeywordTabs::ActiveTabEvent);
    fHub.AddHook(kNotifyKeywordSummary, this, &TKeywordTabs::StatsReady);
  } else {
    fHub.RemoveHook(this, &TKeywordTabs::ActiveTabEvent);
    fHub.RemoveHook(this, &TKeywordTabs::StatsReady);
  }
}

void TKeywordTabs::SetMode(uint8_t mode) {
  fMode = mode;
  if (fCurrent) fCurrent->Frames->SetMode(mode);
}

uint8_t TKeywordTabs::GetMode() const { return fCurrent ? fCurrent->Frames->Mode() : 0; }

TPageFrames* TKeywordTabs::Current() const { return fCurrent ? fCurrent->Frames.get() : nullptr; }

TBrowserTabSheet* TKeywordTabs::CurrentTab() const { return fCurrent ? fCurrent->Tab.data() : nullptr; }

// A queued rescan counts as work too, so the answer stays true between the end of one pass and the
// start of the next.
bool TKeywordTabs::Working() const { return fCurrent && (fCurrent->Busy() || fCurrent->RescanPending); }

TKeywordTabs::TTabPage* TKeywordTabs::PageOf(const void* tab) const {
  if (!tab) return nullptr;
  // Tabs are compared as QWidget addresses and the given pointer is not dereferenced. A page whose
  // tab has been destroyed matches nothing.
  for (const auto& page : fPages)
    if (page->Tab && static_cast<const void*>(static_cast<QWidget*>(page->Tab.data())) == tab) return page.get();
  return nullptr;
}

TKeywordTabs::TTabPage& TKeywordTabs::PageFor(TBrowserTabSheet& tab) {
  if (TTabPage* known = PageOf(static_cast<QWidget*>(&tab))) return *known;
  auto page = std::make_unique<TTabPage>();
  page->Tab = &tab;
  TTabPage* raw = page.get();
  page->Frames = std::make_unique<TPageFrames>([raw](int frameId, int hit) {
    if (IBrowserHost* host = raw->Host())
      host->CallFrame(frameId, "markhit", std::to_string(hit), [](bool, const std::string&) {});
  });
  page->Frames->OnEndReached = [this] { return OnEndReached ? OnEndReached() : false; };
  page->Frames->SetMode(OnGetMode ? OnGetMode() : 0);
  page->URL = tab.URL();
  fPages.push_back(std::move(page));
  return *raw;
}

void TKeywordTabs::SelectActiveTab() {
  TBrowserTabSheet* tab = fActiveTab ? fActiveTab() : nullptr;
  SetCurrent(tab ? &PageFor(*tab) : nullptr);
}

void TKeywordTabs::SetCurrent(TTabPage* page) {
  if (TTabPage* old = fCurrent; old && old != page) {
    // A page left while busy cannot be switched off yet: its rescan would put marks back, or the
    // running pass would turn the request away. OffPending leaves the job to ResumePending.
    old->RescanPending = false;
    if (old->Busy()) old->OffPending = true;
    else if (old->Frames->Highlighted) LeavePage(*old);
  }
  fCurrent = page;
  if (page && !Rescan()) Changed();
}

void TKeywordTabs::Changed() {
  if (fCurrent && OnChange) OnChange(kKeywordPageChanged);
}

bool TKeywordTabs::Rescan() {
  TTabPage* page = fCurrent;
  if (!page || !page->Tab || !page->Host()) return false;
  // Starting now would clear records that the running pass still works on, so the request is noted
  // for ResumePending. Several requests during one pass lead to a single rescan.
  if (page->Tab->KeywordWork() || page->Busy()) {
    page->RescanPending = true;
    return true;
  }
  page->RescanPending = false;
  // Counting the work before the first step keeps Busy true across the asynchronous steps, also in
  // the gaps where no highlight pass is running.
  ++page->Work;
  page->Hold();
  std::weak_ptr<int> alive = page->Alive;
  auto finish = [this, page, alive] {
    if (alive.expired()) return;
    --page->Work;
    page->Release();
    if (page == fCurrent) Changed();
    else PostMsg(fWindow->Handle(), kMsgFreeRetiredPages);
  };
  Highlight(*page, false, [this, page, alive, finish] {
    if (alive.expired()) return;
    // Records go first, then Kept: the records hold plain pointers to statistics that Kept keeps
    // alive.
    page->Frames->Clear();
    page->Kept.clear();
    BuildFrames(*page, [this, page, alive, finish] {
      if (alive.expired()) return;
      Highlight(*page, true, finish);
    });
  });
  return true;
}

void TKeywordTabs::ResumePending(TTabPage& page) {
  if (page.Busy()) return;
  // A page that is no longer current gets its marks removed; the current one gets the rescan it
  // asked for. While its tab is still marked for keyword work, that rescan does not start and
  // RescanPending stays set.
  if (&page != fCurrent && page.OffPending) {
    page.OffPending = false;
    if (page.Frames->Highlighted) LeavePage(page);
  } else if (&page == fCurrent && page.RescanPending && page.Tab && !page.Tab->KeywordWork()) {
    Rescan();
  }
}

// A page that stops being current: its highlighting off, its records freed.
void TKeywordTabs::LeavePage(TTabPage& page) {
  TTabPage* left = &page;
  std::weak_ptr<int> alive = page.Alive;
  // The records are freed in the callback because the pass works on them. If the user comes back
  // meanwhile, SetCurrent queues a rescan, which ResumePending starts after this clearing.
  Highlight(page, false, [left, alive] {
    if (!alive.expired()) left->Frames->Clear(), left->Kept.clear();
  });
}

TFindStatusSink TKeywordTabs::StatusSink() const {
  // The sink may outlive this object, so it captures the hub with its lifetime token and not this.
  // The code it fires is (0x82 << 8) | 169, or 0x82A9.
  THooks* hub = &fHub;
  std::weak_ptr<const void> hubAlive = fHubAlive;
  const intptr_t sender = reinterpret_cast<intptr_t>(StatusSender);
  return [hub, hubAlive, sender](const std::string& text) {
    if (!hubAlive.expired()) hub->Fire((kKeywordStatusText << 8) | hkKeywordStatus, sender, text);
  };
}

void TKeywordTabs::SetHighlight(bool on) {
  if (fCurrent) Highlight(*fCurrent, on, nullptr);
}

void TKeywordTabs::Highlight(TTabPage& page, bool on, std::function<void()> done) {
  IBrowserHost* host = page.Host();
  // done runs even when no pass can start, so a chain such as Rescan's goes on to its end and
  // gives back its hold.
  if (!host || page.Frames->Busy) {
    if (done) done();
    return;
  }
  page.Hold();
  TTabPage* held = &page;
  std::weak_ptr<int> alive = page.Alive;
  HighlightPage(
      *host, *page.Frames, on, ControlVersion, StatusSink(),
      [this, held, alive, done] {
        if (alive.expired()) return;
        // The hold goes first, so that done and ResumePending find the tab free unless an outer
        // rescan still holds it. done may lead to the page's destruction, hence the second Alive
        // test.
        held->Release();
        if (done) done();
        if (alive.expired()) return;
        ResumePending(*held);
        // A retired page is not destroyed here, inside the callback of its own pass; the posted
        // message does it later.
        if (std::any_of(fRetired.begin(), fRetired.end(), [held](const auto& page) { return page.get() == held; }))
          PostMsg(fWindow->Handle(), kMsgFreeRetiredPages);
      },
      PassTimeoutMs);
}

// Where a frame's record goes: after the records of the frames that come
// before it in the page, whatever order the frames finished loading in.
static size_t KeywordRecordPosition(IBrowserHost& host, TPageFrames& frames, int frameId) {
  // Ranks the frames by their place in the host's list, then counts the records with a lower rank.
  // With frames 5, 8, 9 and records for 5 and 9, frame 8 gets position 1. A frame the host does
  // not list gets the largest size_t.
  std::map<int, size_t> order;
  for (const TFrameSnapshot& frame : host.Frames()) order.emplace(frame.Id, order.size());
  const auto mine = order.find(frameId);
  if (mine == order.end()) return static_cast<size_t>(-1);
  size_t position = 0;
  for (int i = 0; i < frames.FrameCount(); ++i) {
    const auto other = order.find(frames.GetFrame(i)->FrameId());
    if (other != order.end() && other->second < mine->second) ++position;
  }
  return position;
}

// Makes one frame's record according to the page's mode: at once from the frame's shared
// statistics for project keywords, otherwise through the frame's script. Without a host or frame
// done still runs, so that BuildFrames can count the frame as answered.
void TKeywordTabs::AddFrameRecord(TTabPage& page, int frameId, std::function<void()> done) {
  IBrowserHost* host = page.Host();
  TURLFrame* frame = page.Tab ? page.Tab->FindFrame(frameId) : nullptr;
  if (!host || !frame) {
    if (done) done();
    return;
  }
  if (page.Frames->Mode() == kFindProjectKeywords) {
    std::shared_ptr<const TKeywordStats> stats = frame->SharedStatistics();
    page.Frames->AddFrame(frameId, nullptr, stats.get(), KeywordRecordPosition(*host, *page.Frames, frameId));
    page.Kept[frameId] = std::move(stats);
    if (done) done();
    return;
  }
  // The user's words: found and marked by the frame's own script in slices,
  // the hits coming in document order; the record is made with the first
  // found text and grows with every piece.
  const TFindTerms terms{fSearchTerms, MatchCase, WholeWords};
  std::weak_ptr<int> alive = page.Alive;
  TTabPage* target = &page;
  MarkWordsInFrame(
      *host, frameId, terms, StatusSink(),
      [target, alive, frameId, terms](const std::vector<std::string>& found, const std::vector<std::string>& names) {
        if (alive.expired()) return;
        TFrameKeywords* record = target->Frames->FindFrame(frameId);
        IBrowserHost* host = target->Host();
        // A frame in which nothing is found gets no record. One made here owns its statistics and
        // starts out highlighted, as the script marks while it searches.
        if (!record && !found.empty() && host) {
          record = &target->Frames->AddFrame(frameId, NewFindStats(terms), nullptr,
                                             KeywordRecordPosition(*host, *target->Frames, frameId));
          record->MarkedByPage = true;
          record->Highlighted = true;
        }
        if (!record || !record->MarkedByPage || !record->OwnStats()) return;
        AddFoundPiece(*record->OwnStats(), found, names);
        record->AddHits(names);
      },
      [target, alive, frameId, done](bool, const std::vector<std::string>& marks) {
        if (alive.expired()) return;
        // The marks the frame made: its hits, unless the page changed some
        // text while it searched.
        if (TFrameKeywords* record = target->Frames->FindFrame(frameId); record && record->MarkedByPage)
          record->SetHits(marks);
        if (done) done();
      });
}

void TKeywordTabs::BuildFrames(TTabPage& page, std::function<void()> done) {
  // Without a host, as for a retired page, no ids are gathered and done runs at once, so a rescan
  // under way still comes to its end.
  IBrowserHost* host = page.Host();
  std::vector<int> ids;
  if (host)
    for (const TFrameSnapshot& frame : host->Frames())
      if (!KeywordFrameInBodyPage(frame) && page.Tab->FindFrame(frame.Id)) ids.push_back(frame.Id);
  if (ids.empty()) {
    if (done) done();
    return;
  }
  // Done once every frame answered, or when the pass's time is up (a frame
  // whose document went never answers).
  struct TBuild {
    int Left = 0;
    bool Ended = false;
    std::function<void()> Done;
    void One() {
      if (Ended || --Left > 0) return;
      End();
    }
    void End() {
      if (Ended) return;
      Ended = true;
      if (Done) Done();
    }
  };
  auto build = std::make_shared<TBuild>();
  // Set before the loop because AddFrameRecord can answer at once. With three frames the count
  // goes 3, 2, 1, 0 and End runs at zero; Ended keeps a late answer or the timer from running Done
  // again.
  build->Left = static_cast<int>(ids.size());
  build->Done = std::move(done);
  for (int id : ids) AddFrameRecord(page, id, [build] { build->One(); });
  if (!build->Ended) QTimer::singleShot(PassTimeoutMs, fContext.get(), [build] { build->End(); });
}

void TKeywordTabs::RemovePage(TTabPage* page) {
  if (page == fCurrent) fCurrent = nullptr;
  auto at = std::find_if(fPages.begin(), fPages.end(), [page](const auto& held) { return held.get() == page; });
  if (at == fPages.end()) return;
  std::unique_ptr<TTabPage> removed = std::move(*at);
  fPages.erase(at);
  if (!removed->Busy()) return;
  // Its pass still runs: cleared and detached now, freed once it is over.
  removed->Frames->Clear();
  removed->Kept.clear();
  // Cuts nested holds down to one, so this Release frees the tab now. The Releases that the
  // running pass still makes then find Holds at zero and do nothing.
  removed->Holds = removed->Holds > 0 ? 1 : 0;
  removed->Release();
  removed->Tab = nullptr;
  fRetired.push_back(std::move(removed));
  PostMsg(fWindow->Handle(), kMsgFreeRetiredPages);
}

void TKeywordTabs::FreeRetired() {
  fRetired.erase(std::remove_if(fRetired.begin(), fRetired.end(), [](const auto& page) { return !page->Busy(); }),
                 fRetired.end());
}

void TKeywordTabs::TabListEvent(int32_t code, intptr_t data, const std::string&) {
  const int sub = KeywordSubCode(code);
  if (sub == kKeywordTabRemoved) {
    if (TTabPage* page = PageOf(reinterpret_cast<const void*>(data))) RemovePage(page);
  } else if (sub == kKeywordTabAdded && fActive && data) {
    if (auto* tab = dynamic_cast<TBrowserTabSheet*>(reinterpret_cast<QWidget*>(data))) PageFor(*tab);
  }
}

void TKeywordTabs::ProjectChanged(int32_t, intptr_t, const std::string&) {
  // Pages go at once, even busy ones, without passing through fRetired: their callbacks find Alive
  // expired and stop. fCurrent points at one of them, so it is reset first.
  fCurrent = nullptr;
  fPages.clear();
}

void TKeywordTabs::ActiveTabEvent(int32_t code, intptr_t data, const std::string&) {
  if (KeywordSubCode(code) != 0) return;
  // The old page is left in either case, so an event for a tab other than the active one ends with
  // no current page.
  SetCurrent(nullptr);
  TBrowserTabSheet* active = fActiveTab ? fActiveTab() : nullptr;
  if (active && data && reinterpret_cast<const void*>(data) == static_cast<QWidget*>(active))
    SetCurrent(&PageFor(*active));
}

void TKeywordTabs::StatsCleared(int32_t, intptr_t data, const std::string& text) {
  TTabPage* page = PageOf(reinterpret_cast<const void*>(data));
  int frameId = 0;
  if (!page || !KeywordFrameIdOf(text, frameId) || page->Frames->Mode() != kFindProjectKeywords || !page->Tab ||
      page->Tab->KeywordWork())
    return;
  TFrameKeywords* record = page->Frames->FindFrame(frameId);
  if (!record) return;
  IBrowserHost* host = page->Host();
  // The earlier body comes out of the statistics, so it is put back before the record lets go of
  // them. The emptied record stays in place, as StatsReady refills only a record that exists.
  if (record->Highlighted && record->GetStats() && host)
    HighlightFrame(*host, frameId, *record->GetStats(), false, ControlVersion, nullptr, nullptr);
  record->Highlighted = false;
  record->ReleaseHits();
  record->SetStats(nullptr, nullptr);
  page->Kept.erase(frameId);
}

void TKeywordTabs::StatsReady(int32_t, intptr_t data, const std::string& text) {
  TTabPage* page = PageOf(reinterpret_cast<const void*>(data));
  int frameId = 0;
  TBrowserTabSheet* active = fActiveTab ? fActiveTab() : nullptr;
  if (!fActive || !page || !KeywordFrameIdOf(text, frameId) || !page->Tab || page->Tab.data() != active ||
      page->Tab->KeywordWork() || page->Busy())
    return;
  TFrameKeywords* record = page->Frames->FindFrame(frameId);
  TURLFrame* frame = page->Tab->FindFrame(frameId);
  IBrowserHost* host = page->Host();
  TFrameSnapshot snapshot;
  if (!record || !frame || !host || !host->Frame(frameId, snapshot) || KeywordFrameInBodyPage(snapshot)) return;
  if (page->Frames->Mode() == kFindProjectKeywords) {
    std::shared_ptr<const TKeywordStats> stats = frame->SharedStatistics();
    // The record gets its new pointer before Kept drops the old statistics, so it is not left
    // pointing at freed ones.
    record->SetStats(nullptr, stats.get());
    page->Kept[frameId] = std::move(stats);
  } else if (record->MarkedByPage) {
    return;  // the marks of the user's words stand on their own
  } else if (record->Highlighted && record->GetStats()) {
    HighlightFrame(*host, frameId, *record->GetStats(), false, ControlVersion, nullptr, nullptr);
  }
  record->Highlighted = false;
  record->ReleaseHits();
  TTabPage* held = page;
  std::weak_ptr<int> alive = page->Alive;
  Highlight(*page, true, [this, held, alive] {
    if (!alive.expired() && held == fCurrent) Changed();
  });
}

void TKeywordTabs::PageFrameEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  TTabPage* page = PageOf(sender);
  if (!page || !page->Tab) return;
  // The frame, known by its pointer only among the tab's own frames.
  int frameId = 0;
  // data is compared with the tab's frames and not dereferenced; an address that matches none
  // leaves frameId at 0 and the event is ignored.
  for (const auto& frame : page->Tab->Frames())
    if (reinterpret_cast<intptr_t>(frame.get()) == data) frameId = frame->FrameId();
  if (frameId == 0) return;
  IBrowserHost* host = page->Host();
  TFrameSnapshot snapshot;
  const bool known = host && host->Frame(frameId, snapshot);
  switch (KeywordSubCode(code)) {
    case kPageFrameLeaving:
      page->Frames->RemoveFrame(frameId);
      page->Kept.erase(frameId);
      break;
    case kPageFrameRegistered:
      if (!known || KeywordFrameInBodyPage(snapshot) || page->Frames->FindFrame(frameId)) break;
      {
        std::shared_ptr<const TKeywordStats> stats = page->Tab->FindFrame(frameId)->SharedStatistics();
        page->Frames->AddFrame(frameId, nullptr, stats.get(), KeywordRecordPosition(*host, *page->Frames, frameId));
        page->Kept[frameId] = std::move(stats);
      }
      // The new frame joins a page that already shows its marks, so the pass is run again to take
      // it in.
      if (page->Frames->Highlighted) Highlight(*page, true, nullptr);
      break;
    case kPageFrameDownloaded: {
      if (!fActive || page->Tab->KeywordWork()) break;
      page->URL = page->Tab->URL();
      if (page != fCurrent || !known || KeywordFrameInBodyPage(snapshot)) break;
      // A downloaded frame holds a new document, so its old record and hits no longer fit and are
      // made afresh.
      page->Frames->RemoveFrame(frameId);
      page->Kept.erase(frameId);
      TTabPage* held = page;
      std::weak_ptr<int> alive = page->Alive;
      AddFrameRecord(*page, frameId, [held, alive, frameId] {
        if (alive.expired()) return;
        IBrowserHost* host = held->Host();
        const TFrameKeywords* made = held->Frames->FindFrame(frameId);
        if (!host || !made || made->MarkedByPage) return;  // a search of its own marked it already
        // Marks may already stand in the loaded document: their names are read back and the record
        // takes them over. With no names the record stays as it was made.
        host->CallFrame(frameId, "hits", "", [held, alive, frameId](bool ok, const std::string& answer) {
          std::vector<std::string> names;
          if (alive.expired() || !ok || !ParseHitNames(answer, names) || names.empty()) return;
          if (TFrameKeywords* record = held->Frames->FindFrame(frameId)) {
            record->SetHits(std::move(names));
            record->Highlighted = true;
          }
        });
      });
      break;
    }
    default:
      break;
  }
}

void TKeywordTabs::SelectKeywords(const std::vector<std::string>& texts) {
  if (fCurrent) fCurrent->Frames->SelectKeywords(texts);
}

std::vector<std::string> TKeywordTabs::GetSelectedTexts() const {
  return fCurrent ? fCurrent->Frames->SelectedTexts() : std::vector<std::string>{};
}

bool TKeywordTabs::FirstHit() {
  TPageFrames* page = Current();
  // The page is looked up for each walk, as the current tab may have changed since the last one.
  // Without a current page the answer is false.
  return page && GuardedWalk([page] { return page->FirstHit(); });
}

bool TKeywordTabs::NextHit() {
  TPageFrames* page = Current();
  return page && GuardedWalk([page] { return page->NextHit(); });
}

bool TKeywordTabs::PrevHit() {
  TPageFrames* page = Current();
  return page && GuardedWalk([page] { return page->PrevHit(); });
}

// Without a current page the count is 0, and the text lists are empty in the same way.
int TKeywordTabs::TotalFound() const { return fCurrent ? fCurrent->Frames->TotalFound() : 0; }

std::vector<std::string> TKeywordTabs::GetFoundTexts() const {
  return fCurrent ? fCurrent->Frames->GetFoundTexts() : std::vector<std::string>{};
}
