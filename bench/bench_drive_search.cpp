// The search of bookmark files and shortcuts on the drives, and the
// bookmark-file reader.
//
// drive_search: a tree of 100,000 files (100 folders of 995 Internet
// shortcuts and 5 bookmark files, one shortcut in fifty and one bookmark
// entry in ten holding the search word) named as a local drive by a mounts
// file; from Start until the end event, files per second. Peer: `grep -rli`
// for the word over the same tree (every file read, as ours reads them),
// files per second; both after one warm-up run each, best of three. Goal:
// ratio at least 0.5. The longest stand-still of the GUI thread's event
// loop meanwhile is printed as stall= (goal: at most 16 ms, one frame).
//
// bookmark_file: a 20 MB bookmark file in the classic layout read by
// TBookmarks::Load, best of five, megabytes per second. No peer: no other
// reader of this layout is at hand. Goal: at least 40.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchTiming.h"
#include "core/BookmarkFile.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/SearchBlob.h"
#include "workspace/SearchNetwork.h"

namespace {

namespace fs = std::filesystem;
using benchtiming::Seconds;

const int kFolders = benchsmoke::Pick(100, 3), kFilesPerFolder = benchsmoke::Pick(1000, 50);
constexpr int kBookmarkFilesPerFolder = 5;
const int kFiles = kFolders * kFilesPerFolder;
const size_t kBookmarkFileBytes = benchsmoke::Pick<size_t>(20u << 20, 256u << 10);

std::string EntryLine(int i, bool hit) {
  return "<DT><A HREF=\"http://127.0.0.1/pages/" + std::to_string(i) + ".html\" ADD_DATE=\"1000000000\" LAST_VISIT=\"1000000500\" LAST_MODIFIED=\"1000000900\">" +
         (hit ? "Laser optics " : "Optics notes ") + std::to_string(i) + "</A>\n";
}

std::string BookmarkFileText(size_t bytes, int first) {
  std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
  for (int i = first; text.size() < bytes; ++i) text += EntryLine(i, i % 10 == 0);
  return text + "</DL><p>\n";
}

void MakeTree(const fs::path& root) {
  for (int f = 0; f < kFolders; ++f) {
    const fs::path folder = root / ("folder" + std::to_string(f));
    fs::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder - kBookmarkFilesPerFolder; ++i) {
      const int n = f * kFilesPerFolder + i;
      std::ofstream(folder / ("page " + std::to_string(n) + ".url"))
          << "[InternetShortcut]\r\nURL=http://127.0.0.1/" << (n % 50 == 0 ? "laser/" : "optics/") << n << "\r\n";
    }
    for (int b = 0; b < kBookmarkFilesPerFolder; ++b)
      std::ofstream(folder / ("bookmarks" + std::to_string(b) + ".htm")) << BookmarkFileText(4096, f * 100 + b * 20);
  }
}

double OursFilesPerSecond(THooks& hub, const std::string& mounts, double& stall) {
  TSearchNetwork search(hub);
  search.MountsFile = mounts;
  bool ended = false;
  static const char kTag = 0;
  hub.AddHook2(hkNetworkSearch, MakeHookFn2(&search, &kTag, [&](void* sender, int32_t code, intptr_t, const std::string&) {
                 if (sender == search.Sender() && code == kNetworkSearchEnded) ended = true;
                 if (sender == search.Sender() && code == kNetworkSearchResults) search.GetResults();
               }));
  TSearchBlob request;
  request.SearchText = "laser";
  request.MatchMode = mmAnyWord;
  std::string settings;
  request.SaveToStr(settings);
  benchtiming::TStallWatch watch;
  watch.Start();
  const auto start = std::chrono::steady_clock::now();
  if (!search.Start(settings) || !benchtiming::PumpUntil([&] { return ended; }, 600)) {
    std::fprintf(stderr, "the drive search did not end\n");
    std::exit(1);
  }
  const double seconds = Seconds(start);
  watch.Stop();
  stall = std::max(stall, watch.Longest);
  hub.RemoveHook2(MakeHookFn2(&search, &kTag, nullptr).Key);
  return kFiles / seconds;
}

double GrepFilesPerSecond(const fs::path& root) {
  const std::string command = "grep -rli laser '" + root.string() + "' > /dev/null";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "grep failed\n");
    std::exit(1);
  }
  return kFiles / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  THooks hub(MainHubFirst, MainHubLast);
  const fs::path root = fs::temp_directory_path() / ("bench-drive-search-" + std::to_string(::getpid()));
  const fs::path drive = root / "drive";
  MakeTree(drive);
  const std::string mounts = (root / "mounts").string();
  std::ofstream(mounts) << "/dev/sda1 " << drive.string() << " ext4 rw 0 0\n";

  double stall = 0;
  OursFilesPerSecond(hub, mounts, stall);  // warm-up: the tree into the page cache
  GrepFilesPerSecond(drive);
  double ours = 0, peer = 0;
  for (int round = 0; round < benchsmoke::Rounds(3); ++round) {
    ours = std::max(ours, OursFilesPerSecond(hub, mounts, stall));
    peer = std::max(peer, GrepFilesPerSecond(drive));
  }
  std::printf("BENCH drive_search ours=%.0f peer=%.0f ratio=%.2f %s\n", ours, peer, ours / peer,
              benchtiming::Stall(stall).c_str());

  const std::string file = (root / "bookmarks.htm").string();
  std::ofstream(file, std::ios::binary) << BookmarkFileText(kBookmarkFileBytes, 0);
  const double megabytes = static_cast<double>(fs::file_size(file)) / (1 << 20);
  double best = 0;
  int entries = 0;
  for (int round = 0; round < benchsmoke::Rounds(5); ++round) {
    TBookmarks list;
    list.FileName = file;
    const auto start = std::chrono::steady_clock::now();
    list.Load();
    best = std::max(best, megabytes / Seconds(start));
    entries = list.Count();
  }
  std::printf("BENCH bookmark_file ours=%.1f peer=n/a entries=%d\n", best, entries);
  fs::remove_all(root);
  return 0;
}
