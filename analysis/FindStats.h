// The statistics of the user's own words over one frame's body, for the
// find window's word search: made off the GUI thread from the body's HTML,
// or from the pieces of the frame script's own search ("findwords"), so a
// large page does not stall the window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/OKeywordStat.h"

class QObject;

struct TFindTerms {
  std::vector<std::string> Terms;  // each a keyword; with WholeWords one phrase each
  bool MatchCase = false;
  bool WholeWords = false;  // a match must stand between non-alphanumeric characters
};

// Scans the body's HTML as text whose positions matter (the highlighted copy
// is made); an empty term list finds nothing.
std::unique_ptr<TKeywordStats> BuildFindStats(const std::string& bodyHtml, const TFindTerms& terms);

// Statistics of the terms with nothing found yet.
std::unique_ptr<TKeywordStats> NewFindStats(const TFindTerms& terms);
// The "findwords" payload of the terms (web/host/BrowserHost.h).
std::string FindWordsPayload(const TFindTerms& terms);
// Adds a piece of the "findwords" answer: its new found texts in the order
// told, and a hit of its found text for each mark's name. False when a name
// names no found text (that mark is not counted).
bool AddFoundPiece(TKeywordStats& stats, const std::vector<std::string>& found, const std::vector<std::string>& names);

// The same on a pool thread; `done` runs on `context`'s thread, never once
// `context` is gone.
void BuildFindStatsAsync(std::string bodyHtml, TFindTerms terms, QObject* context,
                         std::function<void(std::unique_ptr<TKeywordStats> stats)> done);
