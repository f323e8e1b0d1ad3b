/*
 * Matches the opening tag's name without regard to case, then slices from the first ">" to the
 * last "</".
 */
#include "web/host/BodyHtml.h"

#include <cctype>
#include <string_view>

bool IsBodyElement(const std::string& html) {
  static constexpr std::string_view kOpen = "<body";
  if (html.size() < kOpen.size() + 1) return false;
  for (size_t i = 0; i < kOpen.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(html[i])) != kOpen[i]) return false;
  // The size check above guarantees this character, which rules out longer names such as
  // "<bodyguard".
  const char next = html[kOpen.size()];
  return next == '>' || next == '/' || std::isspace(static_cast<unsigned char>(next));
}

std::string InnerHtmlOfBody(const std::string& html) {
  if (!IsBodyElement(html)) return html;
  const size_t open = html.find('>');
  // Searched from the end, since elements inside the body have closing tags too.
  const size_t close = html.rfind("</");
  if (open == std::string::npos || close == std::string::npos || close < open) return html;
  return html.substr(open + 1, close - open - 1);
}
