// Checks the main block makes before it lets the program run: the machine's
// settings key must be writable and the temporary folder must accept files.
// A failed check has told the user why (ShowStartupMessage) and the program
// ends.
#pragma once

#include <functional>
#include <string>

// Where start-up messages go. By default: a modal error box captioned
// "Corvallumen Browser" when a GUI application object exists, otherwise
// nowhere but the trace log (every message is traced in either case). Tests
// install a sink of their own; an empty function restores the default.
using TStartupMessageSink = std::function<void(const std::string& caption, const std::string& text)>;
void SetStartupMessageSink(TStartupMessageSink sink);
void ShowStartupMessage(const std::string& text);

// Opens (creating it when missing) the machine settings key for writing.
// On failure: trace line, message "Error 5123: Unable to access registry
// node...", false.
bool CanAccessRegistry();

// Creates "snippets" in the temporary folder with a file "file.dat" that
// holds its own path, checks both exist, removes both again. On failure the
// message names the system's reason.
bool TestTempFolder();
