// The process's web session: the user-agent string that every page request
// of this process carries. The settings extend it at start-up, after the web
// engine has made its profile: the engine follows every change. Thread-safe.
#pragma once

#include <functional>
#include <string>

// The agent until someone sets another: a plain desktop agent whose comment
// list ends in ")", so the program's extension goes inside the parentheses.
inline constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (X11; Linux x86_64)";

std::string UrlSessionUserAgent();
void SetUrlSessionUserAgent(const std::string& agent);

// Called with the agent after every change, on the thread that changed it
// (the web engine's profile follows the session so). One follower at a time;
// an empty function removes it.
using TUserAgentFollower = std::function<void(const std::string& agent)>;
void SetUrlSessionAgentFollower(TUserAgentFollower follower);
