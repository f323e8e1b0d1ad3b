/*
 * Keeps a tab's picture of its browser: the frames on show, the title, the URL, and the security
 * and command states. Host events arrive through the listener methods, which update that picture
 * first and then forward the event to the viewer's listener, so the viewer finds the tab up to
 * date. Frames live in one list with the top page in front, an order that the caption and title
 * code depends on. CreateBrowser() must run before there is anything to show; without a browser
 * the queries fall back to empty or default answers. THistory reads and moves through the same
 * browser.
 */
#include "browser/OBrowserTab.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "browser/ViewerFramePort.h"
#include "browser/ZTWWebBrowser.h"
#include "core/HookIds.h"
#include "core/UrlUtils.h"
#include "core/ohooks.h"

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
}

TBrowserTabSheet::~TBrowserTabSheet() {
  // Events are cut first, so that stopping and freeing the browser below cannot call into a tab
  // that is half destroyed.
  ConnectEvents(false);
  if (fResourceJob.Job) {
    // The job's address travels as the event's data, which hands the job back before the tab
    // forgets it.
    fViewer.Hub().Fire(kResourceJobTabClosed, reinterpret_cast<intptr_t>(fResourceJob.Job));
    fResourceJob = {};
  }
  while (!fFrames.empty()) fFrames.pop_back();
  if (fBrowser) {
    fBrowser->Host().Stop();
    fBrowser.reset();
  }
}

TZTWWebBrowser& TBrowserTabSheet::CreateBrowser() {
  // The old frames go with the old browser, because their ids were given by its host and would
  // mean nothing to the new one.
  fBrowser.reset();
  fFrames.clear();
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
  // Command 1 is forward and 2 is back; another number changes neither bit but still refreshes the
  // busy state and notifies the viewer.
  const uint8_t bit = command == 1 ? kCmdForward : command == 2 ? kCmdBack : 0;
  if (bit) fCommandState = enable ? (fCommandState | bit) : (fCommandState & ~bit);
  if (fBrowser) {
    const bool busy = fBrowser->Host().Busy();
    // Both bits are cleared first, so that exactly one of busy and idle is set.
    fCommandState &= ~(kCmdBusy | kCmdIdle);
    fCommandState |= busy ? kCmdBusy : kCmdIdle;
  }
  fViewer.Notify(kNotifyCommandState, this, std::string());
}

// A resource job's title goes before the page's own title while the tab holds such a job.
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
  // Searching backwards from position 0 tests the start alone, so "https:" later in the address,
  // such as in a query, does not count.
  fSecure = url.rfind("https:", 0) == 0;
}

TURLFrame* TBrowserTabSheet::FindFrame(int hostFrameId) const {
  for (const auto& frame : fFrames)
    if (frame->FrameId() == hostFrameId) return frame.get();
  return nullptr;
}

// The comparison is exact and entries hold normalised URLs, so the caller has to pass the URL in
// that form.
TURLFrame* TBrowserTabSheet::FindFrameByUrl(const std::string& url) const {
  for (const auto& frame : fFrames)
    if (frame->Entry().URL == url) return frame.get();
  return nullptr;
}

// Tries the host's focused frame first, then the first frame in the list without subframes, and
// finally the last frame; null means the tab has no frames.
TURLFrame* TBrowserTabSheet::GetActiveFrame() const {
  // Only a FRAME of a frameset holds the focus apart from the page; the
  // focus inside an inline frame counts for the page around it.
  if (fBrowser) {
    TFrameSnapshot active;
    if (fBrowser->Host().Frame(fBrowser->Host().ActiveFrame(), active) && active.FramesetId != 0)
      if (TURLFrame* hit = FindFrame(active.Id)) return hit;
  }
  for (const auto& frame : fFrames)
    if (!frame->HasSubFrames()) return frame.get();
  return fFrames.empty() ? nullptr : fFrames.back().get();
}

std::string TBrowserTabSheet::GetSelectedText() const {
  return fBrowser ? fBrowser->Host().SelectedText() : std::string();
}

void TBrowserTabSheet::SaveDocuments(
    std::function<void(bool ok, const IBrowserHost::TSavedDocuments& documents)> done) {
  // Without a browser the callback runs before this method returns, so a caller must be ready for
  // an immediate answer.
  if (!fBrowser) {
    done(false, {});
    return;
  }
  fBrowser->Host().SaveDocuments(std::move(done));
}

// The document of a frame's place arrived or changed. A place that still
// shows the same URL keeps its frame (a reload, a title or META change);
// another URL gets a new frame, so a visit is one entry.
void TBrowserTabSheet::NavigateComplete(const TFrameSnapshot& snapshot) {
  // Normalised before the comparison because the stored entry is; otherwise a mere difference in
  // spelling would count as a new visit.
  const std::string url = NormaliseURL(snapshot.URL);
  TURLFrame* frame = FindFrame(snapshot.Id);
  if (frame && frame->Entry().URL == url) {
    frame->SetDocumentSerial(snapshot.DocumentSerial);
    return;
  }
  // The old frame must go first: the new one takes the same id, and FindFrame() returns the first
  // match.
  if (frame) RemoveFrame(snapshot.Id);
  auto made = std::make_unique<TURLFrame>(snapshot.Id, snapshot.ParentId);
  made->SetDocumentSerial(snapshot.DocumentSerial);
  TNavigationEntry& entry = made->Entry();
  entry.TabNumber = uint16_t(fTabNumber);
  entry.URL = url;
  entry.Title = snapshot.Title.empty() ? url : snapshot.Title;
  // The field holds one byte: a depth of 300 is stored as 255, where a bare cast would wrap it to
  // 44.
  entry.Depth = uint8_t(std::clamp(snapshot.Depth, 0, 255));
  entry.VisitTime = QDateTime::currentDateTimeUtc();
  // Asking the host as well catches children that are already there when their parent's entry is
  // made or replaced.
  bool hasChildren = snapshot.Frameset;
  if (fBrowser)
    for (const TFrameSnapshot& other : fBrowser->Host().Frames()) hasChildren |= other.ParentId == snapshot.Id;
  if (hasChildren) entry.Flags |= kEntryHasSubFrames;
  const bool top = made->IsTop();
  if (top) {
    fFrames.insert(fFrames.begin(), std::move(made));
  } else {
    fFrames.push_back(std::move(made));
    if (TURLFrame* parent = FindFrame(snapshot.ParentId)) {
      // A child can also arrive after its parent, so the parent is marked here too, and the tab's
      // copy of the top page's flags is brought into line.
      parent->Entry().Flags |= kEntryHasSubFrames;
      if (parent->IsTop()) fTopPageFlags = parent->Entry().Flags;
    }
  }
  if (top) TopChanged();
}

