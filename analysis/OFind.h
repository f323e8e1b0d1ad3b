// The keyword hits of the page a browser tab shows, walked from hit to hit.
//
// The frame script marks every occurrence of a keyword in a frame's body as
// a FONT element with id "highlight" whose "name" is the index of the found
// keyword in the frame's statistics; it keeps the marks, and we know them by
// their index and name only (the "hits" answer). So the walk decides here,
// synchronously, which mark comes next and tells the frame through a mark
// sink ("markhit"): the one it names turns red, the one before navy again.
//
// TFrameKeywords covers one frame document, TPageFrames all frames of one
// tab's page, in frame order. Only one mark of a page is red at a time.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/OKeywordStat.h"

// A mark whose "name" is not a number: the running walk step ends.
class TFindWalkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shows mark `hit` of a frame as current (-1: none of them).
using TMarkSink = std::function<void(int frameId, int hit)>;

// Walk modes: every hit counts, or only hits of selected keywords.
enum : uint8_t { kFindWords = 1, kFindProjectKeywords = 2 };

class TFrameKeywords {
 public:
  // The frame's statistics: owned (found here for the user's words) or the
  // frame's own, which the tab keeps (nullptr: none yet).
  TFrameKeywords(int frameId, std::unique_ptr<TKeywordStats> owned, const TKeywordStats* frameStats = nullptr);

  int FrameId() const { return fFrameId; }
  const TKeywordStats* GetStats() const { return fOwned ? fOwned.get() : fFrameStats; }
  TKeywordStats* OwnStats() { return fOwned.get(); }
  bool OwnsStats() const { return fOwned != nullptr; }
  // Drops the held statistics for others (the frame's new ones, or none).
  void SetStats(std::unique_ptr<TKeywordStats> owned, const TKeywordStats* frameStats);
  // No hits, no selection, no current hit, back at the start; owned
  // statistics freed.
  void Clear();

  // The marks' names as the frame told them, in document order; AddHits
  // appends the next ones of a frame that tells them as it finds them.
  void SetHits(std::vector<std::string> names);
  void AddHits(const std::vector<std::string>& names);
  int HitCount() const { return static_cast<int>(fHits.size()); }
  void ReleaseHits();

  // The keywords whose hits count in mode 2: texts the statistics found
  // (case-sensitive); texts it did not find are left out.
  void SetSelected(const std::vector<std::string>& texts);
  void SetMode(uint8_t mode) { fMode = mode; }

  bool FirstHit();
  bool NextHit();
  bool PrevHit();
  void UnmarkCurrent();
  void ResetHits();
  int CurrentHit() const { return fCurrent; }
  int HitIndex() const { return fHitIndex; }
  void SetHitIndex(int index) { fHitIndex = index; }

  void SetMarkSink(TMarkSink sink) { fMark = std::move(sink); }

  bool Highlighted = false;
  // The frame's own script made the marks (the user's words): they go with
  // "unmark", and only a new search makes them again.
  bool MarkedByPage = false;

 private:
  bool Qualifies(int index) const;
  bool Walk(int step);
  void Show(int index);

  int fFrameId;
  std::unique_ptr<TKeywordStats> fOwned;
  const TKeywordStats* fFrameStats = nullptr;
  std::vector<std::string> fHits;
  std::vector<std::pair<std::string, int>> fSelected;  // text, index among the found keywords
  int fHitIndex = 0;
  int fCurrent = -1;
  bool fAtStart = true;
  uint8_t fMode = 0;
  TMarkSink fMark;
};

class TPageFrames {
 public:
  explicit TPageFrames(TMarkSink mark) : fMark(std::move(mark)) {}

  // Appends the record at `position` in frame order (the end when larger).
  TFrameKeywords& AddFrame(int frameId, std::unique_ptr<TKeywordStats> owned, const TKeywordStats* frameStats,
                           size_t position = static_cast<size_t>(-1));
  void RemoveFrame(int frameId);
  TFrameKeywords* FindFrame(int frameId);
  TFrameKeywords* GetFrame(int index);
  int FrameCount() const { return static_cast<int>(fFrames.size()); }
  void Clear();

  void SetMode(uint8_t mode);
  uint8_t Mode() const { return fMode; }
  void SelectKeywords(const std::vector<std::string>& texts);
  const std::vector<std::string>& SelectedTexts() const { return fSelectedTexts; }

  // Each shows the next (previous, first) qualifying hit and answers true.
  // Past the last one the end question is asked (its Yes starts over) and
  // the answer is true as well; without a question, false. A mark that is
  // not a number throws TFindWalkError.
  bool NextHit();
  bool PrevHit();
  bool FirstHit();
  void ResetHits();

  // Found keywords summed over the frames; their distinct texts, sorted.
  int TotalFound() const;
  std::vector<std::string> GetFoundTexts() const;

  std::function<bool()> OnEndReached;
  int FrameIndex() const { return fFrameIndex; }

  // A highlighting pass runs (see PageHighlight.h); while it does, the page
  // takes no other.
  bool Busy = false;
  bool Highlighted = false;
  // Gone once the page is: a pass's late answers look here first.
  std::weak_ptr<void> Alive() const { return fAlive; }

 private:
  bool Step(bool forward);
  bool EndReached();
  void Showing(size_t index);

  TMarkSink fMark;
  std::vector<std::unique_ptr<TFrameKeywords>> fFrames;
  std::vector<std::string> fSelectedTexts;
  int fFrameIndex = -1;
  int fShowing = -1;  // the record whose mark is red
  uint8_t fMode = 0;
  std::shared_ptr<void> fAlive = std::make_shared<int>(0);
};

// The walk as the find window runs it: an error ends the step, which
// still counts as done.
bool GuardedWalk(const std::function<bool()>& step);

// A row of the find window's keyword list.
struct TKeyword {
  std::string Name;
  int Count = 0;
  int ListIndex = -1;
  int HiddenCount = 0;
  std::string DisplayText() const;
};
