/*
 * Finds a set of keywords in texts, records where they occur, and turns the records into relevance
 * measures from 0 to 1. Keywords are added first; ScanText then runs one ScanKeyword pass per
 * active keyword over a shared text map, and each counted occurrence goes through RecordHit into
 * the found words and, for text kind 1, into the ordered hit list. Hits add up over successive
 * ScanText calls until ClearResults or ClearKeywords empties them, so several texts can feed one
 * ranking.
 */
#include "core/OKeywordStat.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "core/BinarySearch.h"
#include "core/BrowserVersion.h"
#include "core/TextCase.h"

namespace {

std::string_view TrimKeywordView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Round half to even, independent of the floating-point environment.
int32_t RoundHalfEven(long double x) {
  const long double low = std::floor(x);
  const long double diff = x - low;
  long double r = low;
  // An exact half goes up only when the lower integer is odd: 2.5 gives 2 and 3.5 gives 4.
  if (diff > 0.5L || (diff == 0.5L && std::fmod(low, 2.0L) != 0)) r = low + 1;
  return static_cast<int32_t>(r);
}

// Measures are kept as float64 after an extended-precision step.
double Store(long double x) { return static_cast<double>(x); }

bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters a found word extends over.
bool IsWordChar(char c) {
  if (IsAlnum(c) || IsHighByte(c)) return true;
  switch (c) {
    case '$': case '\'': case '-': case '.': case '/': case ':': case '?': case '@': case '\\':
      return true;
    default:
      return false;
  }
}

std::string HighlightOpen(int entry) {
  return fmt::sprintf("<font id=\"highlight\" name=\"%d\" color=\"#FFFFFF\" style=\"BACKGROUND-COLOR: #000080\">",
                      entry);
}

bool SkipPreBlocks() {
  // Old browser controls showed PRE text apart; ours is never that old.
  static const bool skip = BrowserControlVersion() <= 4.0f;
  return skip;
}

}  // namespace

// This order fixes the index GetStatistic takes: 0 frequency, 1 proximity, 2 matches, 3 density, 4
// the combined rank.
TKeywordStats::TKeywordStats()
    : Measures{&TKeywordStats::Frequency, &TKeywordStats::Proximity, &TKeywordStats::Matches,
               &TKeywordStats::Density, &TKeywordStats::AutoRank} {}

void TKeywordStats::AddKeyword(std::string_view text) {
  if (TrimKeywordView(text).empty()) return;
  // Duplicates are compared before the quotes come off, as given.
  for (const auto& k : Keywords)
    if (k->Text == text) return;
  auto keyword = std::make_unique<TKeywordStat>();
  auto isQuote = [](char c) { return c == '"' || c == '\''; };
  keyword->Quoted = isQuote(text.front()) && isQuote(text.back()) ? 1 : 0;
  for (char c : text)
    if (!isQuote(c)) keyword->Text += c;
  keyword->UpperText = UpperCase(keyword->Text);
  Keywords.push_back(std::move(keyword));
}

void TKeywordStats::AddKeywordsText(std::string_view text) {
  // In whole-word mode the text is one phrase: separators do not split it.
  if (WholeWords) {
    KeywordCount = 1;
    AddKeyword(TrimKeywordView(text));
    return;
  }
  std::string joined;
  joined.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR LF pair is dropped with nothing in its place, so "ab" CR LF "cd" reads as "abcd".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    joined += text[i];
  }
  const size_t length = joined.size();
  // The walk below runs while i < length, so it would never visit a text of one character.
  if (length == 1) AddKeyword(joined);
  // A 1-based walk: after a separator (and at the start) take the text up to
  // the next separator; the walk then moves on by the trimmed length.
  size_t i = 1;
  bool take = true;
  while (i < length) {
    if (joined[i - 1] == Separator) {
      ++i;
      take = true;
    }
    if (take) {
      size_t end = joined.find(Separator, i - 1);
      if (end == std::string::npos) end = length;
      const std::string_view part = TrimKeywordView(std::string_view(joined).substr(i - 1, end - (i - 1)));
      AddKeyword(part);
      // With a comma as separator, "ab,cd" takes "ab" at i = 1 and moves to 3, the comma; the next
      // turn steps to 4 and takes "cd". An empty part leaves i in place but turns take off, so the
      // next turn still advances.
      i += part.size();
      take = false;
    } else {
      ++i;
    }
  }
  KeywordCount = static_cast<int32_t>(Keywords.size());
}

