/*
 * Reads category ids and page commands out of short texts and builds the address form of a
 * category id. Each reader cuts out a piece at its marker characters and hands it to WholeNumber,
 * which decides whether the piece is a number. The functions keep no state between calls.
 */
#include "snippets/SnippetLinks.h"

#include <QString>
#include <charconv>

namespace snippet_links {

namespace {

// A whole number filling the text (a leading "-" allowed, blanks around it
// not): the reading of a number inside a link or an id.
bool WholeNumber(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // from_chars stops at the first character it cannot use: "12a" stops before the end and is
  // refused, and so is "+12". A number beyond int32_t gives an error and leaves value unchanged.
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

TLinkCategory CategoryOfLink(const std::string& link, int32_t& id) {
  const size_t open = link.find('[');
  if (open == std::string::npos) return TLinkCategory::NoCategory;
  const size_t close = link.find(']', open + 1);
  // Without a "]" the rest of the text is taken, so "x[12" gives 12.
  const std::string inside = link.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  if (!WholeNumber(inside, id) || id == -1) return TLinkCategory::Invalid;
  return TLinkCategory::Id;
}

int32_t CategoryOfBodyId(const std::string& bodyId) {
  const size_t s = bodyId.find('S');
  int32_t id = -1;
  if (s == std::string::npos || !WholeNumber(bodyId.substr(s + 1), id)) return -1;
  return id;
}

bool CategoryOfSnippetUrl(const std::string& url, int32_t& id) {
  // Read by hand: QUrl would take "snippet://12" for the IPv4 host 0.0.0.12.
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  size_t start = colon + 1;
  while (start < url.size() && url[start] == '/') ++start;
  const size_t stop = url.find_first_of("?#/", start);
  return WholeNumber(url.substr(start, stop == std::string::npos ? std::string::npos : stop - start), id);
}

std::string SnippetUrlOf(int32_t categoryId) { return "snippet://" + std::to_string(categoryId); }

bool ParsePageCommand(const std::string& pictureId, TPageCommand& command) {
  command = {};
  const size_t colon = pictureId.find(':');
  if (colon == std::string::npos) return false;
  const std::string text = pictureId.substr(colon + 1);
  const size_t question = text.find('?');
  command.Name = QString::fromStdString(text.substr(0, question)).toLower().toStdString();
  if (question == std::string::npos) return true;
  const std::string numbers = text.substr(question + 1);
  const size_t comma = numbers.find(',');
  // For "annotate?3,17" the comma splits First 3 from Second 17; with "3,17,5" the second piece is
  // "17,5" and the result is false.
  command.HasFirst = true;
  if (!WholeNumber(numbers.substr(0, comma), command.First)) return false;
  if (comma == std::string::npos) return true;
  command.HasSecond = true;
  return WholeNumber(numbers.substr(comma + 1), command.Second);
}

}  // namespace snippet_links
