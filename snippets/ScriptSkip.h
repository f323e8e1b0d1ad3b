// Stepping over the SCRIPT elements of one text without searching the same
// bytes again and again: a text of many unclosed scripts would otherwise cost
// a scan to the next end tag per script.
#pragma once

#include <cstring>
#include <string_view>

#include "core/HtmlScan.h"

// Reads as SkipScriptBlock does: called just after a SCRIPT tag, it stops
// after "</script>" (closed), or, when another end tag comes first, goes
// back to the first "<" inside the script; without any end tag it goes to
// the end. The next "</" found is remembered, so the search for it passes
// every byte once however many scripts the text holds.
class TScriptSkipper {
 public:
  explicit TScriptSkipper(const char* text) : fEnd(text + std::strlen(text)) {}

  void Skip(const char*& cursor, bool& closed) {
    closed = false;
    if (!fNextEndTag || fNextEndTag < cursor) fNextEndTag = FindEndTag(cursor);
    if (fNextEndTag == fEnd) {
      cursor = fEnd;
      return;
    }
    const char* name = fNextEndTag + 2;
    const char* p = name;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) ++p;
    if (SameHtmlName(std::string_view(name, p - name), "SCRIPT")) {
      while (*p && *p != '<' && *p != '>') ++p;
      if (*p == '>') ++p;
      closed = true;
      cursor = p;
      return;
    }
    cursor = static_cast<const char*>(std::memchr(cursor, '<', fNextEndTag - cursor + 1));
  }

 private:
  const char* FindEndTag(const char* from) const {
    for (const char* p = from; p < fEnd;) {
      const char* lt = static_cast<const char*>(std::memchr(p, '<', fEnd - p));
      if (!lt) break;
      if (lt[1] == '/') return lt;
      p = lt + 1;
    }
    return fEnd;
  }

  const char* fEnd;
  const char* fNextEndTag = nullptr;
};