void TKeywordStats::AddKeywordList(const std::vector<std::string>& list) {
  for (const std::string& s : list) AddKeyword(s);
  KeywordCount = static_cast<int32_t>(Keywords.size());
}

void TKeywordStats::ClearKeywords() {
  Keywords.clear();
  KeywordCount = 0;
  ClearResults();
}

void TKeywordStats::ClearResults() {
  for (auto& k : Keywords) k->Hits = 0;
  // Hits owns the coordinates that the Found entries point to, so both lists are emptied together.
  Hits.clear();
  Found.clear();
  FoundIndex.clear();
  FoundCount = HitCount = WordCount = PassIndex = 0;
  TitleHit = 0;
  TextKind = 0;
  CurrentText.clear();
  CurrentTextUpper.clear();
}

int TKeywordStats::ActiveKeywords() const {
  // KeywordCount can exceed the list: whole-word mode sets it to 1 even when a blank text added
  // nothing. The clamp keeps loops over Keywords in range.
  return std::clamp<int>(KeywordCount, 0, static_cast<int>(Keywords.size()));
}

// Files one occurrence under its exact text, letter case included, and returns its index in Found.
// Found keeps the order of discovery, so indexes already written into highlights and coordinates
// stay valid, while FoundIndex lists the same entries sorted by text for the binary search.
int TKeywordStats::RecordHit(int keywordIndex, std::string foundText, int kind,
                             std::unique_ptr<TFoundKeywordCoord> coord) {
  int slot;
  int entry;
  if (BinarySearch(0, static_cast<int>(FoundIndex.size()) - 1, slot,
                   [&](int i) { return FoundIndex[i].first.compare(foundText); })) {
    entry = FoundIndex[slot].second;
  } else {
    auto found = std::make_unique<TFoundKeywordStat>();
    found->UpperText = UpperCase(foundText);
    found->Text = foundText;
    found->KeywordIndex = static_cast<int16_t>(keywordIndex);
    entry = static_cast<int>(Found.size());
    Found.push_back(std::move(found));
    FoundIndex.insert(FoundIndex.begin() + slot, {std::move(foundText), entry});
    ++FoundCount;
  }
  TFoundKeywordStat& found = *Found[entry];
  ++found.Hits;
  ++Keywords[keywordIndex]->Hits;
  if (kind == 1) {
    coord->FoundEntry = static_cast<int16_t>(entry);
    int at;
    const int32_t start = coord->PlainStart;
    BinarySearch(0, static_cast<int>(Hits.size()) - 1, at,
                 [&](int i) { return Hits[i]->PlainStart < start ? -1 : Hits[i]->PlainStart > start ? 1 : 0; });
    coord->HitIndex = at;
    // The raw pointer outlives the move below, since Hits takes over the same heap object.
    // Inserting at the searched place keeps Hits ordered by PlainStart, which Proximity relies on.
    found.Coords.push_back(coord.get());
    Hits.insert(Hits.begin() + at, std::move(coord));
    ++HitCount;
  } else {
    ++found.PropertyHits;
  }
  return entry;
}

