/*
 * Saves the frame's tabs and reopens them one by one. KeptTabs picks and classifies the tabs for
 * both the resume record and the snapshot. Both ways back fill the fPending queue and call
 * LoadNextUrl, which opens one page and starts the timer; each tick calls it again until the queue
 * is empty or the tab limit is reached. A non-null fPending means that loading is under way, so it
 * is freed at the end and not just emptied.
 */
#include "browser/viewer/OpenTabs.h"

#include <QTimer>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/NetworkNames.h"
#include "core/ProgramPages.h"
#include "core/TextCase.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/UrlSnapshots.h"

namespace {

const std::string kUncFilePrefix = "file://\\\\";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Lower case for the URL comparison of UNC file pages (ASCII: host names).
std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The busy mark on the hub around opening a page, lifted on every way out.
class TBusyMark {
 public:
  TBusyMark(THooks& hub, void* sender) : fHub(hub), fSender(sender) { fHub.FireFrom(fSender, hkModalState, 1); }
  ~TBusyMark() { fHub.FireFrom(fSender, hkModalState, -1); }
  // A copy would send a second -1 for a single +1.
  TBusyMark(const TBusyMark&) = delete;
  TBusyMark& operator=(const TBusyMark&) = delete;

 private:
  THooks& fHub;
  void* fSender;
};

}  // namespace

TOpenTabs::TOpenTabs(IOpenTabsPort& port, THooks& hub, void* sender)
    : fPort(port), fHub(hub), fSender(sender), fComputerName(GetComputerNameStr()) {
  fTimer = std::make_unique<QTimer>();
  fTimer->setSingleShot(true);
  QObject::connect(fTimer.get(), &QTimer::timeout, [this] { TimerTick(); });
  fStartTimer = [this](int ms) { fTimer->start(ms); };
  fStopTimer = [this] { fTimer->stop(); };
}

// Defined here, where QTimer is a complete type, as the unique_ptr needs to delete it.
TOpenTabs::~TOpenTabs() = default;

void TOpenTabs::SetPacing(std::function<void(int)> start, std::function<void()> stop) {
  // The built-in timer is stopped directly, since the new stop function knows nothing of it.
  fTimer->stop();
  fStartTimer = std::move(start);
  fStopTimer = std::move(stop);
}

std::vector<TOpenTabEntry> TOpenTabs::KeptTabs() const {
  const std::string startPage = fPort.LocalStartPageUrl();
  const std::string webHome = fPort.WebHomeUrl();
  std::vector<TOpenTabEntry> kept;
  for (const TOpenTabFacts& tab : fPort.Tabs()) {
    // The program's own pages are no research to come back to.
    if (tab.FirstPage || tab.ResourceView || tab.DocumentTab || IsProgramPage(tab.URL)) continue;
    TOpenTabEntry entry{otPage, tab.URL};
    // The first match decides: an address that is both start page and web home is kept as the
    // start page. The checks for empty addresses keep a tab without a URL from matching a home
    // page that is not set.
    if (tab.SnippetTab) {
      entry.Kind = otSnippets;
    } else if (!startPage.empty() && SameText(tab.URL, startPage)) {
      entry.Kind = otStartPage;
    } else if (!webHome.empty() && SameText(tab.URL, webHome)) {
      entry.Kind = otWebHome;
    }
    kept.push_back(std::move(entry));
  }
  return kept;
}

std::string TOpenTabs::SaveAutoResumeUrls() const {
  if (TraceOn) DS("Saving autoresume urls");
  std::string record;
  if (!WriteOpenTabs(KeptTabs(), record)) DoError(LastErr().Code, erfLogOnly, LastErr().Text);
  return record;
}

// A restore begun during another one replaces it: the old entries go, and the timer is stopped so
// that its tick cannot run into the new queue.
void TOpenTabs::StartPending() {
  if (!fPending) fPending = std::make_unique<std::deque<TOpenTabEntry>>();
  fPending->clear();
  fStopTimer();
}

