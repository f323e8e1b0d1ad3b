/*
 * Tests each text of an item with one keyword counter and keeps the text, so that a second counter
 * has to scan the kept texts only when a summary is wanted. BeginItem must come before an item's
 * first text, or the summary mixes two items.
 */
#include "server/SearchMatch.h"

namespace {
constexpr int kPropertyText = 2;
}

TSearchWords::TSearchWords(const TSearchBlob& settings) : fMode(settings.MatchMode) {
  Prepare(fTest, settings);
  Prepare(fCollect, settings);
}

void TSearchWords::Prepare(TKeywordStats& stats, const TSearchBlob& settings) {
  stats.MatchCase = 0;
  stats.WholeWords = settings.MatchMode == mmExactPhrase ? 1 : 0;
  stats.AddKeywordList(settings.GetSearchWords());
}

void TSearchWords::BeginItem() { fItemTexts.clear(); }

bool TSearchWords::Matches(const std::string& text) {
  if (text.empty() || Empty()) return false;
  // Kept before the test, so words from texts that did not match alone still reach the summary.
  fItemTexts.push_back(text);
  fTest.ClearResults();
  fTest.ScanText(text, kPropertyText);
  return fMode == mmAnyWord ? fTest.FoundCount > 0 : fTest.AllKeywordsFound();
}

std::string TSearchWords::FoundSummary() {
  fCollect.ClearResults();
  for (const std::string& text : fItemTexts) fCollect.ScanText(text, kPropertyText);
  return fCollect.GetFoundSummary(false);
}