// Positions here are offsets into the text as given; the highlights of
// earlier passes live in the map, which says where their markup stands and
// what an offset is in the highlighted text.
void TKeywordStats::ScanKeyword(int index, int32_t baseOffset, std::vector<THighlightInsert>& inserts) {
  const TKeywordStat& keyword = *Keywords[index];
  const std::string_view key = keyword.UpperText;
  const int32_t klen = static_cast<int32_t>(key.size());
  const int32_t length = static_cast<int32_t>(CurrentText.size());
  // Words are counted only in the first pass over a kind 1 text, or each further keyword would
  // count them again.
  int32_t* words = TextKind == 1 && PassIndex == 0 ? &WordCount : nullptr;
  InsertedLength = 0;
  PlainPos = 0;
  int32_t pos = 0;
  int32_t spanFloor = 0;  // end of this pass's last highlighted span

  // Whether an occurrence's edge at `edge`, next to the character at
  // `index`, separates words: highlight markup and the text's ends do, as
  // does any character that is not a letter or digit.
  auto wordEdge = [&](int32_t edge, int32_t index) {
    if (index < 0 || index >= length || map_.MarkupBefore(edge)) return true;
    return !IsAlnum(CurrentText[index]) && !IsHighByte(CurrentText[index]);
  };
  // After an occurrence that does not count, or a quoted one, the scan steps
  // one character past its end, but never over the "<" of a tag.
  auto stepPast = [&](int32_t end) {
    if (end >= length || map_.MarkupBefore(end) || CurrentText[end] == '<' || CurrentText[end] == '\0') return end;
    ++end;
    while (end < length && (static_cast<unsigned char>(CurrentText[end]) & 0xC0) == 0x80) ++end;
    return end;
  };

  // HitCount grows for kind 1 alone, so occurrences in other kinds never use up MaxHits; 0 or less
  // means no limit.
  while (!Stopped() && !(MaxHits > 0 && HitCount >= MaxHits)) {
    int32_t at;
    if (!map_.Find(pos, key, PlainPos, words, at)) break;
    const int32_t end = at + klen;
    const int32_t plainStart = PlainPos - klen;
    const bool caseOK = !MatchCase || CurrentText.compare(static_cast<size_t>(at), key.size(), keyword.Text) == 0;
    bool counted = false;
    int32_t spanStart = at, spanEnd = end, sourceStart = at, sourceEnd = end;
    // The found text is the whole word around the occurrence; a span to be
    // highlighted never reaches back into the previous one.
    auto buildSpan = [&](int32_t floor) {
      while (spanStart > floor && !map_.MarkupBefore(spanStart) && IsWordChar(CurrentText[spanStart - 1])) --spanStart;
      while (spanEnd < length && !map_.MarkupBefore(spanEnd) && IsWordChar(CurrentText[spanEnd])) ++spanEnd;
    };
    if ((keyword.Quoted || WholeWords) && caseOK) {
      // A quoted "cat" counts in "cat-like", since the hyphen is a word edge, but not in "cats".
      // The found text grows to "cat-like", while the highlight keeps to the three matched bytes.
      if (wordEdge(at, at - 1) && wordEdge(end, end)) {
        buildSpan(0);
        counted = true;
      }
      pos = stepPast(end);
    } else if (caseOK) {
      buildSpan(spanFloor);
      sourceStart = spanStart;
      sourceEnd = spanEnd;
      counted = true;
      // Here the highlight covers the whole word and the scan resumes behind it, so "an" in
      // "banana" gives one hit, not two.
      pos = spanEnd;
    } else {
      pos = stepPast(end);
    }
    TitleHit = TextKind == 2 ? 1 : 0;
    if (!counted) continue;

    auto coord = std::make_unique<TFoundKeywordCoord>();
    coord->PlainStart = plainStart;
    coord->PlainEnd = plainStart + (spanEnd - spanStart) - 1;
    coord->SourceStart = map_.Virtual(sourceStart) + baseOffset;
    coord->SourceEnd = map_.Virtual(sourceEnd) + baseOffset;
    const int entry =
        RecordHit(index, CurrentText.substr(static_cast<size_t>(spanStart), static_cast<size_t>(spanEnd - spanStart)),
                  TextKind, std::move(coord));
    spanFloor = sourceEnd;
    if (TextKind == 1) {
      // The highlight wraps the span in this text (the base offset only
      // places coordinates in a larger document).
      THighlightInsert insert;
      insert.Start = sourceStart;
      insert.End = sourceEnd;
      insert.Open = HighlightOpen(entry);
      InsertedLength += static_cast<int32_t>(insert.Open.size() + TKeywordTextMap::kCloseHighlight.size());
      inserts.push_back(std::move(insert));
      HighlightInserted = 1;
    }
  }
}

