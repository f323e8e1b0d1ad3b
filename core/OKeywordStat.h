// TKeywordStats: rates texts against a keyword list.
//
// Keywords are added once; then for each record or page: ClearResults, one
// ScanText per text (title, URL, META texts as kind 2; the body as kind 1 or
// 3), then GetStatistic, GetFoundSummary or AllKeywordsFound. Every text is
// scanned as HTML: the text between tags is searched, tags, scripts, comments,
// STYLE and IFRAME elements are not.
//
// Text kinds: 1 a page or record body whose positions matter (hits get plain-
// text coordinates, words are counted, HighlightedText is built, OnProgress
// reports); 2 a property text (hits counted without coordinates, sets the
// title flag T); 3 like 2 without the T flag.
//
// Matching compares upper-case copies (core/TextCase.h, which keeps byte
// lengths, so offsets from the copy are valid in the text). Text is UTF-8:
// bytes of 0x80 and above are word characters. Positions are byte offsets.
//
// Measures, each 0..100: Frequency, Proximity, Matches, Density, AutoRank
// (indexes 0 to 4). Sums are formed in extended precision (long double) and
// rounded half to even, so the same page gets the same rating everywhere.
//
// Not thread-safe: each user owns its object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/KeywordTextMap.h"

struct TKeywordStat {
  std::string Text;       // as given, quote characters removed
  std::string UpperText;  // Text upper-cased
  int32_t Hits = 0;       // hits in all texts since ClearResults
  uint8_t Quoted = 0;     // 1 when given in quotes: matched as a whole word
};

struct TFoundKeywordCoord {
  int32_t PlainStart = 0, PlainEnd = 0;    // in the tag-free text, PlainEnd inclusive
  int32_t SourceStart = 0, SourceEnd = 0;  // highlighted span in the scanned text, plus the base offset
  int16_t FoundEntry = 0;                  // index in Found
  int32_t HitIndex = 0;                    // index in Hits when inserted
};

struct TFoundKeywordStat : TKeywordStat {
  std::vector<TFoundKeywordCoord*> Coords;  // not owned
  int16_t KeywordIndex = 0;                 // the keyword that first found it
  int32_t PropertyHits = 0;                 // hits in kind-2 and kind-3 texts
};

class TKeywordStats {
 public:
  using TMeasure = double (TKeywordStats::*)() const;
  enum { kFrequency, kProximity, kMatches, kDensity, kAutoRank };

  TKeywordStats();

  void AddKeywordsText(std::string_view text);
  void AddKeywordList(const std::vector<std::string>& list);
  void ClearKeywords();
  void ClearResults();
  void ScanText(const std::string& text, int kind, int32_t baseOffset = 0);

  int32_t GetStatistic(int index) const;  // -1 for an index outside 0..4
  std::string GetFoundSummary(bool withCounts) const;
  const TFoundKeywordStat* GetFoundKeyword(int index) const;
  bool FindFoundKeyword(std::string_view text, int& index) const;
  const std::vector<std::string>& GetKeywordList();
  std::string GetKeywordsText() const;
  bool AllKeywordsFound() const;

  // The measures on a 0..1 scale, unrounded.
  double Frequency() const;
  double Proximity() const;
  double Matches() const;
  double Density() const;
  double AutoRank() const;

  int32_t KeywordCount = 0;  // keywords taken into account
  int32_t FoundCount = 0;
  int32_t HitCount = 0;      // hits from kind-1 texts
  std::vector<std::unique_ptr<TKeywordStat>> Keywords;
  std::vector<std::unique_ptr<TFoundKeywordCoord>> Hits;  // ascending by PlainStart
  std::vector<std::unique_ptr<TFoundKeywordStat>> Found;  // in the order first found
  std::vector<std::pair<std::string, int>> FoundIndex;    // found texts, bytewise order, index in Found
  std::function<void(int32_t percent)> OnProgress;
  std::atomic<uint8_t> Abort{0};  // stops the running scan; cleared when a scan starts
  // An owner's stop flag, polled like Abort but never cleared here: a stop
  // set before or during a scan is never lost (nullptr: none).
  const std::atomic<bool>* StopFlag = nullptr;
  uint8_t MatchCase = 1;
  uint8_t WholeWords = 0;  // every keyword a whole word, and a keyword text one phrase
  std::vector<std::string> KeywordTexts;
  char Separator = ',';
  std::string HighlightedText;
  std::string TextCopy;
  int32_t InsertedLength = 0;
  void* Owner = nullptr;
  uint8_t HighlightInserted = 0;
  uint8_t TitleHit = 0;
  std::string CurrentText, CurrentTextUpper;
  TMeasure Measures[5];
  int32_t TextLength = 0;
  int32_t WordCount = 0;
  uint8_t TextKind = 0;
  int32_t PassIndex = 0;
  int32_t PlainPos = 0;
  int32_t MaxHits = 0;  // 0: no limit; else a pass stops once HitCount reaches it

 private:
  void AddKeyword(std::string_view text);
  int ActiveKeywords() const;  // KeywordCount, at most the keywords held
  bool Stopped() const;
  void ScanKeyword(int index, int32_t baseOffset, std::vector<THighlightInsert>& inserts);
  int RecordHit(int keywordIndex, std::string foundText, int kind, std::unique_ptr<TFoundKeywordCoord> coord);

  TKeywordTextMap map_;
};
