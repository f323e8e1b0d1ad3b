// Shortcut files and system sound events.
#pragma once

#include <string>

// A path ending exactly (letter case included) in ".url" becomes the URL of
// that Internet shortcut, when it holds one. Every other path, ".lnk" files
// included (shell links of another platform), stays as it is.
void ResolveShortcutFile(std::string& path);

// The sound file of a system sound event: the default value of
// "\AppEvents\Schemes\Apps\<application>\<event>\.Current" in the user's
// registry when it names a ".wav" file (any case), else empty.
std::string AppEventSoundFile(const std::string& application, const std::string& event);
