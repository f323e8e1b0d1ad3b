// The search of bookmark files and shortcuts on the drives: the folder walk
// on a real tree in a temporary folder, the drive search on drives named by
// a mounts file, its hub events, batches, limit and stop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/Threads.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/ProjectCategories.h"
#include "core/records/SearchBlob.h"
#include "platform/Paths.h"
#include "rpc/EnumBookmarks2.h"
#include "server/KeylessList.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/WindowTimers.h"
#include "workspace/SearchNetwork.h"

namespace search_network_test {

using testsupport::Pump;
namespace fs = std::filesystem;

// The text holds no title. The walk takes that from the file name: "web pages.url" gives "web
// pages".
std::string ShortcutText(const std::string& url) { return "[InternetShortcut]\r\nURL=" + url + "\r\n"; }

std::string BookmarkLine(const std::string& url, const std::string& title, long modified = 0) {
  return "<DT><A HREF=\"" + url + "\" LAST_MODIFIED=\"" + std::to_string(modified) + "\">" + title + "</A>\n";
}

// Wraps lines made by BookmarkLine in the header and list tags of the Netscape bookmark format.
std::string BookmarkFileText(const std::string& lines) {
  return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n" + lines + "</DL><p>\n";
}

// A hub event of the search as an observer sees it.
struct TSeen {
  // Compared as an identity only and never dereferenced here, so it may outlive the run it stands
  // for.
  void* Sender;
  int32_t Code;
  intptr_t Data;
  std::string Text;
};

// A gate a worker waits at until the test opens it.
class TGate {
 public:
  // Called on the worker. The wait tests fOpen, so an Open that came first is not lost and a
  // spurious wake does no harm. The gate never closes again, so later calls pass straight through.
  void Arrive() {
    std::unique_lock lock(fLock);
    fArrived = true;
    fChanged.notify_all();
    fChanged.wait(lock, [this] { return fOpen; });
  }
  // Returns at once, so the test can poll it inside Pump while events are still being delivered.
  bool Arrived() {
    std::lock_guard lock(fLock);
    return fArrived;
  }
  void Open() {
    std::lock_guard lock(fLock);
    fOpen = true;
    fChanged.notify_all();
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fArrived = false, fOpen = false;
};

// Gives each test its own folder tree and a hub whose search events are collected in Seen in order
// of arrival. Seen has no lock, so events have to be delivered on the test's own thread, while it
// pumps or advances a manual clock.
class SearchNetworkTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the trees of different tests apart. TearDown leaves the tree on disk,
    // so remains of an earlier run are removed here before they can add finds.
    fRoot = fs::path(TempDir()) / ("search-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(fRoot);
    fs::create_directories(fRoot);
    fHub.AddHook2(hkNetworkSearch, MakeHookFn2(this, &kTag, [this](void* sender, int32_t code, intptr_t data,
                                                                   const std::string& text) {
                    Seen.push_back({sender, code, data, text});
                  }));
  }
  // The same owner and tag make the same key as in SetUp, so no function is needed to remove the
  // hook.
  void TearDown() override { fHub.RemoveHook2(MakeHookFn2(this, &kTag, nullptr).Key); }

