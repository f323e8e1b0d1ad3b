// Page frames of the current tab as a test scripts them, for the commands
// that bookmark the page (browser/viewer/PageBookmarkPort.h).
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "browser/viewer/PageBookmarkPort.h"

namespace pagetest {

// Answers the page-bookmark port from plain public fields: a test fills Frames and the other
// fields, and each getter reads them at the call, so a later change shows in the next answer.
struct TScriptedFrame {
  TEnumUrl Entry;
  bool HasSubFrames = false;
  std::map<std::string, std::string> Meta;  // by lower-case name
};

class TScriptedPage : public IPageBookmarkPort {
 public:
  bool HasCurrentTab() const override { return Tab; }
  std::string SelectedText() const override { return Selected; }
  TEnumUrl CurrentEntry() const override { return Current; }
  int CurrentFrame() const override { return Frame; }
  int FrameCount() const override { return static_cast<int>(Frames.size()); }
  TEnumUrl FrameEntry(int frame) const override { return Frames.at(frame).Entry; }
  bool FrameHasSubFrames(int frame) const override { return Frames.at(frame).HasSubFrames; }
  // Only the asked name is lower-cased: "Keywords" finds the key "keywords", but a key stored with
  // capitals is never found. A missing name gives empty text; a frame out of range throws from
  // at().
  std::string MetaText(int frame, const std::string& name) const override {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = Frames.at(frame).Meta.find(lower);
    return it == Frames.at(frame).Meta.end() ? std::string() : it->second;
  }

  // By default a tab exists but FrameCount() is 0, so add a frame before asking for frame 0.
  bool Tab = true;
  std::string Selected;
  TEnumUrl Current;
  int Frame = 0;
  std::vector<TScriptedFrame> Frames;
};

}  // namespace pagetest
