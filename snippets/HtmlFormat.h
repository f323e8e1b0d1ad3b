// Reading the "HTML Format" clipboard text: a header of byte offsets, then
// the page's markup with the copied part between fragment markers.
#pragma once

#include <string>
#include <string_view>

struct THtmlFormatOffsets {
  int StartHTML = -1, EndHTML = -1;
  int StartFragment = -1, EndFragment = -1;
  int StartSelection = -1, EndSelection = -1;

  bool Complete() const;
};

struct THtmlFormatParse {
  THtmlFormatOffsets Offsets;
  bool HeaderComplete = false;  // all six offsets read (selection defaults included)
  bool HasSourceUrl = false;
  std::string SourceUrl;        // the "SourceURL:" line's rest, trimmed
  std::string Title;            // the markup's own title, empty when none
  // The body part of the markup, not yet cleaned; with an incomplete header
  // (or no lines at all) the whole text.
  std::string Content;
};

// Splits off the header and cuts the body text out of the markup. Offsets that
// are negative, reversed or past the end never reach outside the text.
THtmlFormatParse ParseHtmlFormat(std::string_view raw);

// The text after the first "<TITLE>" (any case) up to the next "<", CR LF
// removed; empty when there is no title.
std::string ExtractSnippetTitle(std::string_view html);

// Plain text as snippet markup: "<" and ">" escaped, each line break (CR LF,
// LF CR or a lone one) as "<BR>"; "&" stays as typed.
std::string SnippetTextToHtml(std::string_view text);
