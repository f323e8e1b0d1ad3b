// The fake engine's reading and changing of program pages' HTML: the frames
// of a FRAMESET page and what the snippet pages' frame commands do to a
// page (web/host/BrowserHost.h), on the HTML text as the program wrote
// it. No layout: a picture's rectangle is made up from its place in the
// text, stable for one text.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fake_pages {

// The TITLE element's text.
std::string TitleOf(const std::string& html);
// The FRAME elements of a FRAMESET page: (name, src) in order; empty for
// a page without a FRAMESET.
std::vector<std::pair<std::string, std::string>> FramesOf(const std::string& html);
bool IsFrameset(const std::string& html);

// The commands; false where the frame script fails. `html` is changed in
// place; `answer` gets the answer's text.
bool SnippetCommand(std::string& html, const std::string& command, const std::string& payload, std::string& answer);
// The ID of the element with NAME "snippetid" and that ID exists.
bool HasCommandPicture(const std::string& html, const std::string& pictureId);

}  // namespace fake_pages