  std::string Write(const std::string& relative, const std::string& bytes) {
    const fs::path path = fRoot / relative;
    fs::create_directories(path.parent_path());
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete when the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Folder(const std::string& relative) {
    fs::create_directories(fRoot / relative);
    return (fRoot / relative).string();
  }
  // A mounts file naming the folders as drives: "local" ones on a disk
  // file system, the others on a network one.
  std::string Mounts(const std::vector<std::pair<std::string, bool>>& drives) {
    // An entry that is not a drive to search. ARunSearchesEveryDriveAndHandsOverTheFinds names
    // three folders and expects a total of 3, so this line must not be counted.
    std::string text = "proc /proc proc rw 0 0\n";
    for (const auto& [path, local] : drives)
      text += local ? "/dev/sda1 " + path + " ext4 rw 0 0\n" : "srv:/share " + path + " nfs rw 0 0\n";
    // The file lies in the root beside the drive folders, not in one of them, so the walks do not
    // meet it.
    return Write("mounts", text);
  }
  // Switches both kinds of drive on, so whether a folder is searched never hangs on the defaults
  // of the request.
  static std::string Settings(const std::string& words, uint8_t mode = mmAnyWord) {
    TSearchBlob request;
    request.SearchText = words;
    request.MatchMode = mode;
    request.LocalDrives = 1;
    request.NetworkDrives = 1;
    std::string settings;
    EXPECT_TRUE(request.SaveToStr(settings));
    return settings;
  }
  // Pumps until the end event of this very search is in Seen. Sender() keeps its value after a run
  // ends, which lets the test compare it later, but Stop sets it to null, so this is no way to
  // wait after a Stop.
  bool Ended(const TSearchNetwork& search) {
    return Pump([&] {
      for (const TSeen& seen : Seen)
        if (seen.Sender == search.Sender() && seen.Code == kNetworkSearchEnded) return true;
      return false;
    });
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const TSeen& seen : Seen) codes.push_back(seen.Code);
    return codes;
  }
  // Decodes a result block into copies that the caller owns, since the list and its items go when
  // this returns.
  static std::vector<std::unique_ptr<TEnumBookmark>> Block(const std::string& block) {
    TSubmittedBookmarks list;  // the finds have no ids yet, as the server reads them
    TMemoryStream stream(block);
    EXPECT_TRUE(list.LoadFromStream(stream));
    std::vector<std::unique_ptr<TEnumBookmark>> out;
    for (const auto& item : list.Items()) out.push_back(std::make_unique<TEnumBookmark>(*item));
    return out;
  }

  // Only its address matters, as part of the hook's key.
  static inline const char kTag = 0;
  fs::path fRoot;
  THooks fHub{MainHubFirst, MainHubLast};
  std::vector<TSeen> Seen;
};

// Hidden files, hidden folders and symbolic links are passed over, whether a link leads to a
// folder or to a file. The ending may be in either case, as laser.URL shows, but the name before
// .htm must be exactly bookmark or bookmarks in small letters.
TEST_F(SearchNetworkTest, TheWalkReadsShortcutsAndBookmarkFilesOnly) {
  const std::string drive = Folder("drive");
  Write("drive/bookmark.htm", BookmarkFileText(BookmarkLine("http://a/", "laser a")));
  Write("drive/deep/er/bookmarks.htm", BookmarkFileText(BookmarkLine("http://b/", "laser b")));
  Write("drive/Bookmark.htm", BookmarkFileText(BookmarkLine("http://c/", "laser c")));
  Write("drive/bookmarks.html", BookmarkFileText(BookmarkLine("http://d/", "laser d")));
  Write("drive/laser.URL", ShortcutText("http://e/"));
  Write("drive/.laser.url", ShortcutText("http://f/"));
  Write("drive/.hidden/laser.url", ShortcutText("http://g/"));
  Write("outside/laser.url", ShortcutText("http://h/"));
  Write("drive/other.url", ShortcutText("http://nothing/"));
  fs::create_directory_symlink(fRoot / "outside", fRoot / "drive" / "linked");
  fs::create_symlink(fRoot / "outside" / "laser.url", fRoot / "drive" / "link.url");

  // The word is given in capitals and still matches titles in small letters; the find reports it
  // in the spelling given here.
  TSearchFavs favs({"LASER"});
  std::set<std::string> found;
  std::vector<std::string> examined;
  favs.OnFound = [&](const TFavFound& hit) {
    found.insert(hit.Url);
    EXPECT_EQ(hit.Keywords, "LASER");
  };
  favs.BeforeFile = [&](const std::string& path) { examined.push_back(fs::path(path).filename().string()); };
  ASSERT_TRUE(favs.Run(drive));
  EXPECT_EQ(found, (std::set<std::string>{"http://a/", "http://b/", "http://e/"}));
  // The four are bookmark.htm, bookmarks.htm, laser.URL and other.url. BeforeFile is called for a
  // file that will be read, before it is known whether anything in it matches.
  EXPECT_EQ(examined.size(), 4u);  // other.url is read but does not match

  for (const auto& [name, yes] : std::vector<std::pair<std::string, bool>>{
           {"bookmark.htm", true}, {"bookmarks.htm", true}, {"bookmarks.HTM", true},
           {"Bookmark.htm", false}, {"bookmarks.html", false}, {"my bookmark.htm", false}})
    EXPECT_EQ(TSearchFavs::IsBookmarkFile(name), yes) << name;

  std::string why;
  // A start folder that is missing fails the whole run and gives a reason, unlike an unreadable
  // file inside the tree, which is only reported.
  EXPECT_FALSE(favs.Run((fRoot / "no such drive").string(), &why));
  EXPECT_FALSE(why.empty());
}

TEST_F(SearchNetworkTest, MatchModesAndTheMatchedWords) {
  const std::string drive = Folder("drive");
  // The address "x" contains none of the words, so a match can come only from the title "web
  // pages".
  Write("drive/web pages.url", ShortcutText("x"));
  struct Case {
    std::vector<std::string> Words;
    uint8_t Mode;
    const char* Keywords;  // null: no match
  };
  // With "web pages", WEB and NET fail under all words since NET is missing, but under any word
  // they match and only WEB is reported. Several matched words are joined with a comma and a
  // blank. An exact phrase is passed as a single entry, so "PAGES WEB" fails by its order.
  const Case cases[] = {
      {{"WEB", "NET"}, mmAllWords, nullptr},
      {{"WEB", "NET"}, mmAnyWord, "WEB"},
      {{"WEB", "PAGES"}, mmAllWords, "WEB, PAGES"},
      {{"WEB PAGES"}, mmExactPhrase, "WEB PAGES"},
      {{"PAGES WEB"}, mmExactPhrase, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Words));
    TSearchFavs favs(c.Words);
    favs.MatchMode = c.Mode;
    std::vector<TFavFound> found;
    favs.OnFound = [&](const TFavFound& hit) { found.push_back(hit); };
    ASSERT_TRUE(favs.Run(drive));
    if (!c.Keywords) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Url, "x");
    EXPECT_EQ(found[0].Title, "web pages");
    // The shortcut brings no date of its own, and the walk reports that as 0.
    EXPECT_EQ(found[0].Date, 0);
    EXPECT_EQ(found[0].Keywords, c.Keywords);
  }
}

