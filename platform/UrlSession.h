// The process's web session: the user-agent string that every page request
// of this process carries. The settings extend it at start-up; the web engine
// reads it when it creates its profile. Thread-safe.
#pragma once

#include <string>

// The agent until someone sets another: a plain desktop agent whose comment
// list ends in ")", so the program's extension goes inside the parentheses.
inline constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (X11; Linux x86_64)";

std::string UrlSessionUserAgent();
void SetUrlSessionUserAgent(const std::string& agent);