void TOpenTabs::RestoreAutoResumeUrls(const std::string& record) {
  StartPending();
  std::vector<TOpenTabEntry> entries;
  // No text: the user has no resume point in this project yet.
  if (!record.empty() && !ReadOpenTabs(record, entries))
    DoError(LastErr().Code, erfLogOnly, "Resume urls: " + LastErr().Text);
  // An empty list needs no special case: LoadNextUrl finds nothing to open and frees the queue.
  fPending->assign(entries.begin(), entries.end());
  if (TraceOn) DSA("Restoring %d urls", static_cast<int>(fPending->size()));
  LoadNextUrl();
}

void TOpenTabs::SaveSnapshot(TUrlSnapshot& snapshot) const {
  snapshot.Clear();
  for (const TOpenTabEntry& tab : KeptTabs()) {
    TURLSnapshotRec* entry = snapshot.AddEntry();
    entry->Kind = tab.Kind;
    entry->Url = tab.URL;
  }
  if (TraceOn) DSA("Saving snapshot with %d urls", snapshot.Count());
}

void TOpenTabs::LoadSnapshot(const TUrlSnapshot& snapshot) {
  StartPending();
  for (const TURLSnapshotRec& entry : snapshot.Entries) fPending->push_back({entry.Kind, entry.Url});
  if (TraceOn) DSA("Loading snapshot with %d urls", snapshot.Count());
  LoadNextUrl();
}

void TOpenTabs::FreePending() {
  if (TraceOn) DS("All URLs loaded");
  fPending.reset();
}

// For a computer named "PC1" a UNC page under \\pc1\docs is opened and one under \\pc10\docs
// skipped, because the backslash after the name is compared too.
bool TOpenTabs::Skipped(const TOpenTabEntry& entry) const {
  if (entry.URL.empty() || StartsWith(entry.URL, "res:")) return true;
  // A file shared by another computer would make the engine wait on the network.
  if (StartsWith(entry.URL, kUncFilePrefix))
    return !StartsWith(AsciiLower(entry.URL), kUncFilePrefix + AsciiLower(fComputerName) + "\\");
  return false;
}

// Only the default case uses the saved address; the home kinds open whatever the port's home calls
// lead to now.
TBrowserTabSheet* TOpenTabs::Open(const TOpenTabEntry& entry) {
  switch (entry.Kind) {
    case otEngineHome:
      return fPort.GoIEHome(kOpenInBackground);
    case otStartPage:
    case otWebHome:
      return fPort.GoHome(kOpenInBackground);
    case otSnippets:
      // The pages of the open project, wherever the saved address pointed.
      return fPort.OpenSnippetTab();
    default:
      return fPort.GoUrl(entry.URL, kOpenInBackground);
  }
}

void TOpenTabs::LoadNextUrl() {
  if (!fPending) return;
  TBusyMark busy(fHub, fSender);
  // Checked again before each page, as tabs may have been opened during the wait; at the limit the
  // remaining entries are dropped.
  if (fPort.BrowserTabCount() >= kMaxBrowserTabs) return FreePending();
  while (!fPending->empty()) {
    // Copied, because pop_front destroys the element before the entry is used.
    const TOpenTabEntry entry = fPending->front();
    fPending->pop_front();
    if (TraceOn) DSA("Loading url %s %d", entry.URL, static_cast<int>(entry.Kind));
    // Skipped entries cost no wait. Of three entries with the second unacceptable, the first
    // opens, and the tick 300 ms later passes over the second and opens the third.
    if (Skipped(entry)) continue;
    if (TBrowserTabSheet* tab = Open(entry)) fPort.RepaintTab(tab);
    // The engine may have ended the frame meanwhile.
    if (!fPending) return;
    // After the last page loading ends at once, without one more tick.
    if (fPending->empty()) break;
    fStartTimer(kReopenPacingMs);
    return;
  }
  FreePending();
}

void TOpenTabs::TimerTick() {
  // fTimer fires once per start, but a timer set through SetPacing need not.
  fStopTimer();
  LoadNextUrl();
}

void TOpenTabs::Done() {
  // A LoadNextUrl still inside Open finds fPending null when it returns, and stops.
  fStopTimer();
  fPending.reset();
}
