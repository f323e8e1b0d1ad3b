// An Internet shortcut file (".url", INI layout): the title from the file
// name, the URL entry of the [InternetShortcut] section and the BASEURL entry
// of a [DEFAULT] section that comes before it. Section headers are compared
// whole and without letter case, entry names without letter case and
// untrimmed ("URL =" is no URL entry).
#pragma once

#include <string>
#include <string_view>

class TInternetShortcut {
 public:
  std::string Title;    // the file name without folder and extension
  std::string Url;      // URL of [InternetShortcut]
  std::string BaseUrl;  // BASEURL of [DEFAULT]
  int ReadErrno = 0;    // why the last file that exists could not be read; 0 when it could

  // False when the file does not exist or cannot be read (ReadErrno set,
  // the reason in LastErr); else sets Title, reads the lines and returns whether an
  // [InternetShortcut] header was found. Only the first kMaxFileBytes are read.
  bool LoadFromFile(const std::string& path);
  // Url and BaseUrl from the file's bytes; whether the header was found.
  bool LoadFromText(std::string_view text);
  // Url, or BaseUrl when Url is empty.
  std::string GetUrl() const { return Url.empty() ? BaseUrl : Url; }

  // A shortcut is a few lines; more than this is not read.
  static constexpr size_t kMaxFileBytes = 1 << 20;
};
