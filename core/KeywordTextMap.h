// TKeywordTextMap: where keywords may be found in one HTML text, and the
// highlight elements the keyword passes have placed in it so far.
//
// One walk over the text records, in order, the searchable segments (text
// between tags, outside scripts, comments, STYLE and IFRAME elements) and the
// highlight elements already in the page (text that is skipped but counts
// towards plain positions). A search image as long as the text holds each
// segment's upper-case text with its entities decoded and padded to their
// source length (so image offsets are text offsets) and NUL bytes everywhere
// else; a keyword without NUL bytes therefore matches in the image exactly
// where it matches inside one segment.
//
// Highlights added by the passes are not written into the text: the map
// keeps them as a sorted list of spans of the original text, splits the
// segments around them and masks their text in the image, exactly as a walk
// over the highlighted text would see it. So a pass costs one search over
// the original text, not a copy of an ever longer one. Positions are offsets
// into the original text; Virtual() gives the offset in the highlighted text.
//
// Find() gives the result a walk from a position gives: the same occurrence,
// the same plain-text position and, when asked, the same word count.
//
// The text and its upper-case copy must stay unchanged from Build() until
// the next Build(). The text ends at its first NUL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct THighlightInsert {
  int32_t Start = 0, End = 0;  // the span to wrap, inside one segment
  std::string Open;            // the opening element; "</font>" closes it
};

class TKeywordTextMap {
 public:
  static constexpr std::string_view kCloseHighlight = "</font>";

  // `skipPre` skips PRE elements, as the scan did for old browser controls.
  void Build(const std::string& text, const std::string& upper, bool skipPre);

  // The first occurrence of `key` (upper case) at or after `pos`. `plainPos`
  // advances as the walk does; with `words`, the blank runs the walk counts
  // are added to it. `at` receives the occurrence's position.
  bool Find(int32_t pos, std::string_view key, int32_t& plainPos, int32_t* words, int32_t& at);

  // Adds a pass's highlights: sorted by Start, not overlapping each other or
  // earlier ones, each inside one segment.
  void AddHighlights(std::vector<THighlightInsert>& inserts);

  // True when highlight markup stands right before the character at `pos`.
  bool MarkupBefore(int32_t pos) const { return marks_[static_cast<size_t>(pos)] != 0; }
  // The offset of `pos` in the highlighted text (after markup closing there).
  int32_t Virtual(int32_t pos) const;
  int32_t HighlightedLength() const;
  std::string Highlighted() const;

  // Blank runs as the scan counts words: CR LF pairs and TABs are blanks.
  static int32_t CountWords(std::string_view text);

 private:
  struct TItem {
    int32_t Start = 0, End = 0;
    int32_t Plain = 0;        // plain-text length: the segment's, or a highlight's run
    bool Searchable = false;  // a segment that is not blank
    bool Highlight = false;
  };

  // Sets a segment's flags from the upper-case text and writes its image.
  void MakeSegment(TItem& item);
  void AddSegment(int32_t start, int32_t end);
  void Sum();
  size_t FirstEndingAfter(int32_t pos) const;

  const std::string* text_ = nullptr;
  const std::string* upper_ = nullptr;
  std::vector<TItem> items_;
  std::vector<int64_t> sums_;  // plain length of the items before each
  std::string image_;
  std::string scratch_;
  std::vector<uint8_t> marks_;                // per position: markup right before it
  std::vector<THighlightInsert> highlights_;  // all passes, sorted
  std::vector<int64_t> openBefore_;           // opening markup of the highlights before each
};
