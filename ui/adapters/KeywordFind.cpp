/*
 * Builds a fresh keyword scanner for each call, runs every text through it in turn and reads its
 * found count only once, after the last.
 */
#include "ui/adapters/KeywordFind.h"

#include "core/OKeywordStat.h"
#include "ui/adapters/RVFindHelper.h"

namespace {
constexpr int kPageTextKind = 1;
}

bool KeywordsFoundIn(const TRVFindHelper& helper, std::initializer_list<const std::string*> texts) {
  TKeywordStats stats;
  stats.MatchCase = helper.MatchCase ? 1 : 0;
  stats.WholeWords = helper.WholeWord ? 1 : 0;
  stats.Separator = ' ';
  stats.AddKeywordsText(helper.FindText);
  for (const std::string* text : texts) stats.ScanText(*text, kPageTextKind);
  return stats.FoundCount > 0;
}
