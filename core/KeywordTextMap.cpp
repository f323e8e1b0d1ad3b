/*
 * Maps a page's HTML source to its searchable text, finds keywords in it and wraps highlights in
 * markup. Build cuts the source into segments between tags, ordered by position, and fills image_,
 * a copy as long as the source with decoded text from the upper string and NUL bytes where tags
 * stand. Find searches that copy, AddHighlights splits the segments and records the markup, and
 * Virtual and Highlighted apply it without changing the source. Build has to run first and keeps
 * pointers to both strings, so they must outlive the map's use.
 */
#include "core/KeywordTextMap.h"

#include <algorithm>
#include <cstring>

#include "core/HtmlScan.h"

namespace {

// Leftmost occurrence of `key` in `hay`, or npos.
size_t Search(std::string_view hay, std::string_view key) {
  if (key.size() > hay.size()) return std::string_view::npos;
  const void* hit = memmem(hay.data(), hay.size(), key.data(), key.size());
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - hay.data()) : std::string_view::npos;
}

bool IsHighlightElement(const THtmlTagView& tag) {
  for (int i = 0; i < tag.Count; ++i)
    if (SameHtmlName(tag.Attributes[i].Name, "ID") && SameHtmlName(tag.Attributes[i].Value, "HIGHLIGHT"))
      return true;
  return false;
}

// Reads tags until the closing tag named `upperName` (or the end).
void SkipTagsUntilClosing(const char*& p, std::string_view upperName) {
  THtmlTagView tag;
  for (;;) {
    const bool more = ReadHtmlTagView(p, tag, false);
    if ((tag.Closing && SameHtmlName(tag.Name, upperName)) || !more) return;
  }
}

}  // namespace

// The result is the number of blank runs, not of words: "one  two\r\nthree" gives 2. CR LF
// together count as one blank, while a lone CR or LF is none.
int32_t TKeywordTextMap::CountWords(std::string_view text) {
  int32_t runs = 0;
  bool inRun = false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool blank = text[i] == ' ' || text[i] == '\t';
    if (!blank && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      blank = true;
      ++i;
    }
    if (blank && !inRun) ++runs;
    inRun = blank;
  }
  return runs;
}

void TKeywordTextMap::MakeSegment(TItem& item) {
  const std::string_view piece(upper_->data() + item.Start, static_cast<size_t>(item.End - item.Start));
  item.Highlight = false;
  item.Searchable = !IsBlankText(piece);
  // Plain takes the source length, entities included; a blank segment counts as nothing.
  item.Plain = item.Searchable ? item.End - item.Start : 0;
  char* image = image_.data() + item.Start;
  if (!item.Searchable) {
    std::memset(image, 0, piece.size());
  } else if (piece.find('&') == std::string_view::npos) {
    std::memcpy(image, piece.data(), piece.size());
  } else {
    scratch_.clear();
    DecodeHtmlTextTo(piece, true, scratch_);
    // The copy is cut at the piece's length, so decoded text cannot spill into the bytes of the
    // next segment.
    std::memcpy(image, scratch_.data(), std::min(scratch_.size(), piece.size()));
  }
}

void TKeywordTextMap::AddSegment(int32_t start, int32_t end) {
  TItem item;
  item.Start = start;
  item.End = end;
  MakeSegment(item);
  items_.push_back(item);
}

void TKeywordTextMap::Sum() {
  // sums_[i] is the plain length of the items before i: lengths 3, 0 and 5 give 0, 3, 3, 8. Find
  // subtracts two entries to get a stretch, so this must run again whenever items_ changes.
  sums_.resize(items_.size() + 1);
  sums_[0] = 0;
  for (size_t i = 0; i < items_.size(); ++i) sums_[i + 1] = sums_[i] + items_[i].Plain;
}

