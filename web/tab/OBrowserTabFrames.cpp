// The tab page's documents: a TURLFrame per document its browser shows, made
// and replaced as the host reports them, their download counts and viewing
// time, and what becomes of a frame that goes (the navigation history).
#include <QDir>
#include <QUrl>
#include <algorithm>

#include "core/HookIds.h"
#include "core/UrlUtils.h"
#include "core/ohooks.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/PageAnalysisPort.h"
#include "web/tab/SnippetPageAddress.h"
#include "web/tab/ViewerFramePort.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// The path a file URL or a plain path names, cleaned; empty for other URLs.
std::string LocalPathOf(const std::string& urlOrPath) {
  if (IsFileURL(urlOrPath)) return QDir::cleanPath(QUrl(QString::fromStdString(urlOrPath)).toLocalFile()).toStdString();
  if (!urlOrPath.empty() && urlOrPath[0] == '/') return QDir::cleanPath(QString::fromStdString(urlOrPath)).toStdString();
  return std::string();
}

}  // namespace

IPageAnalysisPort* TBrowserTabSheet::Analysis() const { return fViewer.PageAnalysis(); }

void TBrowserTabSheet::FirePageFrame(int subCode, TURLFrame& frame) {
  fViewer.Hub().FireFrom(this, (subCode << 8) | hkPageFrame, reinterpret_cast<intptr_t>(&frame));
}

// The document of a frame's place arrived or changed. A place that still
// shows the same URL keeps its frame (a reload, a title or META change);
// another URL gets a new frame, so a visit is one entry.
TURLFrame* TBrowserTabSheet::NavigateComplete(const TFrameSnapshot& snapshot) {
  const std::string url = NormaliseURL(snapshot.URL);
  TURLFrame* frame = FindFrame(snapshot.Id);
  if (frame && frame->Entry().URL != url) {
    RemoveFrame(snapshot.Id);
    frame = nullptr;
  }
  const bool made = frame == nullptr;
  if (made) frame = &MakeFrame(snapshot, url);
  // A frame's title may come after its document (the top page's follows
  // the tab's title).
  else if (!snapshot.Title.empty() && !frame->IsTop()) frame->Entry().Title = snapshot.Title;
  frame->SetMeta(snapshot.Meta);
  if (made || frame->DocumentSerial() != snapshot.DocumentSerial) {
    // A new document in the frame: it begins downloading.
    frame->SetDocumentSerial(snapshot.DocumentSerial);
    frame->SetDocumentStage(0);
    frame->CountDownload(kDownloadBegin);
  }
  KeywordsReady(*frame);
  return frame;
}

TURLFrame& TBrowserTabSheet::MakeFrame(const TFrameSnapshot& snapshot, const std::string& url) {
  auto made = std::make_unique<TURLFrame>(snapshot.Id, snapshot.ParentId);
  TURLFrame& frame = *made;
  frame.OnCountersChanged = [this](TURLFrame&) { FrameCountersChanged(); };
  frame.OnRatingDone = [this](TURLFrame& rated) { KeywordsReady(rated); };
  frame.SetClock(fViewClock);
  TNavigationEntry& entry = frame.Entry();
  entry.TabNumber = uint16_t(fTabNumber);
  entry.URL = url;
  entry.Title = snapshot.Title.empty() ? url : snapshot.Title;
  if (const std::string* ahead = frame.IsTop() && snapshot.Title.empty() ? TitleAhead(url) : nullptr)
    entry.Title = *ahead;
  entry.Depth = uint8_t(std::clamp(snapshot.Depth, 0, 255));
  entry.VisitTime = QDateTime::currentDateTimeUtc();
  frame.SetTiming(fTiming);
  bool hasChildren = snapshot.Frameset;
  if (fBrowser)
    for (const TFrameSnapshot& other : fBrowser->Host().Frames()) hasChildren |= other.ParentId == snapshot.Id;
  frame.Mark(kEntryHasSubFrames, hasChildren);
  frame.Mark(kEntrySearchPage, fViewer.IsSearchPage(url));
  frame.Mark(kEntrySnippetPage, IsSnippetPageAddress(url));
  frame.Mark(kEntryLocalFile, URLSchemeOf(url) == usFile);
  MarkResourcePage(frame);
  TURLFrame* parent = snapshot.ParentId ? FindFrame(snapshot.ParentId) : nullptr;
  frame.SetParent(parent);
  // Frames already inside this place (its document changed its URL in
  // place) belong to the new frame.
  for (const auto& other : fFrames)
    if (other->ParentId() == snapshot.Id) other->SetParent(&frame);
  if (frame.IsTop()) {
    fFrames.insert(fFrames.begin(), std::move(made));
  } else {
    fFrames.push_back(std::move(made));
    if (parent) {
      parent->Mark(kEntryHasSubFrames, true);
      if (parent->IsTop()) fTopPageFlags = parent->Entry().Flags;
    }
  }
  FirePageFrame(kPageFrameRegistered, frame);
  if (frame.IsTop()) TopChanged();
  fViewer.Notify(kNotifyFrameRegistered, this, std::string());
  return frame;
}

