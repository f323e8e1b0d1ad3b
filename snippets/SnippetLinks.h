// The texts that name snippet categories and commands: a category link
// ("...[12]"), a category address ("snippet://12") and the id of a command
// picture on a snippet page ("snippet:annotate?3,17").
#pragma once

#include <cstdint>
#include <string>

namespace snippet_links {

enum class TLinkCategory { NoCategory, Invalid, Id };

// The category named between the first "[" and the next "]": NoCategory
// without a "[", Invalid when that text is not a whole number or is -1.
TLinkCategory CategoryOfLink(const std::string& link, int32_t& id);

// The category id that is the path of a "snippet://<id>" address; false
// when the path is not a whole number.
bool CategoryOfSnippetUrl(const std::string& url, int32_t& id);
// "snippet://<id>".
std::string SnippetUrlOf(int32_t categoryId);

// The category a category page's BODY id names ("S12" -> 12): the text
// after the first "S" as a whole number; -1 without an "S" or a number.
int32_t CategoryOfBodyId(const std::string& bodyId);

struct TPageCommand {
  std::string Name;       // lower case
  int32_t First = 0;      // the number after "?"
  int32_t Second = 0;     // the number after ","
  bool HasFirst = false;
  bool HasSecond = false;
};

// The command of a command picture's id: the text after the first ":";
// the name before "?", the numbers after it split at ",". False when the id
// has no ":" or a number is not a whole number.
bool ParsePageCommand(const std::string& pictureId, TPageCommand& command);

}  // namespace snippet_links
