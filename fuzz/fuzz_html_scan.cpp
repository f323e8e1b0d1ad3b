// The HTML scanner and the keyword scan over arbitrary text: tags read one
// after another with their blocks skipped, attribute search, the text
// conversions, and a keyword rating with highlights.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/HtmlScan.h"
#include "core/OKeywordStat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string html(reinterpret_cast<const char*>(data), size);

  const char* p = html.c_str();
  THTMLTagRec tag;
  std::string text;
  bool closed;
  for (int guard = 0; guard <= static_cast<int>(size) + 1; ++guard) {
    const char* before = p;
    if (!ReadHtmlTag(p, tag)) break;
    if (tag.Name == "SCRIPT") SkipScriptBlock(p, closed);
    else if (tag.Name == "!--") ReadHtmlComment(p, text, closed);
    else if (tag.Name == "PRE") SkipToPreEnd(p);
    if (p <= before || p > html.c_str() + html.size()) __builtin_trap();
  }
  p = html.c_str();
  std::string value;
  FindHtmlAttribute(p, "href", value, true);
  HtmlToPlainText(html);
  const std::string encoded = TextToHtml(html);
  const std::string decoded = DecodeHtmlText(html, true);
  if (html.find('<') == std::string::npos && !decoded.empty() && decoded.size() != html.size()) __builtin_trap();
  DecodeHtmlText(encoded, false);

  // Keywords from the first bytes, the rest as the page.
  const size_t split = size ? data[0] % 24 : 0;
  if (split + 1 < size) {
    TKeywordStats stats;
    stats.MatchCase = data[1] & 1;
    stats.AddKeywordsText(html.substr(2, split));
    const std::string page = html.substr(2 + split);
    stats.ScanText(page, 2);
    stats.ScanText(page, 1, 7);
    if (stats.HighlightedText.size() < page.size()) __builtin_trap();
    for (int m = 0; m < 5; ++m)
      if (stats.GetStatistic(m) < 0 || stats.GetStatistic(m) > 100) __builtin_trap();
    for (size_t i = 1; i < stats.Hits.size(); ++i)
      if (stats.Hits[i - 1]->PlainStart > stats.Hits[i]->PlainStart) __builtin_trap();
  }
  return 0;
}
