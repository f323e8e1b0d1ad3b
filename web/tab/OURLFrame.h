// One document a browser tab shows (the top page, a frame or an inline
// frame) and its navigation entry: what the navigation history later gets
// of the visit. Made when the document arrives, replaced when its place
// shows another URL, freed with the tab.
//
// Besides the entry a frame counts its page's downloads (every count of a
// frame goes to its top frame), the seconds its page is viewed, and carries
// the rating of its texts against the open project's keywords: the pending
// page job while the indexer has it, and the last finished one.
#pragma once

#include <QDateTime>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/TimeUtils.h"
#include "core/records/EnumURLs.h"
#include "web/tab/PageIndexer.h"

// Download counts: a document begins, its DOM is loaded, its load event.
enum TDownloadKind { kDownloadBegin = 1, kDownloadDone = 2, kDownloadComplete = 3 };

struct TNavigationEntry {
  std::string URL;  // normalised
  std::string Title;
  uint8_t Flags = 0;
  uint8_t Depth = 0;  // 0 for the top page, the parent's depth + 1 below
  QDateTime VisitTime;  // UTC
  uint16_t TabNumber = 0;
  int32_t ViewingSeconds = 0;
  std::string KeywordSummary;  // found keywords with their counts
  std::array<int16_t, 5> Measures{-1, -1, -1, -1, -1};  // Frequency .. AutoRank, -1 not measured

  // The record the navigation history keeps; the tab number goes into its
  // spare field.
  TEnumUrl ToRecord() const;
};

class TURLFrame {
 public:
  TURLFrame(int hostFrameId, int parentFrameId) : fFrameId(hostFrameId), fParentId(parentFrameId) {}
  ~TURLFrame();
  TURLFrame(const TURLFrame&) = delete;
  TURLFrame& operator=(const TURLFrame&) = delete;

  // The host's id of the frame's place, and its parent's (0 for the top page).
  int FrameId() const { return fFrameId; }
  int ParentId() const { return fParentId; }
  bool IsTop() const { return fParentId == 0; }
  // The host's serial of the document this frame stands for.
  uint32_t DocumentSerial() const { return fSerial; }
  void SetDocumentSerial(uint32_t serial) { fSerial = serial; }
  // The frame whose document holds this one (nullptr for none known).
  TURLFrame* Parent() const { return fParent; }
  void SetParent(TURLFrame* parent) { fParent = parent; }

  TNavigationEntry& Entry() { return fEntry; }
  const TNavigationEntry& Entry() const { return fEntry; }
  bool HasSubFrames() const { return (fEntry.Flags & kEntryHasSubFrames) != 0; }
  // Sets or clears an entry flag; returns whether it is set.
  bool Mark(uint8_t flag, bool set);

  // Counters: reserved (never raised), begun, downloaded, completed. A
  // frame with a parent passes every count on, so a page's counts collect
  // in its top frame; the frame called tells OnCountersChanged either way.
  void CountDownload(int kind);
  const std::array<int32_t, 4>& Counters() const { return fCounters; }
  std::function<void(TURLFrame&)> OnCountersChanged;

  // What the frame has seen of its current document: 0 begun, then
  // kDownloadDone and kDownloadComplete as they came.
  int DocumentStage() const { return fStage; }
  void SetDocumentStage(int stage) { fStage = stage; }

  // Viewing time: while active the page collects whole seconds of the clock.
  void SetClock(TClock clock) { fClock = std::move(clock); }
  void SetTiming(bool active);
  bool Timing() const { return fViewStart != 0; }

  // The document's META elements as the host's cache has them (name or
  // http-equiv, content).
  void SetMeta(std::vector<std::pair<std::string, std::string>> meta) { fMeta = std::move(meta); }
  // Adds the content of every META element of that name (any case), line
  // breaks (CR LF, LF, CR) and tabs turned into blanks, with the kind.
  void GetMetaContents(const std::string& name, std::vector<std::pair<std::string, int>>& list, int kind) const;
  // The same contents joined with ", ".
  std::string GetMetaText(const std::string& name) const;

  // Rating. The pending job is the one queued last; RatingDone takes its
  // results when it is still the pending one.
  const TPageIndexJobPtr& PendingJob() const { return fPending; }
  void SetPendingJob(TPageIndexJobPtr job) { fPending = std::move(job); }
  // The statistics of the last finished rating, nullptr before one.
  TKeywordStats* Statistics() const { return fRated ? &fRated->Stats : nullptr; }
  // The same, kept alive for a holder that may outlive the next rating.
  std::shared_ptr<const TKeywordStats> SharedStatistics() const {
    return fRated ? std::shared_ptr<const TKeywordStats>(fRated, &fRated->Stats) : nullptr;
  }
  void RatingDone(const TPageIndexJob* job);
  std::function<void(TURLFrame&)> OnRatingDone;

 private:
  int fFrameId;
  int fParentId;
  uint32_t fSerial = 0;
  TURLFrame* fParent = nullptr;
  TNavigationEntry fEntry;
  std::array<int32_t, 4> fCounters{};
  int fStage = 0;
  TClock fClock;
  double fViewStart = 0;  // UTC days; 0 while not counting
  std::vector<std::pair<std::string, std::string>> fMeta;
  TPageIndexJobPtr fPending;
  TPageIndexJobPtr fRated;
};