TEST_F(SearchNetworkTest, UnreadableFilesAreReportedAndTheWalkGoesOn) {
  const std::string drive = Folder("drive");
  const std::string shortcut = Write("drive/a/laser.url", ShortcutText("http://a/"));
  const std::string bookmarks = Write("drive/b/bookmark.htm", BookmarkFileText(BookmarkLine("http://b/", "laser")));
  Write("drive/c/laser.url", ShortcutText("http://c/"));
  TSearchFavs favs({"LASER"});
  std::vector<TDoErrorRec> errors;
  std::set<std::string> found;
  favs.OnFound = [&](const TFavFound& hit) { found.insert(hit.Url); };
  favs.OnError = [&](const TDoErrorRec& error) { errors.push_back(error); };
  // Each of the two turns into a link to itself just before it is read.
  favs.BeforeFile = [&](const std::string& path) {
    // Leaves c/laser.url alone, which proves that the walk goes on after the errors.
    if (path != shortcut && path != bookmarks) return;
    fs::remove(path);
    // A link to itself cannot be opened by any user, while removed read permission would not stop
    // root. The swap has to come this late: a link present from the start would be passed over by
    // the walk without an error.
    fs::create_symlink(path, path);
  };
  ASSERT_TRUE(favs.Run(drive));
  EXPECT_EQ(found, std::set<std::string>{"http://c/"});
  ASSERT_EQ(errors.size(), 2u);
  // A set, because the order in which the walk meets folders a and b is not fixed.
  std::set<std::pair<int, std::string>> reported;
  for (const TDoErrorRec& error : errors) reported.insert({error.Code, error.Text});
  EXPECT_EQ(reported, (std::set<std::pair<int, std::string>>{
                          {5025, "Error searching url shortcut file " + shortcut},
                          {5024, "Error searching bookmark file " + bookmarks}}));
}

