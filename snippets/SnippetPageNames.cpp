/*
 * Turns a category into the name of its page file, file names into browser addresses, and
 * addresses back into file names. The percent sign is encoded in two steps: EncodeCategoryName
 * does it for the disk and LinkTarget for the address, and FileOfUrl undoes only the second.
 * Category "R&D" with id 12 lives in "!snipR%26D[12].htm" and is linked as "!snipR%2526D[12].htm",
 * which decodes to the file's name again.
 */
#include "snippets/SnippetPageNames.h"

#include <string_view>

#include "platform/Paths.h"

namespace snippet_names {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool KeptInName(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '_' || c == '.';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string SnippetsFolder() { return JoinPath(TempDir(), "snippets") + "/"; }

std::string EncodeCategoryName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  // Read as unsigned, since shifting a negative char would index outside kHex; a UTF-8 "é" becomes
  // "%C3%A9".
  for (unsigned char c : name) {
    if (KeptInName(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string CategoryPageFile(const std::string& categoryName, int32_t categoryId) {
  return "!snip" + EncodeCategoryName(categoryName) + "[" + std::to_string(categoryId) + "].htm";
}

std::string LinkTarget(const std::string& fileName) {
  std::string out;
  out.reserve(fileName.size());
  for (char c : fileName) {
    if (c == '%')
      out += "%25";
    else
      out += c;
  }
  return out;
}

std::string FileUrl(const std::string& fileName) { return kUrlBase + LinkTarget(fileName); }

std::string FileOfUrl(const std::string& url) {
  const std::string_view base = kUrlBase;
  if (url.size() <= base.size() || url.compare(0, base.size(), base) != 0) return {};
  std::string_view path(url);
  path.remove_prefix(base.size());
  // A query or fragment is no part of the file's name.
  if (size_t end = path.find_first_of("?#"); end != std::string_view::npos) path = path.substr(0, end);
  std::string name;
  name.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    // A "%" without two hex digits after it stays as written, so "50%" is kept.
    if (path[i] == '%' && i + 2 < path.size() + 0 && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
      name += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
      i += 2;
    } else {
      name += path[i];
    }
  }
  // Tested after decoding, so that "%2F" is refused too; the length 3 keeps the NUL in the
  // searched set.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    return {};
  return name;
}

}  // namespace snippet_names