bool TKeywordStats::Stopped() const {
  // ScanText resets Abort for each text but leaves StopFlag alone, so a stop set there also holds
  // for later texts.
  return Abort.load(std::memory_order_relaxed) || (StopFlag && StopFlag->load(std::memory_order_relaxed));
}

// Runs the active keywords over one text, whose map is built once and carries the highlights from
// pass to pass. Kinds 1 and 3 keep a copy of the text, but only kind 1 is highlighted and reports
// progress.
void TKeywordStats::ScanText(const std::string& text, int kind, int32_t baseOffset) {
  HighlightInserted = 0;
  CurrentText = text;
  TextKind = static_cast<uint8_t>(kind);
  CurrentTextUpper = UpperCase(CurrentText);
  Abort = 0;
  TextLength = static_cast<int32_t>(CurrentText.size());
  PassIndex = 0;
  const bool keepsCopy = kind == 1 || kind == 3;
  if (keepsCopy) HighlightedText = TextCopy = CurrentText;
  if (!CurrentText.empty() && !Stopped()) {
    map_.Build(CurrentText, CurrentTextUpper, SkipPreBlocks());
    const int n = ActiveKeywords();
    std::vector<THighlightInsert> inserts;
    for (int i = 0; i < n; ++i) {
      inserts.clear();
      ScanKeyword(i, baseOffset, inserts);
      // Later passes see the text with these highlights, and skip them, so no
      // keyword matches inside an earlier one's.
      if (kind == 1 && !inserts.empty()) {
        map_.AddHighlights(inserts);
        TextLength = map_.HighlightedLength();
      }
      if (kind == 1 && OnProgress) {
        // Three keywords report 0, 50 and 100. A single one takes the fixed value, since n - 1
        // would be a zero divisor.
        const long double percent = n < 2 ? 100.0L : static_cast<long double>(i) / (n - 1) * 100.0L;
        HighlightedText = map_.Highlighted();
        OnProgress(RoundHalfEven(percent));
      }
      ++PassIndex;
    }
    if (kind == 1) HighlightedText = map_.Highlighted();
  }
  CurrentText.clear();
  CurrentTextUpper.clear();
}

// A keyword with one hit adds a flat 0.16, one with more adds 1 - 1/hits divided by n: two
// keywords with 1 and 4 hits give 0.16 + 0.75 / 2 = 0.535. The flat part is not divided, so seven
// single hits sum to 1.12 and need the cap.
double TKeywordStats::Frequency() const {
  const int n = ActiveKeywords();
  if (n <= 0) return 0;
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    const int32_t hits = Keywords[k]->Hits;
    if (hits == 1) sum = Store(sum + 0.16L);
    else if (hits > 1) sum = Store(sum + (1.0L - 1.0L / hits) / n);
  }
  return std::min(sum, 1.0);
}

double TKeywordStats::Matches() const {
  const int n = ActiveKeywords();
  if (n <= 0) return 0;
  int matched = 0;
  for (int k = 0; k < n; ++k) matched += Keywords[k]->Hits >= 1;
  return Store(static_cast<long double>(matched) / n);
}