TEST_F(SearchNetworkTest, ARunSearchesEveryDriveAndHandsOverTheFinds) {
  const std::string local = Folder("local"), share = Folder("share");
  // Named as a drive but never created, so searching it must give an error without ending the run.
  const std::string gone = (fRoot / "gone").string();
  Write("local/laser.url", ShortcutText("http://e/"));
  Write("local/bookmark.htm", BookmarkFileText(BookmarkLine("http://old/", "laser old", 2000000000) +
                                               BookmarkLine("http://skip/", "nothing")));
  // The same address again, later: the find is refreshed; an older one is dropped.
  Write("share/bookmarks.htm", BookmarkFileText(BookmarkLine("http://e/", "Laser later", 1000000000) +
                                                BookmarkLine("http://old/", "laser older", 1000000000)));
  TSearchNetwork search(fHub);
  search.MountsFile = Mounts({{local, true}, {share, false}, {gone, false}});
  EXPECT_EQ(search.Sender(), nullptr);
  ASSERT_TRUE(search.Start(Settings("laser")));
  // (A run over three small folders can end before the next line: it is
  // not asked whether it still runs.)
  EXPECT_NE(search.Sender(), nullptr);
  EXPECT_EQ(DriveSearchSender(&search), search.Sender());  // what the projects window compares
  ASSERT_TRUE(Ended(search));
  EXPECT_FALSE(search.Running());

  // One progress event comes before each drive. The missing third drive gives its error after its
  // own progress event, and the results are announced before the end, so an observer can fetch
  // them before it hears that the run is over.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kNetworkSearchProgress, kNetworkSearchProgress, kNetworkSearchProgress,
                                           kNetworkSearchError, kNetworkSearchResults, kNetworkSearchEnded}));
  std::vector<std::string> where;
  for (const TSeen& seen : Seen) {
    EXPECT_EQ(seen.Sender, search.Sender());
    uint32_t position = 0, total = 0;
    std::string text;
    // Only a progress text that unpacks is listed, so a damaged one shows up as a missing line in
    // the comparison below.
    if (seen.Code == kNetworkSearchProgress && UnpackProgress(seen.Text, position, total, text))
      where.push_back(std::to_string(position) + "/" + std::to_string(total) + " " + text);
  }
  EXPECT_EQ(where, (std::vector<std::string>{"1/3 drive 1/3 (local)", "2/3 drive 2/3 (network)",
                                             "3/3 drive 3/3 (network)"}));
  TDoErrorRec error;
  ASSERT_TRUE(StrToErrorRec(Seen[3].Text, error));
  EXPECT_EQ(error.Code, 5019);
  EXPECT_EQ(error.Text, "Error searching drive " + gone + "/ (No such file or directory)");

  const auto finds = Block(search.GetResults());
  ASSERT_EQ(finds.size(), 2u);
  // Looks the finds up by address, as their order is not part of the check. The pointers belong to
  // finds, which must stay alive while the map is used.
  std::map<std::string, const TEnumBookmark*> byUrl;
  for (const auto& find : finds) byUrl[find->Url] = find.get();
  ASSERT_TRUE(byUrl.count("http://e/") && byUrl.count("http://old/"));
  EXPECT_EQ(byUrl["http://e/"]->Description, "Laser later");
  EXPECT_GT(byUrl["http://e/"]->LastModified, 0);
  EXPECT_EQ(byUrl["http://old/"]->Description, "laser old");
  for (const auto& find : finds) {
    // The search does not choose a category or rate a find; -1 stands in these fields until a
    // project takes it over.
    EXPECT_EQ(find->CategoryId, -1);
    EXPECT_EQ(find->Status, kBookmarked);
    EXPECT_EQ(find->AutoKeywords, "LASER");
    EXPECT_EQ(find->Measures, (TRatingMeasures{-1, -1, -1, -1, -1}));
  }
  EXPECT_EQ(search.HitCount(), 3);  // stored twice, refreshed once
  EXPECT_EQ(search.GetResults(), "");  // handed over once
}

