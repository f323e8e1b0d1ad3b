// Files of the kinds a user drops on the main window's panes, written into
// a test's temporary folder: bookmark files with numbered entries, Internet
// shortcuts, and the odd files a drop may bring.
#pragma once

#include <fstream>
#include <string>

#include "platform/Paths.h"

namespace dropfiles {

inline std::string Write(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = JoinPath(folder, name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The address of entry i of a bookmark file.
inline std::string EntryUrl(int i) { return "http://127.0.0.1:9/entry-" + std::to_string(i) + ".html"; }

// A bookmark file in the classic layout with `count` entries ("Entry i",
// i from `first` on), and a folder line and an entry without address before them.
inline std::string WriteBookmarkFile(const std::string& folder, const std::string& name, int count, int first = 0) {
  std::string text =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
      "<DT><H3 ADD_DATE=\"1000000000\">A folder</H3>\n<DL><p>\n<DT><A HREF=\"  \">no address</A>\n";
  text.reserve(text.size() + static_cast<size_t>(count) * 90);
  for (int i = first; i < first + count; ++i)
    text += "<DT><A HREF=\"" + EntryUrl(i) + "\" ADD_DATE=\"1000000000\">Entry " + std::to_string(i) + "</A>\n";
  text += "</DL><p>\n</DL><p>\n";
  return Write(folder, name, text);
}

inline std::string WriteShortcut(const std::string& folder, const std::string& name, const std::string& url) {
  return Write(folder, name, "[InternetShortcut]\r\nURL=" + url + "\r\n");
}

}  // namespace dropfiles
