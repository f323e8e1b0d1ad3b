#include "web/tab/OURLFrame.h"

#include <cmath>

#include "core/TextCase.h"
#include "core/records/EnumURLs.h"

TEnumUrl TNavigationEntry::ToRecord() const {
  TEnumUrl record;
  record.Url = URL;
  record.Title = Title;
  record.Flags = Flags;
  record.FrameLevel = Depth;
  record.Time = VisitTime.isValid() ? UnixMsToDateTime(VisitTime.toMSecsSinceEpoch()) : 0;
  record.Seconds = ViewingSeconds;
  record.AutoKeywords = KeywordSummary;
  record.Measures = Measures;
  record.Spare = TabNumber;
  return record;
}

TURLFrame::~TURLFrame() {
  // A scan still under way for this document must never be delivered.
  if (fPending) fPending->Cancelled = true;
}

bool TURLFrame::Mark(uint8_t flag, bool set) {
  fEntry.Flags = set ? uint8_t(fEntry.Flags | flag) : uint8_t(fEntry.Flags & ~flag);
  return set;
}

void TURLFrame::CountDownload(int kind) {
  if (fParent) {
    fParent->CountDownload(kind);
  } else {
    int32_t& begun = fCounters[1];
    int32_t& downloaded = fCounters[2];
    int32_t& completed = fCounters[3];
    if (kind == kDownloadBegin) {
      if (begun == 0) fCounters = {};
      ++begun;
    } else if (kind == kDownloadDone) {
      if (begun > 0) --begun, ++downloaded;
    } else if (kind == kDownloadComplete) {
      if (downloaded > 0) --downloaded, ++completed;
      else if (begun > 0) --begun, ++completed;
    }
  }
  if (OnCountersChanged) OnCountersChanged(*this);
}

void TURLFrame::SetTiming(bool active) {
  const double now = fClock ? fClock() : NowUTC();
  if (active && fViewStart == 0) {
    fViewStart = now;
  } else if (!active && fViewStart != 0) {
    // Whole seconds of the period; the days are rounded to milliseconds
    // first, so 3 s of clock never count as 2.
    const long long ms = std::llround((now - fViewStart) * 86400000.0);
    if (ms > 0) fEntry.ViewingSeconds += int32_t(ms / 1000);
    fViewStart = 0;
  }
}

void TURLFrame::GetMetaContents(const std::string& name, std::vector<std::pair<std::string, int>>& list,
                                int kind) const {
  for (const auto& [metaName, content] : fMeta) {
    if (!SameText(metaName, name)) continue;
    std::string text;
    text.reserve(content.size());
    // A CR LF pair is one blank; so is a lone LF or CR, as the engine
    // hands attribute values over with their line breaks made LF.
    for (size_t i = 0; i < content.size(); ++i) {
      const char c = content[i];
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
      text += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    list.emplace_back(std::move(text), kind);
  }
}

std::string TURLFrame::GetMetaText(const std::string& name) const {
  std::vector<std::pair<std::string, int>> contents;
  GetMetaContents(name, contents, 0);
  std::string joined;
  for (size_t i = 0; i < contents.size(); ++i) {
    if (i > 0) joined += ", ";
    joined += contents[i].first;
  }
  return joined;
}

void TURLFrame::RatingDone(const TPageIndexJob* job) {
  if (!fPending || fPending.get() != job) return;
  fRated = std::move(fPending);
  fPending.reset();
  fEntry.KeywordSummary = fRated->Stats.GetFoundSummary(true);
  for (int i = 0; i < 5; ++i) fEntry.Measures[size_t(i)] = int16_t(fRated->Stats.GetStatistic(i));
  if (OnRatingDone) OnRatingDone(*this);
}
