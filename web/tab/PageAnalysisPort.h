// What a tab page needs of the view frame and the main window for its
// documents' life: the open project and the indexer for page rating, the
// leave-page and frames-closed handlers (the navigation history), the tab
// strip's refresh and the end of a resource job. The view frame implements
// it; tests give a recording stand-in.
#pragma once

#include <string>
#include <vector>

class TBrowserTabSheet;
class TPageIndexer;
class TURLFrame;
struct TNavigationEntry;

// Notification codes of page analysis, sent through the view frame; their
// text is the frame's host id as 4 bytes, little-endian.
inline constexpr int kNotifyAnalysisStarts = 170;
inline constexpr int kNotifyFrameRegistered = 194;
inline constexpr int kNotifyKeywordSummary = 195;
// Sub-codes of the page-frame hub event (sender the tab, data the frame).
inline constexpr int kPageFrameRegistered = 0x00;
inline constexpr int kPageFrameLeaving = 0x02;
inline constexpr int kPageFrameLeft = 0x12;
inline constexpr int kPageFrameDownloaded = 0x81;

class IPageAnalysisPort {
 public:
  virtual ~IPageAnalysisPort() = default;

  // Pages are rated only while the client has a project open; its keyword
  // text is what they are rated against.
  virtual bool ProjectOpen() const = 0;
  virtual std::string ProjectKeywordText() const = 0;
  // The view frame's indexer; nullptr while none runs.
  virtual TPageIndexer* Indexer() = 0;

  // Before a page is left: the main window gets a copy of its entry (the
  // snippets-page flag cleared) and may cancel the navigation.
  virtual void LeavePage(TBrowserTabSheet& tab, const TNavigationEntry& entry, bool& cancel) = 0;
  // Frames that go: the main window reports the entries that have a URL to
  // the navigation history.
  virtual void FramesClosed(TBrowserTabSheet& tab, const std::vector<const TURLFrame*>& frames) = 0;
  // The tab's download counts changed: repaint the tab strip, notify 131.
  virtual void RefreshTabStrip(TBrowserTabSheet& tab) = 0;
};