// The document's later steps: parsed (the download is done: hub 202 0x81),
// then loaded (document complete). A report may bring both at once.
void TBrowserTabSheet::DocumentProgress(TURLFrame& frame, const TFrameSnapshot& snapshot) {
  if (snapshot.DocumentSerial != frame.DocumentSerial()) return;
  const bool ready = snapshot.Ready || snapshot.Complete;
  if (ready && frame.DocumentStage() < kDownloadDone) {
    frame.SetDocumentStage(kDownloadDone);
    frame.CountDownload(kDownloadDone);
    FirePageFrame(kPageFrameDownloaded, frame);
  }
  // The hub's handlers may have closed the frame.
  if (snapshot.Complete && FindFrame(snapshot.Id) == &frame && frame.DocumentStage() < kDownloadComplete) {
    frame.SetDocumentStage(kDownloadComplete);
    frame.CountDownload(kDownloadComplete);
    DocumentComplete(frame);
  }
}

void TBrowserTabSheet::DocumentComplete(TURLFrame& frame) {
  frame.Mark(kEntrySnippetPage, IsSnippetPageAddress(frame.Entry().URL));
  // Only the top page decides whether the tab still shows its resource's
  // file (the frames inside that file are other documents), and only a job
  // that names its file can be left.
  if (!MarkResourcePage(frame) && frame.IsTop() && fResourceJob.Job && !fResourceJob.LocalFile.empty())
    HandBackResourceJob();
  if (frame.IsTop()) TopChanged();
  IPageAnalysisPort* analysis = Analysis();
  if (analysis && analysis->ProjectOpen()) AnalyseFrame(frame, analysis->ProjectKeywordText());
}

bool TBrowserTabSheet::MarkResourcePage(TURLFrame& frame) {
  if (!fResourceJob.Job) return frame.Mark(kEntryResourcePage, false);
  const std::string pagePath = LocalPathOf(frame.Entry().URL);
  const std::string jobPath = LocalPathOf(fResourceJob.LocalFile);
  bool same;
  if (!pagePath.empty() && !jobPath.empty()) same = pagePath == jobPath;
  else same = !fResourceJob.LocalFile.empty() && NormaliseURL(frame.Entry().URL) == NormaliseURL(fResourceJob.LocalFile);
  return frame.Mark(kEntryResourcePage, same);
}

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