void TKeywordTextMap::Build(const std::string& text, const std::string& upper, bool skipPre) {
  text_ = &text;
  upper_ = &upper;
  items_.clear();
  highlights_.clear();
  // The single zero entry lets Virtual and HighlightedLength work before there are highlights.
  openBefore_.assign(1, 0);
  marks_.assign(text.size() + 1, 0);
  image_.assign(text.size(), '\0');
  const char* base = text.c_str();
  const char* p = base;
  THtmlTagView tag;
  std::string comment;
  bool closed;
  for (;;) {
    const char* start = p;
    while (*p && *p != '<') ++p;
    if (p > start) AddSegment(static_cast<int32_t>(start - base), static_cast<int32_t>(p - base));
    if (!*p || !ReadHtmlTagView(p, tag, false)) break;
    // The rules are for the elements a tag opens; a stray end tag skips nothing.
    if (tag.Closing) continue;
    if (SameHtmlName(tag.Name, "SCRIPT")) {
      SkipScriptBlock(p, closed);
    } else if (tag.Name == "!--") {
      ReadHtmlComment(p, comment, closed);
    } else if (SameHtmlName(tag.Name, "PRE")) {
      if (skipPre) SkipToPreEnd(p);
    } else if (SameHtmlName(tag.Name, "IFRAME") || SameHtmlName(tag.Name, "STYLE")) {
      SkipTagsUntilClosing(p, SameHtmlName(tag.Name, "STYLE") ? "STYLE" : "IFRAME");
    } else if (SameHtmlName(tag.Name, "FONT") && IsHighlightElement(tag)) {
      // A highlight element already in the page (a page rated before): its
      // text counts towards plain positions but is not searched.
      const char* run = p;
      while (*run && *run != '<') ++run;
      TItem item;
      item.Start = static_cast<int32_t>(p - base);
      item.End = static_cast<int32_t>(run - base);
      item.Plain = item.End - item.Start;
      item.Highlight = true;
      items_.push_back(item);
      p = run;
      // The item ends at the next tag; text after a nested tag, up to the closing FONT tag, gets
      // no item.
      SkipTagsUntilClosing(p, "FONT");
    }
  }
  Sum();
}

size_t TKeywordTextMap::FirstEndingAfter(int32_t pos) const {
  // With segments ending at 10 and 20, position 9 gives the first and 10 the second; items_.size()
  // means that none ends later.
  return static_cast<size_t>(
      std::upper_bound(items_.begin(), items_.end(), pos, [](int32_t v, const TItem& it) { return v < it.End; }) -
      items_.begin());
}

// plainPos and words are added to, not set: after a hit plainPos has moved on to the end of the
// match, after a miss over the remaining text. at changes only on a hit.
bool TKeywordTextMap::Find(int32_t pos, std::string_view key, int32_t& plainPos, int32_t* words, int32_t& at) {
  const std::string& text = *text_;
  const std::string& upper = *upper_;
  // Empty keys and keys with NUL bytes never match (the walk stops at a NUL).
  const bool searchable = !key.empty() && key.find('\0') == std::string_view::npos;
  const int32_t klen = static_cast<int32_t>(key.size());
  size_t k = FirstEndingAfter(pos);

  // A walk that starts inside a segment decodes the rest of it afresh: the
  // cut may fall inside an entity.
  if (k < items_.size() && items_[k].Start < pos && !items_[k].Highlight) {
    const std::string_view rest(upper.data() + pos, static_cast<size_t>(items_[k].End - pos));
    std::string_view decoded;
    if (!IsBlankText(rest)) {
      if (rest.find('&') == std::string_view::npos) {
        decoded = rest;
      } else {
        scratch_.clear();
        DecodeHtmlTextTo(rest, true, scratch_);
        decoded = scratch_;
      }
    }
    const size_t o = searchable ? Search(decoded, key) : std::string_view::npos;
    if (o != std::string_view::npos) {
      at = pos + static_cast<int32_t>(o);
      plainPos += static_cast<int32_t>(o) + klen;
      if (words) *words += CountWords(std::string_view(text.data() + pos, static_cast<size_t>(at + klen - pos)));
      return true;
    }
    if (words) *words += CountWords(decoded);
    plainPos += static_cast<int32_t>(decoded.size());
    ++k;
  }

  // An unsearchable key takes this walk too: it cannot hit, but plainPos must still advance over
  // the rest.
  if (words || !searchable) {
    // Segment by segment, counting the words of each one passed.
    for (size_t j = k; j < items_.size(); ++j) {
      const TItem& it = items_[j];
      if (it.Searchable) {
        const std::string_view seg(image_.data() + it.Start, static_cast<size_t>(it.End - it.Start));
        const size_t o = searchable ? Search(seg, key) : std::string_view::npos;
        if (o != std::string_view::npos) {
          at = it.Start + static_cast<int32_t>(o);
          plainPos += static_cast<int32_t>(o) + klen;
          if (words)
            *words += CountWords(std::string_view(text.data() + it.Start, static_cast<size_t>(at + klen - it.Start)));
          return true;
        }
        if (words) *words += CountWords(seg);
      }
      plainPos += it.Plain;
    }
    return false;
  }

  if (k >= items_.size()) return false;
  const size_t from = static_cast<size_t>(items_[k].Start);
  // One search covers all remaining segments. The NUL bytes left by tags keep a key, which holds
  // none itself, from matching across two segments.
  const size_t o = Search(std::string_view(image_).substr(from), key);
  if (o == std::string_view::npos) {
    plainPos += static_cast<int32_t>(sums_[items_.size()] - sums_[k]);
    return false;
  }
  at = static_cast<int32_t>(from + o);
  // The last item starting at or before the hit holds it. The hit is not below items_[k].Start, so
  // stepping back by one cannot go before k.
  const size_t j = static_cast<size_t>(
      std::upper_bound(items_.begin() + k, items_.end(), at, [](int32_t v, const TItem& it) { return v < it.Start; }) -
      items_.begin() - 1);
  // If item k has 10 plain bytes, the next one starts at 15 and the hit is at 18, a four-byte key
  // adds 10 + 3 + 4 = 17.
  plainPos += static_cast<int32_t>(sums_[j] - sums_[k]) + (at - items_[j].Start) + klen;
  return true;
}

