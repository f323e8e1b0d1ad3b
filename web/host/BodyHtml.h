// The inside of a BODY element as the "body" frame call gives it whole.
#pragma once

#include <string>

// The inner HTML of "<body ...>...</body>"; a text that is not a BODY
// element (a FRAMESET) comes back as it is.
std::string InnerHtmlOfBody(const std::string& html);
// Whether the text is a BODY element (not a FRAMESET's HTML).
bool IsBodyElement(const std::string& html);
