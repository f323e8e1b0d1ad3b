/*
 * Keeps one tab in step with its hosted browser. CreateBrowser makes the browser and connects it;
 * its events then reach this object, which updates the title, the https flag and the command bits
 * before the base class sends them on to the view frame's listener. The documents sit in fFrames
 * with the top page at the front, an order the title handling relies on. The viewer is used up to
 * the destructor, so it must outlive the tab.
 */
#include "web/tab/OBrowserTab.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <utility>

#include "core/HookIds.h"
#include "core/UrlUtils.h"
#include "core/ohooks.h"
#include "web/tab/ViewerFramePort.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {
// A resource job handed back when its tab goes: sub-code 0x89 of the
// resource-job event.
constexpr int32_t kResourceJobTabClosed = (0x89 << 8) | hkResourceJob;
}  // namespace

TBrowserTabSheet::TBrowserTabSheet(QWidget* owner, IViewerFramePort& viewer) : QWidget(owner), fViewer(viewer) {
  setWindowTitle(QStringLiteral("(Empty)"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fLastViewed = QDateTime::currentDateTime();
  // Each start gives one AskNextBody call, which starts the timer again itself while requests
  // remain.
  fBodyTimer.setSingleShot(true);
  connect(&fBodyTimer, &QTimer::timeout, this, [this] { AskNextBody(); });
}

TBrowserTabSheet::~TBrowserTabSheet() {
  // Events are unhooked first, so that removing the frames and stopping the browser below sends no
  // host events into a tab being torn down.
  ConnectEvents(false);
  HandBackResourceJob();
  // Last to first: a frame's children go before it.
  while (!fFrames.empty()) RemoveFrame(fFrames.back()->FrameId());
  if (fBrowser) {
    fBrowser->Host().Stop();
    fBrowser.reset();
  }
}

TZTWWebBrowser& TBrowserTabSheet::CreateBrowser() {
  // The frames describe documents of the browser just freed. They go too, so that an id from the
  // new host cannot match an old frame. References from an earlier call are dead after this.
  fBrowser.reset();
  while (!fFrames.empty()) RemoveFrame(fFrames.back()->FrameId());
  fBrowser = std::make_unique<TZTWWebBrowser>(this, fViewer);
  layout()->addWidget(fBrowser->Widget());
  fBrowser->OnCloseRequest = [this](TZTWWebBrowser&) { BrowserClose(); };
  fBrowser->OnFocused = [this](TZTWWebBrowser&) { BrowserFocused(); };
  ConnectEvents(true);
  return *fBrowser;
}

void TBrowserTabSheet::ConnectEvents(bool connect) {
  if (fBrowser) fBrowser->SetEvents(connect ? this : nullptr);
}

void TBrowserTabSheet::BrowserClose() { fViewer.PostCloseTab(this); }

void TBrowserTabSheet::BrowserFocused() { fViewer.PostToMainWindow(kMsgRefreshComments); }

void TBrowserTabSheet::CommandStateChange(int command, bool enable) {
  // Any other command, such as the 0 from UpdateCommandState, gives no bit: back and forward stay,
  // while the busy bits are refreshed and the notification still goes out.
  const uint8_t bit = command == 1 ? kCmdForward : command == 2 ? kCmdBack : 0;
  if (bit) fCommandState = enable ? (fCommandState | bit) : (fCommandState & ~bit);
  if (fBrowser) {
    const bool busy = fBrowser->Host().Busy();
    fCommandState &= ~(kCmdBusy | kCmdIdle);
    fCommandState |= busy ? kCmdBusy : kCmdIdle;
  }
  fViewer.Notify(kNotifyCommandState, this, std::string());
}

void TBrowserTabSheet::HandBackResourceJob() {
  // The job is cleared before the event fires, so a handler that comes back to this tab finds none
  // and it is not handed back twice.
  const uint32_t job = std::exchange(fResourceJob, {}).Job;
  if (job) fViewer.Hub().Fire(kResourceJobTabClosed, static_cast<intptr_t>(job));
}

std::string TBrowserTabSheet::GetCaption() const {
  if (fResourceJob.Job) return fResourceJob.Title;
  return fTitle.empty() ? std::string("(Empty)") : fTitle;
}

void TBrowserTabSheet::UpdateSecure() {
  if (!fBrowser) {
    fSecure = false;
    return;
  }
  std::string url = fBrowser->Host().URL();
  std::transform(url.begin(), url.end(), url.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  fSecure = url.rfind("https:", 0) == 0;
}

TURLFrame* TBrowserTabSheet::FindFrame(int hostFrameId) const {
  for (const auto& frame : fFrames)
    if (frame->FrameId() == hostFrameId) return frame.get();
  return nullptr;
}

TURLFrame* TBrowserTabSheet::FindFrameByUrl(const std::string& url) const {
  for (const auto& frame : fFrames)
    if (frame->Entry().URL == url) return frame.get();
  return nullptr;
}

TURLFrame* TBrowserTabSheet::GetActiveFrame() const {
  // Only a FRAME of a frameset holds the focus apart from the page; the
  // focus inside an inline frame counts for the page around it.
  if (fBrowser) {
    TFrameSnapshot active;
    if (fBrowser->Host().Frame(fBrowser->Host().ActiveFrame(), active) && active.FramesetId != 0)
      if (TURLFrame* hit = FindFrame(active.Id)) return hit;
  }
  // Without a focused FRAME the first document that holds no others is taken: for a frameset page
  // with two plain frames, the first of them and not the frameset. If every document has
  // subframes, the last one serves.
  for (const auto& frame : fFrames)
    if (!frame->HasSubFrames()) return frame.get();
  return fFrames.empty() ? nullptr : fFrames.back().get();
}

std::string TBrowserTabSheet::GetSelectedText() const {
  return fBrowser ? fBrowser->Host().SelectedText() : std::string();
}

void TBrowserTabSheet::SaveDocuments(
    std::function<void(bool ok, const IBrowserHost::TSavedDocuments& documents)> done) {
  if (!fBrowser) {
    // Without a browser the callback runs before this method returns, so callers must not count on
    // a later turn.
    done(false, {});
    return;
  }
  fBrowser->Host().SaveDocuments(std::move(done));
}

IBrowserHostListener* TBrowserTabSheet::Forward() const { return fViewer.TabEvents(); }

void TBrowserTabSheet::TitleChanged(IBrowserHost& host, const std::string& title) {
  // Entry URLs are stored normalised, so the host's URL must be too before they are compared.
  const std::string url = NormaliseURL(host.URL());
  const bool hasTop = !fFrames.empty() && fFrames.front()->IsTop();
  if (hasTop) {
    TURLFrame& top = *fFrames.front();
    // An untitled page goes by its URL, as when it arrived.
    const std::string shown = title.empty() ? top.Entry().URL : title;
    if (shown != fTitle) {
      fTitle = shown;
      // While the host is already at another URL, the title belongs to the page to come. The tab
      // shows it, but the old entry keeps its own title for the history.
      if (top.Entry().URL == url) top.Entry().Title = shown;
      AnnounceCaption();
    }
  }
  // Held for MakeFrame, which uses it when the top document arrives without a title.
  if (!title.empty() && (!hasTop || fFrames.front()->Entry().URL != url)) KeepTitleAhead(url, title);
  TForwardingHostListener::TitleChanged(host, title);
}

void TBrowserTabSheet::KeepTitleAhead(const std::string& url, const std::string& title) {
  constexpr size_t kKept = 4;
  // One title per URL, the latest in front. After A, B, C, D and E the list is E, D, C, B; naming
  // B again gives B, E, D, C.
  std::erase_if(fTitlesAhead, [&](const auto& held) { return held.first == url; });
  fTitlesAhead.emplace_front(url, title);
  if (fTitlesAhead.size() > kKept) fTitlesAhead.pop_back();
}

const std::string* TBrowserTabSheet::TitleAhead(const std::string& url) const {
  // The pointer leads into the deque, so it must be used before KeepTitleAhead changes the list.
  for (const auto& [held, title] : fTitlesAhead)
    if (held == url) return &title;
  return nullptr;
}

void TBrowserTabSheet::UrlChanged(IBrowserHost& host, const std::string& url) {
  UpdateSecure();
  TForwardingHostListener::UrlChanged(host, url);
}

void TBrowserTabSheet::CommandStateChanged(IBrowserHost& host, uint8_t state) {
  // The host tells back and forward at once; one notification for both.
  fCommandState = uint8_t((fCommandState & ~(kCmdForward | kCmdBack)) | (state & (kCmdForward | kCmdBack)));
  // Refreshes the busy bits and sends the single notification, after both direction bits are in
  // place.
  UpdateCommandState();
  TForwardingHostListener::CommandStateChanged(host, state);
}

bool THistory::GetEntries(std::vector<std::string>& urls, std::vector<std::string>& titles, int& current) const {
  urls.clear();
  titles.clear();
  current = -1;
  TZTWWebBrowser* browser = fTab.Browser();
  if (!browser || !browser->Host().GetEntries(urls, titles, current)) {
    // A failed call may have filled part of the lists, so they are emptied again.
    urls.clear();
    titles.clear();
    current = -1;
    return false;
  }
  // Makes both lists equally long, so one index serves both: with three URLs and one title, the
  // two added blanks get the tab's title below.
  titles.resize(urls.size());
  for (size_t i = 0; i < urls.size(); ++i) {
    if (urls[i].empty()) urls[i] = fTab.URL();
    if (titles[i].empty()) titles[i] = fTab.Title();
  }
  return !urls.empty();
}

bool THistory::TravelTo(int offset) {
  TZTWWebBrowser* browser = fTab.Browser();
  return browser && browser->Host().TravelTo(offset);
}
