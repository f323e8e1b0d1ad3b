// Bookmarking a page reads the current browser tab of the main window's
// view frame through this: its selection, its frames' navigation entries
// and their META texts (frame 0 is the top document). GUI thread only.
#pragma once

#include "browser/PageBookmarkPort.h"

class THtmlViewerFrame;
class TBrowserTabSheet;
class TURLFrame;

class TWindowPageBookmarkPort final : public IPageBookmarkPort {
 public:
  explicit TWindowPageBookmarkPort(THtmlViewerFrame& frame) : fFrame(frame) {}

  bool HasCurrentTab() const override;
  std::string SelectedText() const override;
  TEnumUrl CurrentEntry() const override;
  int CurrentFrame() const override;
  int FrameCount() const override;
  TEnumUrl FrameEntry(int frame) const override;
  bool FrameHasSubFrames(int frame) const override;
  std::string MetaText(int frame, const std::string& name) const override;

 private:
  TBrowserTabSheet* Tab() const;
  const TURLFrame* FrameAt(int frame) const;

  THtmlViewerFrame& fFrame;
};