TEST_F(SearchNetworkTest, TheFiveHundredthFindEndsTheRunAfterThatDrive) {
  const std::string first = Folder("first"), second = Folder("second");
  std::string lines;
  // Each address is different, so no entry is merged with another and all 600 could count towards
  // the limit.
  for (int i = 0; i < 600; ++i) lines += BookmarkLine("http://127.0.0.1/" + std::to_string(i), "laser");
  Write("first/bookmarks.htm", BookmarkFileText(lines));
  Write("second/laser.url", ShortcutText("http://second/"));
  TSearchNetwork search(fHub);
  search.MaxItems = 500;
  search.MountsFile = Mounts({{first, true}, {second, true}});
  ASSERT_TRUE(search.Start(Settings("laser")));
  ASSERT_TRUE(Ended(search));
  // There is a single progress event, so the second drive was not even begun. The 500 finds made
  // so far are still handed over before the end.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{kNetworkSearchProgress, kNetworkSearchError, kNetworkSearchResults,
                                           kNetworkSearchEnded}));
  EXPECT_EQ(Seen[1].Data, 1);
  TDoErrorRec error;
  ASSERT_TRUE(StrToErrorRec(Seen[1].Text, error));
  EXPECT_EQ(error.Code, 5039);
  EXPECT_EQ(error.Flags, erfInformation);
  EXPECT_EQ(error.Text,
            "Network search stopped as too many items found.\r\n\r\nNarrow your search terms, or select exact phrase matching");
  const auto finds = Block(search.GetResults());
  EXPECT_EQ(finds.size(), 500u);  // the reader stopped in the middle of the file
  for (const auto& find : finds) EXPECT_NE(find->Url, "http://second/");
}

TEST_F(SearchNetworkTest, BatchesComeWithTheTimerAndMergeIntoTheProject) {
  const std::string drive = Folder("drive");
  Write("drive/a/laser.url", ShortcutText("http://a/"));
  Write("drive/b/laser.url", ShortcutText("http://b/"));
  // Time moves only when the test advances this clock, so the moment of a batch can be checked
  // exactly.
  TManualTimerClock clock;
  TGate gate;
  TSearchNetwork search(fHub, &clock);
  search.MountsFile = Mounts({{drive, true}});
  int calls = 0;
  search.FileHook = [&](const std::string&) {
    // The hook runs before a file is read. At its second call the first file is done and the
    // second is not, so exactly one find is waiting, whichever of the two folders came first.
    if (++calls == 2) gate.Arrive();  // holds the worker after the first find
  };
  ASSERT_TRUE(search.Start(Settings("laser")));
  ASSERT_TRUE(Pump([&] { return gate.Arrived(); }));
  // The progress event must be in before the events are counted; coming later, it would be
  // mistaken for a batch.
  ASSERT_TRUE(Pump([&] { return !Seen.empty(); }));  // the progress event
  const size_t before = Seen.size();
  // One step short of the period of 10000, so nothing may come yet.
  clock.Advance(9999);
  EXPECT_EQ(Seen.size(), before);
  clock.Advance(1);  // delivered at once, while the worker goes on
  // Checked without pumping: the clock's call itself delivers the event.
  ASSERT_EQ(Seen.size(), before + 1);
  EXPECT_EQ(Seen.back().Code, kNetworkSearchResults);
  EXPECT_EQ(Seen.back().Sender, search.Sender());

  TEnumBookmarks2 project;
  TProjectCategories categories;
  // Three categories, to show that the finds go to the one with id 2 and leave the others empty.
  for (int id : {0, 1, 2}) ASSERT_TRUE(categories.AddWithId("category " + std::to_string(id), id));
  EXPECT_TRUE(search.TakeResults(project, &categories));
  EXPECT_EQ(project.Count(), 1);
  gate.Open();
  ASSERT_TRUE(Ended(search));
  // The first find was taken earlier, so this call adds only the second one and the project grows
  // from 1 to 2.
  EXPECT_TRUE(search.TakeResults(project, &categories));
  ASSERT_EQ(project.Count(), 2);
  for (const auto& item : project.Items()) EXPECT_EQ(item->CategoryId, 2);
  EXPECT_EQ(categories.ItemById(2)->BookmarkCount, 2u);
  EXPECT_EQ(categories.ItemById(1)->BookmarkCount, 0u);
  EXPECT_TRUE(search.TakeResults(project, &categories));  // nothing left
  EXPECT_EQ(categories.ItemById(2)->BookmarkCount, 2u);

  const size_t atEnd = Seen.size();
  // Three full periods, which would have brought three more events from a timer still running.
  clock.Advance(30000);  // the timer ends with the run
  EXPECT_EQ(Seen.size(), atEnd);
}

