/*
 * Reads the current browser tab for bookmarking. The tab is looked up afresh on each call, so two
 * calls can speak of different tabs if the user switches in between. FrameAt is the one place that
 * checks a frame number; a missing tab or frame gives an empty value.
 */
#include "browser/WindowPageBookmarkPort.h"

#include "browser/FHtmlViewer.h"
#include "browser/NavigationEntryMarks.h"
#include "browser/OBrowserTab.h"
#include "browser/OURLFrame.h"

TBrowserTabSheet* TWindowPageBookmarkPort::Tab() const { return fFrame.CurrentBrowserTab(); }

const TURLFrame* TWindowPageBookmarkPort::FrameAt(int frame) const {
  const TBrowserTabSheet* tab = Tab();
  // With three frames, 2 is accepted and 3 gives nullptr. Negative numbers must be refused before
  // the cast to size_t, which would turn -1 into a huge index.
  if (!tab || frame < 0 || frame >= static_cast<int>(tab->Frames().size())) return nullptr;
  return tab->Frames()[static_cast<size_t>(frame)].get();
}

bool TWindowPageBookmarkPort::HasCurrentTab() const { return Tab() != nullptr; }

std::string TWindowPageBookmarkPort::SelectedText() const { return Tab() ? Tab()->GetSelectedText() : std::string(); }

// The page itself is the tab's top document.
TEnumUrl TWindowPageBookmarkPort::CurrentEntry() const { return FrameEntry(0); }
// The answer is 0 or -1, never a subframe; -1 also covers a tab whose frame list is still empty.
int TWindowPageBookmarkPort::CurrentFrame() const { return FrameAt(0) ? 0 : -1; }
int TWindowPageBookmarkPort::FrameCount() const { return Tab() ? static_cast<int>(Tab()->Frames().size()) : 0; }

TEnumUrl TWindowPageBookmarkPort::FrameEntry(int frame) const {
  const TURLFrame* page = FrameAt(frame);
  return page ? page->Entry().ToRecord() : TEnumUrl{};
}

bool TWindowPageBookmarkPort::FrameHasSubFrames(int frame) const {
  const TURLFrame* page = FrameAt(frame);
  return page && (page->Entry().Flags & kEntryHasSubFrames);
}

std::string TWindowPageBookmarkPort::MetaText(int frame, const std::string& name) const {
  const TURLFrame* page = FrameAt(frame);
  return page ? page->GetMetaText(name) : std::string();
}