// A frame goes: its viewing time ends, the hub hears it leave the list, its
// rating is withdrawn and its entry goes to the navigation history.
void TBrowserTabSheet::RemoveFrame(int hostFrameId) {
  auto found = std::find_if(fFrames.begin(), fFrames.end(),
                            [hostFrameId](const auto& frame) { return frame->FrameId() == hostFrameId; });
  if (found == fFrames.end()) return;
  TURLFrame* frame = found->get();
  // A reload makes the page's frame again under a title the engine does not repeat.
  if (frame->IsTop() && frame->Entry().Title != frame->Entry().URL)
    KeepTitleAhead(frame->Entry().URL, frame->Entry().Title);
  frame->SetTiming(false);
  for (const auto& other : fFrames)
    if (other->Parent() == frame) other->SetParent(nullptr);
  FirePageFrame(kPageFrameLeaving, *frame);
  // Found again: the hub's handlers may have changed the list.
  found = std::find_if(fFrames.begin(), fFrames.end(), [frame](const auto& held) { return held.get() == frame; });
  if (found == fFrames.end()) return;
  std::unique_ptr<TURLFrame> gone = std::move(*found);
  fFrames.erase(found);
  FirePageFrame(kPageFrameLeft, *gone);
  CancelAnalysis(*gone);
  if (IPageAnalysisPort* analysis = Analysis()) analysis->FramesClosed(*this, {gone.get()});
  FrameCountersChanged();
}

void TBrowserTabSheet::FrameCountersChanged() {
  std::array<int32_t, 4> sums{};
  for (const auto& frame : fFrames)
    for (size_t i = 0; i < sums.size(); ++i) sums[i] += frame->Counters()[i];
  if (sums == fCounterSums) return;
  fCounterSums = sums;
  if (IPageAnalysisPort* analysis = Analysis()) analysis->RefreshTabStrip(*this);
}

void TBrowserTabSheet::SetTiming(bool active) {
  if (active == fTiming) return;
  fTiming = active;
  for (const auto& frame : fFrames) frame->SetTiming(active);
}

// Before the top page is left, the main window sees its entry and may keep
// the page. A first navigation names the tab after its URL.
bool TBrowserTabSheet::LeavePage(bool mainFrame) {
  IPageAnalysisPort* analysis = Analysis();
  if (!mainFrame || !analysis || fFrames.empty() || !fFrames.front()->IsTop()) return true;
  TNavigationEntry copy = fFrames.front()->Entry();
  copy.Flags &= uint8_t(~kEntrySnippetPage);
  bool cancel = false;
  analysis->LeavePage(*this, copy, cancel);
  return !cancel;
}

void TBrowserTabSheet::GoBy(const std::string& url) {
  if (!fFrames.empty()) return;
  const std::string address = NormaliseURL(url);
  // Named so already (by its opener): nothing on the screen changes.
  if (address == fURL && address == fTitle) return;
  fURL = fTitle = address;
  const std::string caption = GetCaption();
  setWindowTitle(QString::fromStdString(caption));
  fViewer.Notify(kNotifyCaption, this, caption);
}

bool TBrowserTabSheet::BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) {
  if (mainFrame && fFrames.empty()) {
    GoBy(url);
  } else if (!LeavePage(mainFrame)) {
    return false;
  }
  if (mainFrame) fCompleted = false;
  return TForwardingHostListener::BeforeNavigate(host, url, mainFrame);
}

void TBrowserTabSheet::FrameCreated(IBrowserHost& host, const TFrameSnapshot& snapshot) {
  if (TURLFrame* frame = NavigateComplete(snapshot)) {
    IPageAnalysisPort* analysis = Analysis();
    if (!frame->IsTop() && analysis && analysis->ProjectOpen()) AnalyseFrame(*frame, analysis->ProjectKeywordText());
    if (FindFrame(snapshot.Id) == frame) DocumentProgress(*frame, snapshot);
  }
  TForwardingHostListener::FrameCreated(host, snapshot);
}

void TBrowserTabSheet::FrameChanged(IBrowserHost& host, const TFrameSnapshot& snapshot) {
  if (TURLFrame* frame = NavigateComplete(snapshot)) DocumentProgress(*frame, snapshot);
  TForwardingHostListener::FrameChanged(host, snapshot);
}

void TBrowserTabSheet::FrameComplete(IBrowserHost& host, const TFrameSnapshot& snapshot) {
  if (TURLFrame* frame = NavigateComplete(snapshot)) DocumentProgress(*frame, snapshot);
  TForwardingHostListener::FrameComplete(host, snapshot);
}

void TBrowserTabSheet::FrameRemoved(IBrowserHost& host, int frameId) {
  RemoveFrame(frameId);
  TForwardingHostListener::FrameRemoved(host, frameId);
}
