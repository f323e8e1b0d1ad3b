// The view frame's pages as the rest of the program sees them: page
// analysis and its indexer, what bookmarking a page reads of the current
// tab's frames, the security manager and URL namespaces, the open tabs, and
// the drag that hovers over a tab.
#include <QMetaObject>

#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/OpenTabs.h"
#include "browser/viewer/OpenTabsFrame.h"
#include "browser/viewer/UrlNamespaces.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumURLs.h"
#include "snippets/SnippetPageNames.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/PageIndexer.h"

// ---- life of the frame's page services -----------------------------------------------------

// Made with the frame: security and open tabs exist before InitFrame, so the
// logon step and the snapshot commands find them whenever they come.
void THtmlViewerFrame::MakePageServices() {
  if (fEngine) fNamespaces = std::make_unique<TUrlNamespaces>(*fEngine);
  fOpenTabsPort = std::make_unique<TFrameOpenTabs>(*this);
  fOpenTabs = std::make_unique<TOpenTabs>(*fOpenTabsPort, fHub, this);
  fStrip->OnDragHover = [this](int index) { DragHover(index); };
}

void THtmlViewerFrame::StartPageServices() {
  // Scanned jobs come back to their frames (the job's own delivery).
  fIndexer = std::make_unique<TPageIndexer>();
  fIndexer->Start();
  if (!fNamespaces) return;
  fNamespaces->RegisterShareProtocol();
  fNamespaces->RegisterProgramPages(snippet_names::SnippetsFolder());
}

// After the tabs are gone: their frames cancelled their jobs, so the
// indexer has nothing left to deliver to them.
void THtmlViewerFrame::StopPageServices() {
  if (fIndexer) fIndexer->Stop();
  fIndexer.reset();
  if (fNamespaces) fNamespaces->UnregisterAll();
}

// ---- page analysis -----------------------------------------------------------------------------

std::string THtmlViewerFrame::ProjectKeywords() const {
  const TEnumProject* project = OpenProject ? OpenProject() : nullptr;
  return project ? project->Keywords : std::string();
}

bool THtmlViewerFrame::ProjectOpen() const { return OpenProject && OpenProject() != nullptr; }

void THtmlViewerFrame::LeavePage(TBrowserTabSheet& tab, const TNavigationEntry& entry, bool& cancel) {
  if (fEventsEnabled && OnLeavePage) OnLeavePage(tab, entry, cancel);
}

void THtmlViewerFrame::FramesClosed(TBrowserTabSheet& tab, const std::vector<const TURLFrame*>& frames) {
  if (fEventsEnabled && OnFramesClosed) OnFramesClosed(tab, frames);
}

// ---- the current tab's frames, for bookmarking -------------------------------------------

const TURLFrame* THtmlViewerFrame::FrameAt(int frame) const {
  if (!fCurrentBrowserTab || frame < 0 || frame >= int(fCurrentBrowserTab->Frames().size())) return nullptr;
  return fCurrentBrowserTab->Frames()[size_t(frame)].get();
}

std::string THtmlViewerFrame::SelectedText() const {
  return fCurrentBrowserTab ? fCurrentBrowserTab->GetSelectedText() : std::string();
}

int THtmlViewerFrame::CurrentFrame() const {
  const TURLFrame* active = fCurrentBrowserTab ? fCurrentBrowserTab->GetActiveFrame() : nullptr;
  for (int i = 0; active && i < FrameCount(); ++i)
    if (FrameAt(i) == active) return i;
  return -1;
}

TEnumUrl THtmlViewerFrame::CurrentEntry() const { return FrameEntry(CurrentFrame()); }

int THtmlViewerFrame::FrameCount() const {
  return fCurrentBrowserTab ? int(fCurrentBrowserTab->Frames().size()) : 0;
}

TEnumUrl THtmlViewerFrame::FrameEntry(int frame) const {
  const TURLFrame* held = FrameAt(frame);
  return held ? held->Entry().ToRecord() : TEnumUrl();
}

bool THtmlViewerFrame::FrameHasSubFrames(int frame) const {
  const TURLFrame* held = FrameAt(frame);
  return held && (held->Entry().Flags & kEntryHasSubFrames) != 0;
}

std::string THtmlViewerFrame::MetaText(int frame, const std::string& name) const {
  const TURLFrame* held = FrameAt(frame);
  return held ? held->GetMetaText(name) : std::string();
}

// ---- security, open tabs ------------------------------------------------------------------------

// Pop-ups are refused only under the program's own settings.
bool THtmlViewerFrame::BlockPopups() const {
  return !fSecurity.Settings().UseIESettings && fSecurity.BlockPopups();
}

void THtmlViewerFrame::PostLoadNextUrl() {
  QMetaObject::invokeMethod(this, [this] { FrameMessage(kMsgLoadNextUrl); }, Qt::QueuedConnection);
}

void THtmlViewerFrame::FrameMessage(uint32_t message) {
  if (message == kMsgLoadNextUrl) fOpenTabs->LoadNextUrl();
}

TViewerKind THtmlViewerFrame::KindAt(int index) const {
  return index >= 0 && index < TabCount() ? fTabs[size_t(index)].Kind : TViewerKind::None;
}

// ---- drag-hover ------------------------------------------------------------------------------

void THtmlViewerFrame::DragHover(int index) {
  fHoverTab = TabAtIndex(index);
  if (fHoverTab && StartHoverTimer) StartHoverTimer(kHoverTabMs);
}

QWidget* THtmlViewerFrame::TakeHoverTab() {
  QWidget* tab = fHoverTab;
  fHoverTab = nullptr;
  return tab;
}
