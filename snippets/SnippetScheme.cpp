/*
 * Maps a snippet address to a file name, checks that file in the folder and reads it whole into
 * memory.
 */
#include "snippets/SnippetScheme.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "snippets/SnippetPageNames.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size test comes first because the unsigned subtraction would wrap for a shorter text.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool ServeSnippetFile(const std::string& folder, const std::string& url, std::string& mimeType, std::string& body) {
  const std::string name = snippet_names::FileOfUrl(url);
  // With an empty folder the path would be relative to the working directory.
  if (name.empty() || folder.empty()) return false;
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  std::error_code error;
  // A link planted in the folder is not followed out of it.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream bytes;
  // An empty file sets failbit on the stream here, but still gives an empty body and true.
  bytes << in.rdbuf();
  body = bytes.str();
  mimeType = EndsWith(name, ".gif") ? "image/gif" : "text/html; charset=utf-8";
  return true;
}