// Needs a non-empty list with the top page in front, as NavigateComplete() leaves it just before
// the call.
void TBrowserTabSheet::TopChanged() {
  const TURLFrame& top = *fFrames.front();
  fTitle = top.Entry().Title;
  fURL = top.Entry().URL;
  fTopPageFlags = top.Entry().Flags;
  fPageAge.clear();
  UpdateSecure();
  AnnounceCaption();
}

void TBrowserTabSheet::AnnounceCaption() {
  const std::string caption = GetCaption();
  setWindowTitle(QString::fromStdString(caption));
  fViewer.Notify(kNotifyCaption, this, caption);
  fViewer.Hub().Fire(hkTabCaption, reinterpret_cast<intptr_t>(this));
}

void TBrowserTabSheet::RemoveFrame(int hostFrameId) {
  auto found = std::find_if(fFrames.begin(), fFrames.end(),
                            [hostFrameId](const auto& frame) { return frame->FrameId() == hostFrameId; });
  if (found != fFrames.end()) fFrames.erase(found);
}

IBrowserHostListener* TBrowserTabSheet::Forward() const { return fViewer.TabEvents(); }

bool TBrowserTabSheet::BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) {
  // A navigation inside a subframe leaves the page's completed state alone.
  if (mainFrame) fCompleted = false;
  return TForwardingHostListener::BeforeNavigate(host, url, mainFrame);
}

void TBrowserTabSheet::FrameCreated(IBrowserHost& host, const TFrameSnapshot& frame) {
  NavigateComplete(frame);
  TForwardingHostListener::FrameCreated(host, frame);
}

void TBrowserTabSheet::FrameChanged(IBrowserHost& host, const TFrameSnapshot& frame) {
  NavigateComplete(frame);
  TForwardingHostListener::FrameChanged(host, frame);
}

void TBrowserTabSheet::FrameRemoved(IBrowserHost& host, int frameId) {
  RemoveFrame(frameId);
  TForwardingHostListener::FrameRemoved(host, frameId);
}

void TBrowserTabSheet::TitleChanged(IBrowserHost& host, const std::string& title) {
  if (!fFrames.empty() && fFrames.front()->IsTop()) {
    TURLFrame& top = *fFrames.front();
    // An untitled page goes by its URL, as when it arrived.
    const std::string shown = title.empty() ? top.Entry().URL : title;
    if (shown != fTitle) {
      fTitle = shown;
      // A title can come while the list still holds the previous page. The caption then changes at
      // once, but the old page's entry keeps its own title.
      if (top.Entry().URL == NormaliseURL(host.URL())) top.Entry().Title = shown;
      AnnounceCaption();
    }
  }
  TForwardingHostListener::TitleChanged(host, title);
}

void TBrowserTabSheet::UrlChanged(IBrowserHost& host, const std::string& url) {
  // The state is taken from the host's current URL, not from the argument.
  UpdateSecure();
  TForwardingHostListener::UrlChanged(host, url);
}

void TBrowserTabSheet::CommandStateChanged(IBrowserHost& host, uint8_t state) {
  // The host tells back and forward at once; one notification for both.
  fCommandState = uint8_t((fCommandState & ~(kCmdForward | kCmdBack)) | (state & (kCmdForward | kCmdBack)));
  UpdateCommandState();
  TForwardingHostListener::CommandStateChanged(host, state);
}

// On failure both lists are empty and the current index is -1, whatever the host had filled in
// before it gave up.
bool THistory::GetEntries(std::vector<std::string>& urls, std::vector<std::string>& titles, int& current) const {
  urls.clear();
  titles.clear();
  current = -1;
  TZTWWebBrowser* browser = fTab.Browser();
  if (!browser || !browser->Host().GetEntries(urls, titles, current)) {
    urls.clear();
    titles.clear();
    current = -1;
    return false;
  }
  // Makes the lists equally long, so that one index serves both; titles the host left out become
  // blank and are filled in below.
  titles.resize(urls.size());
  for (size_t i = 0; i < urls.size(); ++i) {
    if (urls[i].empty()) urls[i] = fTab.URL();
    if (titles[i].empty()) titles[i] = fTab.Title();
  }
  // An empty history counts as a failure even though the host answered.
  return !urls.empty();
}

bool THistory::TravelTo(int offset) {
  TZTWWebBrowser* browser = fTab.Browser();
  return browser && browser->Host().TravelTo(offset);
}
