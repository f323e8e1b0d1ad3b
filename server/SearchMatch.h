// TSearchWords: does a text hold the words of a project search?
//
// Two keyword-statistics objects share the search's words (upper-cased,
// matched without regard to case; an exact phrase as one whole-word
// keyword): one tests each text on its own, the other collects what the
// texts of one item held, for the hit's found-keyword summary.
//
// A text matches when, scanned as plain property text, any word was found
// (match mode 0) or every word was found (modes 1 and 2).
//
// Not thread-safe: one object per running search.
#pragma once

#include <string>
#include <vector>

#include "core/OKeywordStat.h"
#include "core/records/SearchBlob.h"

class TSearchWords {
 public:
  explicit TSearchWords(const TSearchBlob& settings);

  // Starts a new item: forgets the texts the previous one held.
  void BeginItem();
  bool Matches(const std::string& text);
  // The keywords found in the current item's texts so far, ", "-separated.
  std::string FoundSummary();
  bool Empty() const { return fTest.Keywords.empty(); }

 private:
  static void Prepare(TKeywordStats& stats, const TSearchBlob& settings);

  TKeywordStats fTest, fCollect;
  uint8_t fMode;
  // The item's texts, collected only when a summary is asked for: most
  // items never match, and scanning each text once is then enough.
  std::vector<std::string> fItemTexts;
};
