// What bookmarking the page of the current browser tab reads of the tab's
// frames: the selection, the view frame's current navigation entry and
// frame, and per frame its own entry, whether it holds frames, and its META
// texts. A frame is an index into the current tab's frames, 0 being the top
// document. The view frame implements it on its page frames; tests give a
// scripted stand-in.
#pragma once

#include <string>

#include "core/records/EnumURLs.h"

class IPageBookmarkPort {
 public:
  virtual ~IPageBookmarkPort() = default;

  virtual bool HasCurrentTab() const = 0;
  // The selected text of the tab's focused frame; empty for none.
  virtual std::string SelectedText() const = 0;
  // A copy of the view frame's current navigation entry (URL, title, auto
  // keywords, the five keyword measures).
  virtual TEnumUrl CurrentEntry() const = 0;
  // The view frame's current frame; -1 for none.
  virtual int CurrentFrame() const = 0;
  virtual int FrameCount() const = 0;
  virtual TEnumUrl FrameEntry(int frame) const = 0;
  virtual bool FrameHasSubFrames(int frame) const = 0;
  // The contents of every META element of the frame's document with this
  // name (in any case) joined with ", "; empty when there is none.
  virtual std::string MetaText(int frame, const std::string& name) const = 0;
};
