// The program as the desktop's default web browser.
//
// Registering writes the application entry "corvallumen.desktop" into the
// user's applications folder ($XDG_DATA_HOME/applications; Exec is this
// program's absolute path and "%u") and names it the default for web pages,
// MHTML archives and http/https links in the user's own mimeapps.list
// ($XDG_CONFIG_HOME). Only the user's files change; every other line of
// the list stays as it was.
//
// Before an entry is changed, the handler it had is saved in the user's
// registry ("PreviousHandlers"), but only when the handler in force is not
// this program: registering again never overwrites the first saved copy
// with our own entry. Restoring writes the saved lines back exactly (or
// removes ours where the user's list had no line) and forgets them.
//
// Each file is written whole to a temporary file and renamed, so a failure
// leaves it as it was; a damaged list is left untouched and reported.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/MimeDefaults.h"

inline constexpr const char* kOurDesktopId = "corvallumen.desktop";
inline constexpr const char* kPreviousHandlersKey = "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\PreviousHandlers";
// The types the program registers for; the first decides whether it is the default.
inline constexpr std::array<const char*, 5> kBrowserMimeTypes = {
    "text/html", "application/xhtml+xml", "application/x-mimearchive", "x-scheme-handler/http",
    "x-scheme-handler/https"};

// Failure codes (the thread's error record).
constexpr uint16_t kDefaultBrowserDamagedList = 5460;  // "%s"
constexpr uint16_t kDefaultBrowserWriteFailed = 5461;  // "%s"

// Where the registration lives and which program it names; the program's
// own path and the environment's folders unless a test says otherwise.
struct TBrowserRegistration {
  TXdgDirs Dirs = CurrentXdgDirs();
  std::string Program;  // empty: this process's program file
};

// True when web pages open with another program: the default entry for
// "text/html" exists and its Exec does not start this program (a leading
// double quote is allowed). No default at all, or any failure, gives false.
bool NotDefaultBrowser(const TBrowserRegistration& where = {});
// True when the entry is this program's (its Exec starts the program).
bool IsOurDesktopEntry(const TBrowserRegistration& where, const std::string& desktopId);
// Registers as above; false with the last error (traced).
bool MakeDefaultBrowser(const TBrowserRegistration& where = {});
// Puts the saved handlers back; true when there was nothing to restore.
bool RestoreDefaultBrowser(const TBrowserRegistration& where = {});
