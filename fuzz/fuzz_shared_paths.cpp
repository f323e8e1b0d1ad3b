// The shared folder's path splitter and resolver, fed arbitrary client paths
// against a small tree made at start-up in a temporary folder: plain
// folders, links that stay inside, links that lead out (below the first
// level), a first-level link and a first-level ".url" file to folders
// outside the share, and one outside folder that nothing may reach.
//
// Input: the path bytes as a client sends them. Refusals are expected; a
// resolved place outside the allowed roots (the share folder and the two
// first-level targets), a root that does not match the first segment, or a
// place that is not its own real path is a finding.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzFiles.h"  // the file-size limit of the run
#include "core/ErrorRec.h"
#include "server/SharedFolder.h"

namespace {

struct TTree {
  std::string Base, Share, ShareReal, ExtReal, UrlReal;
};

// Kept apart from the tree, which is gone before the exit handlers run.
const std::string* gTreeBase = nullptr;

std::string Real(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const TTree& Tree() {
  static const TTree tree = [] {
    TTree t;
    std::string pattern = (std::filesystem::temp_directory_path() / "cvsharefuzzXXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    t.Base = pattern;
    t.Share = t.Base + "/Share";
    const std::string outside = t.Base + "/outside";
    for (const char* dir : {"/Share", "/Share/docs", "/Share/docs/sub", "/Share/pics", "/Share/my docs", "/outside",
                            "/outside/ext", "/outside/ext/deeper", "/outside/url folder", "/outside/secret"})
      ::mkdir((t.Base + dir).c_str(), 0700);
    Write(t.Share + "/docs/a.txt", "a");
    Write(t.Share + "/docs/sub/b.txt", "b");
    Write(t.Share + "/pics/p.png", "p");
    Write(t.Share + "/shortcut.lnk", "lnk");
    Write(outside + "/secret/s.txt", "s");
    Write(outside + "/ext/e.txt", "e");
    Write(outside + "/url folder/u.txt", "u");
    const std::string shortcut = "[InternetShortcut]\nURL=file://" + outside + "/url%20folder\n";
    Write(t.Share + "/web.url", shortcut);
    Write(t.Share + "/docs/inner.url", shortcut);
    ::symlink("../pics", (t.Share + "/docs/sibling").c_str());
    ::symlink((outside + "/secret").c_str(), (t.Share + "/docs/out").c_str());
    ::symlink("../../..", (t.Share + "/docs/sub/top").c_str());
    ::symlink((outside + "/ext").c_str(), (t.Share + "/ext").c_str());
    ::symlink("../../secret", (outside + "/ext/deeper/escape").c_str());
    ::symlink("..", (outside + "/ext/deeper/up").c_str());
    ::symlink("/", (outside + "/ext/root").c_str());
    t.ShareReal = Real(t.Share);
    t.ExtReal = Real(outside + "/ext");
    t.UrlReal = Real(outside + "/url folder");
    if (t.ShareReal.empty() || t.ExtReal.empty() || t.UrlReal.empty()) std::abort();
    gTreeBase = new std::string(t.Base);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*gTreeBase, ignored);
    });
    return t;
  }();
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const TTree& tree = Tree();
  const std::string path(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> segments;
  if (!SplitSharePath(path, segments)) return 0;
  for (const std::string& segment : segments)
    if (segment.empty() || segment == "." || segment.rfind("..", 0) == 0 || segment.find('/') != std::string::npos)
      std::abort();  // the splitter let a step out of the path through
  TShareTarget target;
  if (!ResolveSharePath(tree.Share, segments, target)) {
    if (LastErr().Code == 0) std::abort();  // a refusal always says why
    return 0;
  }
  // Where it may have gone: the root that its first segment chose.
  std::string root = tree.ShareReal;
  if (!segments.empty() && segments[0] == "ext") root = tree.ExtReal;
  if (!segments.empty() && segments[0] == "web.url") root = tree.UrlReal;
  if (target.Root != root) std::abort();
  if (!PathInsideRoot(target.LocalPath, root)) std::abort();
  if (Real(target.LocalPath) != target.LocalPath) std::abort();
  if (target.Depth != segments.size()) std::abort();
  return 0;
}
