// Taking active and positioned markup out of captured snippet text.
#pragma once

#include <string>

// Cuts every SCRIPT element and every IFRAME, OBJECT and APPLET element that
// has a closing tag; the text around an element stays. Each tag's STYLE
// attribute loses its "position" declarations first, so copied markup flows
// in the snippet page.
std::string StripActiveContent(const std::string& html);

// Blanks every "position: ...;" declaration inside the STYLE attribute value
// that lies in [valueBegin, valueEnd) of `html`; the value keeps its length.
void BlankPositionStyle(std::string& html, size_t valueBegin, size_t valueEnd);
