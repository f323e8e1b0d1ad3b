// The note a capture from a page of the program's browser starts with: the
// page's date, referrer and META data.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the browser host read of the page the captured data came from.
struct TCapturePageFacts {
  std::string Url;
  std::string Title;
  int BodyTextLength = -1;    // characters of the body's text; -1 when not read
  std::string LastModified;   // as the document gives it: "MM/DD/YYYY hh:mm:ss"
  std::string Referrer;
  std::vector<std::pair<std::string, std::string>> Metas;  // name, content, in document order
};

// "MM/DD/YY[YY] [hh:mm[:ss]]" as "ddmmmyyyy hh:nn" with English months
// ("13Dec2024 09:05"); empty when the text is no such date.
std::string FormatPageDate(std::string_view lastModified);

// The contents of the META elements named `name` (any case), CR LF inside
// as a blank, joined with ", ".
std::string MetaValues(const TCapturePageFacts& page, std::string_view name);

// "Page Date: ", "Referring Page: ", "Description: ", "Keywords: " and one
// item per name of `metaTagList` (comma-separated) that has values, joined by
// "<BR>"; values are escaped as text, "<I>", "</I>" and CR LF removed.
std::string BuildPageInfoNote(const TCapturePageFacts& page, std::string_view metaTagList);

// Whether two addresses name the same page: without "#..." , normalised and
// compared ignoring case; file addresses as paths.
bool SameSnippetUrl(std::string_view a, std::string_view b);
