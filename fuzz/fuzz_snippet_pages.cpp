// Random snippet records and categories through the snippet page writer.
// Every file written must be a plain file directly in the pages folder, and
// no page may hold active content: no script, style, frame, plug-in or form
// element, no "on..." handler, no META other than the policy and the
// maker's pair, no BASE with an address, and only http, https, mailto or
// folder-relative addresses in HREF and SRC.
//
// Input: records cut from the bytes, each {u8 kind, u8 length, that many
// bytes}: kind % 4 == 0 a category (first byte its id), else a snippet
// (first bytes its category, flags and share, then caption, address, note
// and content split at 0x1F bytes).
#include <QCoreApplication>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzFiles.h"  // the file-size limit of the run
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "platform/Paths.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok, const char* what, const std::string& detail = {}) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_snippet_pages: %s %s\n", what, detail.c_str());
  std::abort();
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool SafeAddress(const std::string& value) {
  std::string scheme;
  for (char c : value) {
    if (c == ':') return scheme == "http" || scheme == "https" || scheme == "mailto";
    if (c == '/' || c == '?' || c == '#') return true;
    if (static_cast<unsigned char>(c) > 0x20) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return true;  // no scheme: a file of the folder
}

// Walks the page's tags and checks each (see the top of the file).
void CheckPage(const std::string& page, const std::string& name) {
  size_t pos = 0;
  while ((pos = page.find('<', pos)) != std::string::npos) {
    size_t at = pos + 1;
    if (at < page.size() && page[at] == '/') ++at;
    size_t end = at;
    while (end < page.size() && std::isalnum(static_cast<unsigned char>(page[end]))) ++end;
    const std::string tag = Upper(page.substr(at, end - at));
    for (const char* banned : {"SCRIPT", "STYLE", "IFRAME", "OBJECT", "EMBED", "APPLET", "FORM", "SVG", "MATH", "LINK"})
      Check(tag != banned, "banned element", tag + " in " + name);
    // Attributes up to the tag's end, quotes honoured.
    std::string attrName;
    size_t i = end;
    while (i < page.size() && page[i] != '>') {
      if (std::isspace(static_cast<unsigned char>(page[i]))) {
        ++i;
        continue;
      }
      size_t nameEnd = i;
      while (nameEnd < page.size() && page[nameEnd] != '=' && page[nameEnd] != '>' &&
             !std::isspace(static_cast<unsigned char>(page[nameEnd])))
        ++nameEnd;
      attrName = Upper(page.substr(i, nameEnd - i));
      i = nameEnd;
      std::string value;
      if (i < page.size() && page[i] == '=') {
        ++i;
        if (i < page.size() && page[i] == '"') {
          const size_t close = page.find('"', i + 1);
          Check(close != std::string::npos, "unclosed attribute", name);
          value = page.substr(i + 1, close - i - 1);
          i = close + 1;
        } else {
          const size_t stop = page.find_first_of(" >", i);
          value = page.substr(i, stop - i);
          i = stop;
        }
      }
      Check(attrName.rfind("ON", 0) != 0, "handler attribute", attrName + " in " + name);
      if (attrName == "HREF" || attrName == "SRC") Check(SafeAddress(value), "unsafe address", value + " in " + name);
      if (tag == "META" && attrName == "HTTP-EQUIV")
        Check(value == "Content-Security-Policy", "META other than the policy", value);
      if (tag == "BASE") Check(attrName == "TARGET", "BASE with an address", name);
    }
    pos = i;
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path root = fs::path(TempDir()) / "fuzz-snippet-pages";
  const fs::path folder = root / "pages";
  std::error_code error;
  fs::remove_all(root, error);
  fs::create_directories(root, error);

  TProjectCategories categories;
  categories.AddWithId(TProjectCategories::kUnknownName, 1);
  TEnumSnippets snippets;
  int32_t nextId = 1;
  size_t pos = 0;
  while (pos + 2 <= size && snippets.Count() < 64) {
    const uint8_t kind = data[pos], length = data[pos + 1];
    pos += 2;
    const std::string bytes(reinterpret_cast<const char*>(data + pos), std::min<size_t>(length, size - pos));
    pos += bytes.size();
    if (bytes.empty()) continue;
    if (kind % 4 == 0) {
      categories.AddWithId(bytes.substr(1), static_cast<uint8_t>(bytes[0]));
      continue;
    }
    TEnumSnippet* s = snippets.AddNew();
    s->Id = nextId++;
    s->CategoryId = static_cast<int8_t>(bytes[0]);
    s->Flags = bytes.size() > 1 ? static_cast<uint8_t>(bytes[1]) : 0;
    SetSnippetShare(*s, bytes.size() > 2 ? static_cast<uint8_t>(bytes[2]) : 0);
    SetSnippetBackColour(*s, static_cast<uint32_t>(kind) * 0x010203u);
    s->Created = kind;
    std::string* fields[] = {&s->Caption, &s->SourceUrl, &s->NoteText, &s->Content};
    size_t field = 0;
    for (size_t i = 3; i < bytes.size(); ++i) {
      if (bytes[i] == 0x1F && field < 3)
        ++field;
      else
        *fields[field] += bytes[i];
    }
  }

  {
    snippet_pages::TPageContext context;
    context.HomeSiteBase = "http://127.0.0.1/";
    TSnippetManager manager(folder.string(), nullptr, context);
    manager.SetData(&snippets, &categories);
    manager.Rebuild();
    manager.SwapListPage();
    manager.UpdateCategories(false);
    manager.SwapListPage();
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
      Check(it->path().parent_path() == folder || it->path() == folder, "file outside the folder", it->path().string());
      if (it->path() != folder) {
        Check(it->is_regular_file(), "not a plain file", it->path().string());
        CheckPage(ReadFile(it->path()), it->path().filename().string());
      }
    }
  }
  fs::remove_all(root, error);
  return 0;
}