// The inserts must be sorted by Start and must not overlap, since one index walks them alongside
// the segments. Their contents are moved into highlights_ at the end.
void TKeywordTextMap::AddHighlights(std::vector<THighlightInsert>& inserts) {
  if (inserts.empty()) return;
  // Split the segments that hold a highlight: the text before it, the
  // highlight's run (counted, not searched), the text after it.
  std::vector<TItem> items;
  items.reserve(items_.size() + 2 * inserts.size());
  size_t t = 0;
  auto addPiece = [&](int32_t start, int32_t end) {
    if (end <= start) return;
    TItem piece;
    piece.Start = start;
    piece.End = end;
    MakeSegment(piece);
    items.push_back(piece);
  };
  for (const TItem& it : items_) {
    if (it.Highlight || t >= inserts.size() || inserts[t].Start >= it.End) {
      items.push_back(it);
      continue;
    }
    int32_t a = it.Start;
    // One segment can hold several highlights: 0 to 30 with 5 to 8 and 12 to 15 becomes five
    // items, cut at 5, 8, 12 and 15.
    while (t < inserts.size() && inserts[t].Start < it.End) {
      const THighlightInsert& in = inserts[t++];
      addPiece(a, in.Start);
      TItem run;
      run.Start = in.Start;
      run.End = in.End;
      run.Plain = in.End - in.Start;
      run.Highlight = true;
      // Clearing the run's bytes keeps the single search in Find from hitting the highlighted text
      // again.
      std::memset(image_.data() + in.Start, 0, static_cast<size_t>(in.End - in.Start));
      items.push_back(run);
      marks_[static_cast<size_t>(in.Start)] = marks_[static_cast<size_t>(in.End)] = 1;
      a = in.End;
    }
    addPiece(a, it.End);
  }
  items_.swap(items);
  Sum();

  const size_t before = highlights_.size();
  for (THighlightInsert& in : inserts) highlights_.push_back(std::move(in));
  // Earlier highlights may lie between new ones, so the two sorted parts are merged and
  // openBefore_ is computed anew; Virtual's binary searches need that order.
  std::inplace_merge(highlights_.begin(), highlights_.begin() + static_cast<std::ptrdiff_t>(before), highlights_.end(),
                     [](const THighlightInsert& x, const THighlightInsert& y) { return x.Start < y.Start; });
  openBefore_.resize(highlights_.size() + 1);
  for (size_t i = 0; i < highlights_.size(); ++i) openBefore_[i + 1] = openBefore_[i] + highlights_[i].Open.size();
}

int32_t TKeywordTextMap::Virtual(int32_t pos) const {
  // Markup before `pos`: the opening elements of the highlights starting
  // before it and the closing ones of those ending at or before it.
  auto byStart = [](const THighlightInsert& h, int32_t p) { return h.Start < p; };
  auto byEnd = [](const THighlightInsert& h, int32_t p) { return h.End <= p; };
  // For one highlight from 10 to 13 with an Open of 20 bytes, position 10 stays 10, 11 becomes 31,
  // and 13 becomes 33 plus the length of kCloseHighlight.
  const size_t opened = static_cast<size_t>(
      std::lower_bound(highlights_.begin(), highlights_.end(), pos, byStart) - highlights_.begin());
  const size_t closed = static_cast<size_t>(
      std::lower_bound(highlights_.begin(), highlights_.end(), pos, byEnd) - highlights_.begin());
  return pos + static_cast<int32_t>(openBefore_[opened] + closed * kCloseHighlight.size());
}

int32_t TKeywordTextMap::HighlightedLength() const {
  return static_cast<int32_t>(text_->size() + openBefore_.back() + highlights_.size() * kCloseHighlight.size());
}

std::string TKeywordTextMap::Highlighted() const {
  const std::string& text = *text_;
  std::string out;
  out.reserve(static_cast<size_t>(HighlightedLength()));
  size_t last = 0;
  for (const THighlightInsert& h : highlights_) {
    // This relies on highlights that are sorted and do not overlap: a Start below last would make
    // the unsigned length wrap.
    out.append(text, last, static_cast<size_t>(h.Start) - last);
    out += h.Open;
    out.append(text, static_cast<size_t>(h.Start), static_cast<size_t>(h.End - h.Start));
    out += kCloseHighlight;
    last = static_cast<size_t>(h.End);
  }
  out.append(text, last, std::string::npos);
  return out;
}