TEST_F(SearchNetworkTest, AStopThatGivesUpWaitingLeavesTheWorkerSilent) {
  const std::string drive = Folder("drive");
  Write("drive/laser.url", ShortcutText("http://a/"));
  Write("drive/sub/laser.url", ShortcutText("http://b/"));
  std::vector<std::string> asked;
  // Shortens the steps in which a stop waits for its thread, so that the test does not take the
  // full time.
  SetStopThreadStepMs(10);
  SetStopThreadPolicy([&](const std::string& name, int seconds) {
    asked.push_back(name);
    return false;  // the user declines to wait longer
  });
  // Shared, because the worker still waits at the gate after the search object is gone. The weak
  // pointer lets the test see when the last owner has let go.
  auto gate = std::make_shared<TGate>();
  std::weak_ptr<TGate> workerDone;
  {
    auto search = std::make_unique<TSearchNetwork>(fHub);
    search->MountsFile = Mounts({{drive, true}});
    search->StopWaitSeconds = 2;
    search->FileHook = [gate](const std::string&) { gate->Arrive(); };  // hangs in the first file
    ASSERT_TRUE(search->Start(Settings("laser")));
    search->FileHook = nullptr;  // the run keeps its own copy: it goes when the worker lets go
    workerDone = gate;
    // Waits for the worker to hang and also for its progress event, so that Seen holds exactly one
    // event before the stop and a late one would be noticed.
    ASSERT_TRUE(Pump([&] { return gate->Arrived() && !Seen.empty(); }));
    // Kept now, since Stop sets Sender() to null; it is only compared afterwards.
    const void* sender = search->Sender();
    // The worker hangs at the gate and cannot end, so the policy is asked once, declines, and Stop
    // returns with the thread still alive.
    search->Stop();
    EXPECT_EQ(asked, std::vector<std::string>{"searchnetwork"});
    EXPECT_EQ(search->Sender(), nullptr);
    EXPECT_FALSE(search->Running());
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Sender, sender);
    search.reset();  // the owner goes too
  }
  // Opened only after the owner is destroyed, so everything the worker does from here on happens
  // without the search object.
  gate->Open();
  // The test's own reference must go too, or workerDone would never expire.
  gate.reset();
  // The worker finishes on its own share of the run and lets it go.
  ASSERT_TRUE(Pump([&] { return workerDone.expired(); }));
  // Lets any event still queued be delivered, so that the count below would reveal it.
  QCoreApplication::processEvents();
  EXPECT_EQ(fHub.QueuedCount(), 0u);
  EXPECT_EQ(Seen.size(), 1u);  // nothing after the stop
  // The policy and step apply beyond this test, and the policy refers to the local asked, so both
  // are reset before it goes out of scope.
  SetStopThreadPolicy(nullptr);
  SetStopThreadStepMs(0);
}

TEST_F(SearchNetworkTest, DamagedSettingsStartNothing) {
  TSearchNetwork search(fHub);
  EXPECT_FALSE(search.Start(std::string("\x01\x02", 2)));
  EXPECT_FALSE(search.Running());
  // Stop may be called with no run, also after a Start that failed.
  search.Stop();  // nothing to stop
  EXPECT_EQ(DriveSearchSender(&search), nullptr);
}

}  // namespace search_network_test