// Rates how closely the hits stand together. Two different words at 0..2 and 10..14 leave a gap of
// 10 - 2 - 1 = 7; less the two found words that is 5, over a stretch of 14, giving 1 - 5/14, about
// 0.64.
double TKeywordStats::Proximity() const {
  if (ActiveKeywords() <= 0) return 0;
  int64_t gaps = 0, low = 0, high = 0;
  for (size_t i = 0; i < Hits.size(); ++i) {
    const TFoundKeywordCoord& hit = *Hits[i];
    if (i == 0) low = hit.PlainStart;
    high = std::max<int64_t>(high, hit.PlainEnd);
    if (i > 0 && Hits[i - 1]->PlainEnd > 0) gaps += hit.PlainStart - Hits[i - 1]->PlainEnd - 1;
  }
  if (FoundCount > 0 && gaps == 0) return 1.0;
  gaps -= FoundCount;
  if (high - low <= 0) return 0;
  const double p = Store(1.0L - static_cast<long double>(gaps) / (high - low));
  return std::clamp(p, 0.0, 1.0);
}

// Hits of every text kind are summed, while words are counted in kind 1 texts alone, hence the cap
// at 1.
double TKeywordStats::Density() const {
  if (ActiveKeywords() <= 0 || WordCount <= 0) return 0;
  int64_t hits = 0;
  for (const auto& f : Found) hits += f->Hits;
  return std::min(Store(static_cast<long double>(hits) / WordCount), 1.0);
}

double TKeywordStats::AutoRank() const {
  if (ActiveKeywords() <= 0) return 0;
  const long double t = TitleHit ? 1.0L : 0.0L;
  // The weights add up to 1 and no part exceeds 1, so neither does the rank. A title hit with
  // frequency 0.5, all keywords matched and proximity 0 gives 0.1 + 0.3 + 0.25 = 0.65.
  return Store(0.1L * t + 0.6L * Frequency() + 0.25L * Matches() + 0.05L * Proximity());
}

int32_t TKeywordStats::GetStatistic(int index) const {
  if (index < 0 || index > 4) return -1;
  return RoundHalfEven(static_cast<long double>((this->*Measures[index])()) * 100.0L);
}

std::string TKeywordStats::GetFoundSummary(bool withCounts) const {
  std::string summary;
  for (size_t i = 0; i < Found.size(); ++i) {
    summary += Found[i]->Text;
    if (withCounts) summary += "(" + std::to_string(Found[i]->Hits) + ")";
    // Tested after a whole entry, so the summary can pass 1000 bytes but never ends in a cut word
    // or a comma.
    if (summary.size() >= 1000) break;
    if (i + 1 < Found.size()) summary += ", ";
  }
  return summary;
}

const TFoundKeywordStat* TKeywordStats::GetFoundKeyword(int index) const {
  return index >= 0 && index < static_cast<int>(Found.size()) ? Found[index].get() : nullptr;
}

bool TKeywordStats::FindFoundKeyword(std::string_view text, int& index) const {
  int slot;
  const bool found = BinarySearch(0, static_cast<int>(FoundIndex.size()) - 1, slot,
                                  [&](int i) { return std::string_view(FoundIndex[i].first).compare(text); });
  // The index refers to Found, as GetFoundKeyword expects, not to the sorted slot.
  index = found ? FoundIndex[slot].second : -1;
  return found;
}

const std::vector<std::string>& TKeywordStats::GetKeywordList() {
  KeywordTexts.clear();
  for (const auto& k : Keywords) KeywordTexts.push_back(k->Text);
  return KeywordTexts;
}

std::string TKeywordStats::GetKeywordsText() const {
  std::string text;
  for (size_t i = 0; i < Keywords.size(); ++i) {
    if (i) text += ", ";
    text += Keywords[i]->Text;
  }
  return text;
}

// Looks at every held keyword, not just the active ones; with none held the answer is false.
bool TKeywordStats::AllKeywordsFound() const {
  if (Keywords.empty()) return false;
  for (const auto& k : Keywords)
    if (k->Hits < 1) return false;
  return true;
}
