/*
 * Tests the keyword map against a plain reference. WalkFind searches HTML the slow way, and the
 * map must give the same hit, place, plain-text position and word count for random pages, many
 * start positions and a fixed set of keys. A second test adds highlights to a map and compares it
 * with a new map built from the highlighted text, converting places with Virtual. Both finders are
 * wrapped as TFinder so that ExpectSameFinds can compare any pair.
 */
#include "core/KeywordTextMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "core/HtmlScan.h"
#include "core/TextCase.h"

namespace {

// The walk the scan makes, step by step over the raw text: each
// segment up to the next "<" decoded with padding and searched, then one tag
// read and the element it opens skipped as its name says.
bool WalkFind(const std::string& text, const std::string& upper, int32_t pos, const std::string& key,
              int32_t& plainPos, int32_t* words, int32_t& at, std::vector<int32_t>* segments = nullptr) {
  // The search runs over the upper-cased text, while words before a hit are counted in the
  // original at the same offsets. Both strings must therefore have the same length byte for byte.
  const char* base = upper.c_str();
  const char* p = base + pos;
  THtmlTagView tag;
  std::string comment;
  bool closed;
  // Reads tags until the closing one of that name or the end of the text. Nested elements are not
  // counted: the first closing tag ends the skip.
  auto skipUntil = [&](const char* name) {
    for (;;) {
      bool more = ReadHtmlTagView(p, tag, false);
      if ((tag.Closing && SameHtmlName(tag.Name, name)) || !more) return;
    }
  };
  for (;;) {
    const char* start = p;
    while (*p && *p != '<') ++p;
    // Collects every offset of the segment, including the one of the "<" or the end behind it:
    // these are the places where a search may resume.
    if (segments)
      for (const char* q = start; q <= p; ++q) segments->push_back(static_cast<int32_t>(q - base));
    // Padding keeps the decoded text as long as the raw one, so an offset found in it can be added
    // to the segment's start to give a place in the page.
    const std::string decoded = DecodeHtmlText(std::string_view(start, p - start), true);
    // std::string::find would report an empty key at offset 0 at once. Here it never matches, so a
    // walk with an empty key passes through the whole page, which the tests use to collect
    // positions.
    const size_t o = key.empty() || key.find('\0') != std::string::npos ? std::string::npos : decoded.find(key);
    if (o != std::string::npos) {
      at = static_cast<int32_t>(start - base + o);
      // The plain position ends behind the hit, not at its start: a hit at offset 3 of the segment
      // with a key of 4 bytes adds 7.
      plainPos += static_cast<int32_t>(o + key.size());
      // Counts only from the segment's start to the end of the hit; the segments before it were
      // added as they were passed.
      if (words) *words += TKeywordTextMap::CountWords(std::string_view(text).substr(start - base, at + key.size() - (start - base)));
      return true;
    }
    if (words && !IsBlankText(decoded)) *words += TKeywordTextMap::CountWords(decoded);
    plainPos += static_cast<int32_t>(decoded.size());
    if (!*p || !ReadHtmlTagView(p, tag, false)) return false;
    // A closing tag opens nothing, so there is nothing to skip and the next segment begins right
    // behind it.
    if (tag.Closing) continue;
    if (SameHtmlName(tag.Name, "SCRIPT")) SkipScriptBlock(p, closed);
    else if (tag.Name == "!--") ReadHtmlComment(p, comment, closed);
    else if (SameHtmlName(tag.Name, "IFRAME")) skipUntil("IFRAME");
    else if (SameHtmlName(tag.Name, "STYLE")) skipUntil("STYLE");
    else if (SameHtmlName(tag.Name, "FONT")) {
      // Only a FONT with ID=HIGHLIGHT is special. The text in other FONT elements is searched like
      // the rest.
      bool highlight = false;
      for (int i = 0; i < tag.Count; ++i)
        highlight |= SameHtmlName(tag.Attributes[i].Name, "ID") && SameHtmlName(tag.Attributes[i].Value, "HIGHLIGHT");
      if (!highlight) continue;
      const char* run = p;
      while (*run && *run != '<') ++run;
      // Highlighted text is not searched, but its raw length still counts: "word" in a highlight
      // moves the plain position by 4 and adds no words. Skipped scripts, styles, frames and
      // comments move it by nothing.
      plainPos += static_cast<int32_t>(run - p);
      p = run;
      skipUntil("FONT");
    }
  }
}

// The pieces are meant to clash when joined: "wo" and "rd" can form a word across a border,
// comments and tags may stay open, closing tags may come alone, and a quoted attribute contains
// ">".
const char* kPieces[] = {
    "word ", "Word", " ", "\r\n", "\t", "caf\xC3\xA9", "<b>", "</b>", "<p class=x>", "&amp;", "&eacute;", "&#233;",
    "&nbsp;", "AT&T", "<script>if (a<b) x='</i>';</script>", "<script>w</script>", "<!-- word -->", "<!-- open",
    "<style>word</style>", "</style>", "<iframe>word</iframe>", "<font id=highlight>word</font>", "<font>word</font>",
    "<a title='w>x'>", "<", ">", "&", ";", "<br>", "-", "\xD0\xB4\xD0\xB0", "<PRE>word</pre>", "wo", "rd"};

std::string RandomHtml(std::mt19937& rng, int pieces) {
  std::string s;
  for (int i = 0; i < pieces; ++i) s += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
  return s;
}

// The keys are in upper case because the searched text is. The first three are also the ones the
// highlight test wraps, so their place in the list matters.
const std::string kKeys[] = {"WORD", "WO", "CAF\xC3\x89", "& ", " ", "AT&T", "\xD0\x94\xD0\x90", "-", "&", ";", "RD", ""};

// All four fields are compared, so two finders must agree on the plain position and the words even
// when nothing is found. At then stays at -1.
struct TFindResult {
  bool Found = false;
  int32_t At = -1, Plain = 0, Words = 0;
  bool operator==(const TFindResult&) const = default;
};
using TFinder = std::function<TFindResult(int32_t pos, const std::string& key, bool countWords)>;

// The finder keeps a reference, so the map must outlive it, and highlights added later show in its
// results. Each call starts its counts from 0.
TFinder FinderOf(TKeywordTextMap& map) {
  return [&map](int32_t pos, const std::string& key, bool countWords) {
    TFindResult r;
    r.Found = map.Find(pos, key, r.Plain, countWords ? &r.Words : nullptr, r.At);
    return r;
  };
}

// Both finders give the same result at every position, for every key, with
// and without counting words.
void ExpectSameFinds(const TFinder& a, const TFinder& b, const std::vector<int32_t>& positions,
                     const std::string& text) {
  // The assertion below leaves only this helper, so callers must ask HasFatalFailure to stop their
  // own rounds.
  for (const std::string& key : kKeys)
    for (int32_t pos : positions)
      for (bool countWords : {false, true}) {
        const TFindResult x = a(pos, key, countWords), y = b(pos, key, countWords);
        ASSERT_TRUE(x == y) << text << " | " << key << " | " << pos << " | " << x.Found << x.At << "," << x.Plain
                            << "," << x.Words << " vs " << y.Found << y.At << "," << y.Plain << "," << y.Words;
      }
}

}  // namespace

