// The Go and Office menus' "&Mail" and "&News": start the desktop's mail or
// news program (core/MailClient.h) and say why when it cannot be started.
#pragma once

#include <string>

inline constexpr const char* kNoMailProgram = "No mail program has been specified - please check Internet Options";
inline constexpr const char* kNoNewsProgram = "No news program has been specified - please check Internet Options";
inline constexpr const char* kMailProgramFailed = "Unable to start your mail program \"%s\"";
inline constexpr const char* kNewsProgramFailed = "Unable to start your news program \"%s\"";

// kind: "Mail" or "News". True when the program was started; otherwise the
// user has been shown why, in an error box.
bool RunMailOrNewsCommand(const std::string& kind);
inline bool miGoMailClick() { return RunMailOrNewsCommand("Mail"); }
inline bool miGoNewsClick() { return RunMailOrNewsCommand("News"); }
