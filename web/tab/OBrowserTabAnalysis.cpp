// The tab page's page analysis: each frame's texts go to the view frame's
// indexer as a new job, and the found project keywords of all frames make
// the tab's auto keywords and its keyword summary.
#include <fmt/printf.h>

#include <algorithm>

#include "core/ErrorRec.h"
#include "core/TextCase.h"
#include "web/host/BodyHtml.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/PageAnalysisPort.h"
#include "web/tab/ViewerFramePort.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// Pages are rated on at most this many hits, without regard to case.
constexpr int32_t kAnalysisHitLimit = 50;

// A frame as notifications name it: its host id, 4 bytes little-endian.
std::string FrameRef(const TURLFrame& frame) {
  const uint32_t id = uint32_t(frame.FrameId());
  return std::string{char(id & 0xFF), char((id >> 8) & 0xFF), char((id >> 16) & 0xFF), char((id >> 24) & 0xFF)};
}

// Adds `hits` to the keyword's entry of a list sorted without regard to
// case; a keyword differing only in case counts as the same one.
void AddSorted(std::vector<std::pair<std::string, int>>& list, const std::string& keyword, int hits) {
  auto at = std::lower_bound(list.begin(), list.end(), keyword,
                             [](const auto& item, const std::string& key) { return CompareText(item.first, key) < 0; });
  if (at != list.end() && CompareText(at->first, keyword) == 0) at->second += hits;
  else list.insert(at, {keyword, hits});
}

}  // namespace

void TBrowserTabSheet::AnalyseFrame(TURLFrame& frame, const std::string& keywordText) {
  if (TKeywordStats* stats = frame.Statistics()) stats->ClearKeywords();
  fViewer.Notify(kNotifyAnalysisStarts, this, FrameRef(frame));
  IPageAnalysisPort* analysis = Analysis();
  TFrameSnapshot snapshot;
  if (!analysis || !analysis->ProjectOpen() || !analysis->Indexer() || !fBrowser ||
      !fBrowser->Host().Frame(frame.FrameId(), snapshot) || snapshot.DocumentSerial != frame.DocumentSerial())
    return;
  CancelAnalysis(frame);

  auto job = std::make_shared<TPageIndexJob>();
  job->URL = frame.Entry().URL;
  std::vector<std::pair<std::string, int>> texts{{snapshot.URL, kPageTextProperty},
                                                 {snapshot.Title, kPageTextProperty}};
  frame.GetMetaContents("description", texts, kPageTextProperty);
  frame.GetMetaContents("keywords", texts, kPageTextProperty);
  for (auto& text : texts)
    if (!text.first.empty()) job->Texts.push_back(std::move(text));
  job->Stats.MaxHits = kAnalysisHitLimit;
  job->Stats.MatchCase = 0;
  job->Stats.Owner = &fViewer;
  job->Stats.AddKeywordsText(keywordText);
  // Delivered jobs were never cancelled, so their frame is still listed.
  const int frameId = frame.FrameId();
  job->Deliver = [this, frameId, rated = job.get()] {
    if (TURLFrame* owner = FindFrame(frameId)) owner->RatingDone(rated);
  };
  frame.SetPendingJob(job);
  if (snapshot.Frameset) {
    QueueAnalysis(job);
    return;
  }
  fBodyRequests.push_back({frameId, job});
  if (!fBodyTimer.isActive()) fBodyTimer.start(0);
}

// Asks one frame for its body; the answer comes later, and a job cancelled
// or replaced meanwhile is dropped.
void TBrowserTabSheet::AskNextBody() {
  while (!fBodyRequests.empty()) {
    TBodyRequest request = std::move(fBodyRequests.front());
    fBodyRequests.pop_front();
    const TPageIndexJobPtr job = request.Job.lock();
    if (!job || job->Cancelled || !fBrowser) continue;
    std::weak_ptr<TPageIndexJob> waiting = job;
    fBrowser->Host().CallFrame(request.FrameId, "body", [this, waiting](bool ok, const std::string& html) {
      TPageIndexJobPtr held = waiting.lock();
      if (!held || held->Cancelled) return;
      if (ok) {
        std::string inner = InnerHtmlOfBody(html);
        if (!inner.empty()) held->Texts.emplace_back(std::move(inner), kPageTextBody);
      } else {
        DoError(5051, 4, fmt::sprintf("Exception InnerHtml %s", html));
      }
      QueueAnalysis(held);
    });
    break;
  }
  if (!fBodyRequests.empty()) fBodyTimer.start(0);
}

void TBrowserTabSheet::AnalyseAllFrames(const std::string& keywordText) {
  // By id: an analysis may change the list.
  std::vector<int> ids;
  for (const auto& frame : fFrames) ids.push_back(frame->FrameId());
  for (int id : ids)
    if (TURLFrame* frame = FindFrame(id)) AnalyseFrame(*frame, keywordText);
}

void TBrowserTabSheet::QueueAnalysis(const TPageIndexJobPtr& job) {
  IPageAnalysisPort* analysis = Analysis();
  TPageIndexer* indexer = analysis ? analysis->Indexer() : nullptr;
  if (indexer) indexer->Queue(job);
}

void TBrowserTabSheet::CancelAnalysis(TURLFrame& frame) {
  const TPageIndexJobPtr job = frame.PendingJob();
  if (!job) return;
  frame.SetPendingJob(nullptr);
  IPageAnalysisPort* analysis = Analysis();
  if (TPageIndexer* indexer = analysis ? analysis->Indexer() : nullptr) indexer->Cancel(job);
  else job->Cancelled = true;
}

void TBrowserTabSheet::KeywordsReady(TURLFrame& frame) {
  fAutoKeywords.clear();
  for (const auto& held : fFrames)
    if (const TKeywordStats* stats = held->Statistics())
      for (const auto& found : stats->Found) AddSorted(fAutoKeywords, found->Text, found->Hits);
  UpdateKeywordSummary();
  fViewer.Notify(kNotifyKeywordSummary, this, FrameRef(frame));
}

void TBrowserTabSheet::UpdateKeywordSummary() {
  std::vector<std::pair<std::string, int>> distinct;
  int frames = 0;
  for (const auto& held : fFrames) {
    const TKeywordStats* stats = held->Statistics();
    if (!stats) continue;
    if (!held->HasSubFrames()) ++frames;
    for (const auto& found : stats->Found) AddSorted(distinct, found->Text, 0);
  }
  const std::string count = distinct.empty() ? std::string("None") : std::to_string(distinct.size());
  std::string summary = frames < 2 ? fmt::sprintf("Auto-detected Project Keywords: %s", count)
                                   : fmt::sprintf("Auto-detected Project Keywords: %s (%d page frames)", count, frames);
  if (!fAutoKeywords.empty()) {
    summary += '\r';
    for (size_t i = 0; i < fAutoKeywords.size(); ++i) {
      if (i > 0) summary += ", ";
      summary += fmt::sprintf("%s (%d)", fAutoKeywords[i].first, fAutoKeywords[i].second);
    }
  }
  fKeywordSummary = summary;
}
