// A page-analysis stand-in for tab page tests: a real indexer thread, the
// open project's keywords, and what the tab hands the view frame and the
// main window (leave-page entries, closed frames, tab strip refreshes).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "web/tab/OURLFrame.h"
#include "web/tab/PageAnalysisPort.h"
#include "web/tab/PageIndexer.h"

struct TRecordingAnalysis final : IPageAnalysisPort {
  explicit TRecordingAnalysis(TPageIndexer::TScanner scanner = {}) : Indexer_(nullptr, std::move(scanner)) {
    Indexer_.Start();
  }

  bool Open = true;
  std::string Keywords = "patent, laser";
  TPageIndexer Indexer_;
  bool CancelLeaving = false;
  std::vector<TNavigationEntry> Left;    // entries LeavePage saw
  std::vector<TNavigationEntry> Closed;  // entries of frames that went, in order
  int Refreshes = 0;

  bool ProjectOpen() const override { return Open; }
  std::string ProjectKeywordText() const override { return Keywords; }
  TPageIndexer* Indexer() override { return &Indexer_; }
  void LeavePage(TBrowserTabSheet&, const TNavigationEntry& entry, bool& cancel) override {
    Left.push_back(entry);
    cancel = CancelLeaving;
  }
  void FramesClosed(TBrowserTabSheet&, const std::vector<const TURLFrame*>& frames) override {
    for (const TURLFrame* frame : frames) Closed.push_back(frame->Entry());
  }
  void RefreshTabStrip(TBrowserTabSheet&) override { ++Refreshes; }
};
