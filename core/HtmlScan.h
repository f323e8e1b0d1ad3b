// HTML scanning without a parser, and conversions between plain text and
// HTML text with character entities.
//
// The scanner reads one tag at a time from a cursor: a pointer to the current
// byte of a NUL-terminated text (a std::string's c_str()), advanced by the
// routines; the NUL is the end of the text. Tag and attribute names are
// upper-cased (ASCII letters only), values kept as written.
//
// Text is UTF-8: entities decode to the UTF-8 bytes of their character (the
// numeric references 128 to 159 as the characters of Windows-1252, as web
// pages mean them), encoding passes non-ASCII bytes through unchanged, and
// nothing splits a multi-byte sequence.
//
// One process-wide abort flag lets another thread stop a running scan: the
// first routine that sees it clears it (ReadHtmlTag then ends its tag early,
// FindHtmlAttribute and HtmlToPlainText end their whole scan).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct THTMLAttribute {
  std::string Name;  // upper-cased
  std::string Value;
};

struct THTMLTagRec {
  static constexpr int kMaxAttributes = 50;
  std::string Name;   // upper-cased; "!--" for the start of a comment
  uint8_t Closing = 0;  // 1 when the tag began with "</"
  uint8_t Count = 0;    // attribute pairs stored (the first 50 of the tag)
  THTMLAttribute Attributes[kMaxAttributes];

  void Clear();
};

// The same tag as views into the text (valid while the text lives), names as
// written; used where many tags are read and few looked at.
struct THtmlTagView {
  struct TAttribute {
    std::string_view Name, Value;
  };
  std::string_view Name;
  bool Closing = false;
  int Count = 0;
  TAttribute Attributes[THTMLTagRec::kMaxAttributes];
};

// Each returns true while text remains after what it read.
bool ReadHtmlTag(const char*& cursor, THTMLTagRec& tag);
// `honourAbort` false leaves the process-wide flag to the scans it belongs to.
bool ReadHtmlTagView(const char*& cursor, THtmlTagView& tag, bool honourAbort);
// Called just after "<!--": `text` is the comment's content.
bool ReadHtmlComment(const char*& cursor, std::string& text, bool& closed);
// Called just after a SCRIPT tag. Stops after "</script>"; when another end
// tag comes first, the cursor goes back to the first "<" inside the script.
bool SkipScriptBlock(const char*& cursor, bool& closed);
// Called just after a PRE tag.
bool SkipToPreEnd(const char*& cursor);
// The value of the first (or with findLast, the last) attribute `name` of an
// opening tag; scripts and comments are passed over.
bool FindHtmlAttribute(const char*& cursor, std::string_view name, std::string& value, bool findLast);

std::string HtmlToPlainText(const std::string& html);
std::string TextToHtml(std::string_view text);
// With `pad`, each decoded entity is followed by blanks up to the entity's own
// length, so offsets in the result equal offsets in the source.
std::string DecodeHtmlText(std::string_view text, bool pad);
// Appends the decoded text to `out` (the same rules, no allocation of its own).
void DecodeHtmlTextTo(std::string_view text, bool pad, std::string& out);

void SetHtmlScanAbort(bool value);

// True for an empty text or one of blanks and control characters only.
bool IsBlankText(std::string_view text);
// Compares a name with an upper-case ASCII word, ignoring ASCII case.
bool SameHtmlName(std::string_view name, std::string_view upperWord);
