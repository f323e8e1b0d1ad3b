// Starts the desktop's mail or news program: the default application for
// "mailto:" or "news:" links (core/MimeDefaults.h), run from its entry's
// Exec line as a process of its own, without a shell: the line is split
// into the program and its arguments, and nothing in it is ever interpreted
// by a command interpreter.
#pragma once

#include <string>

#include "core/MimeDefaults.h"

enum class TMailClientResult { Started = 0, StartFailed = 1, NotRegistered = 2 };

// kind: "Mail" or "News". `clientName` gets the program's name (the entry's
// Name, or its desktop id) for the messages.
TMailClientResult RunMailClient(const std::string& kind, std::string& clientName,
                                const TXdgDirs& dirs = CurrentXdgDirs());