TEST(KeywordTextMap, FindAgreesWithTheWalk) {
  // A fixed seed gives the same pages on every run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    const std::string text = RandomHtml(rng, 1 + rng() % 25), upper = UpperCase(text);
    TKeywordTextMap map;
    map.Build(text, upper, false);
    // A scan starts at 0 and resumes only inside the segments it searched.
    std::vector<int32_t> positions;
    int32_t ignored = 0, at = 0;
    WalkFind(text, upper, 0, "", ignored, nullptr, at, &positions);
    ExpectSameFinds(FinderOf(map), [&](int32_t pos, const std::string& key, bool countWords) {
      TFindResult r;
      r.Found = WalkFind(text, upper, pos, key, r.Plain, countWords ? &r.Words : nullptr, r.At);
      return r;
    }, positions, text);
    if (HasFatalFailure()) return;
  }
}

TEST(KeywordTextMap, HighlightsEqualAFreshWalkOfTheHighlightedText) {
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomHtml(rng, 1 + rng() % 20), upper = UpperCase(text);
    TKeywordTextMap map;
    map.Build(text, upper, false);
    std::vector<std::pair<int32_t, int32_t>> runs;
    std::string expected = text;
    // Two passes wrap some occurrences of a key, left to right.
    for (int pass = 0; pass < 2; ++pass) {
      // Picks WORD, WO or CAFÉ. The second pass may pick a key that overlaps earlier highlights,
      // which the map must then pass over.
      const std::string key = kKeys[rng() % 3];
      std::vector<THighlightInsert> inserts;
      int32_t pos = 0, plain = 0, at;
      while (map.Find(pos, key, plain, nullptr, at)) {
        // Wraps about two of three hits and leaves the others plain. The places refer to the
        // original text, not to the highlighted one.
        if (rng() % 3) inserts.push_back({at, at + static_cast<int32_t>(key.size()), "<font id=\"highlight\" name=\"1\">"});
        pos = at + static_cast<int32_t>(key.size());
      }
      // Goes from the last hit to the first, and inserts the end tag before the start tag, so that
      // no insertion shifts a place still to be used. Virtual knows only the earlier passes here,
      // which is why AddHighlights comes after this loop.
      for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) {
        expected.insert(map.Virtual(it->End), "</font>");
        expected.insert(map.Virtual(it->Start), it->Open);
        runs.push_back({it->Start, it->End});
      }
      map.AddHighlights(inserts);
      ASSERT_EQ(map.Highlighted(), expected);
      ASSERT_EQ(map.HighlightedLength(), static_cast<int32_t>(expected.size()));
    }
    const std::string upperExpected = UpperCase(expected);
    TKeywordTextMap fresh;
    fresh.Build(expected, upperExpected, false);
    std::vector<int32_t> positions;
    int32_t ignored = 0, at = 0;
    WalkFind(text, upper, 0, "", ignored, nullptr, at, &positions);
    // Resume points lie outside the highlights' runs.
    positions.erase(std::remove_if(positions.begin(), positions.end(), [&](int32_t p) {
      // Both ends of a run stay in the list; only places strictly between them are dropped.
      for (auto [s, e] : runs)
        if (p > s && p < e) return true;
      return false;
    }), positions.end());
    const TFinder onFresh = FinderOf(fresh);
    ExpectSameFinds([&](int32_t pos, const std::string& key, bool countWords) {
      TFindResult r = FinderOf(map)(pos, key, countWords);
      // Only a real hit is converted to its place in the highlighted text; the -1 of a miss must
      // stay as it is to equal the other side.
      if (r.Found) r.At = map.Virtual(r.At);
      return r;
    }, [&](int32_t pos, const std::string& key, bool countWords) {
      // The new map knows only the highlighted text, so the start position is converted before the
      // search and its hit needs no conversion.
      return onFresh(map.Virtual(pos), key, countWords);
    }, positions, expected);
    if (HasFatalFailure()) return;
  }
}

TEST(KeywordTextMap, CountWords) {
  // What is counted are the gaps, not the words: "one" gives 0, and two spaces in a row count
  // once. A leading blank counts too, so " a\tb\r\nc" gives 3. A CR or LF alone is no gap, but the
  // pair is.
  struct Case {
    const char* text;
    int32_t words;
  } cases[] = {{"", 0}, {"one", 0}, {"one two  three", 2}, {" a\tb\r\nc", 3}, {"a\rb\nc", 0}, {"a \r\n b", 1}};
  for (const Case& c : cases) EXPECT_EQ(TKeywordTextMap::CountWords(c.text), c.words) << c.text;
}
