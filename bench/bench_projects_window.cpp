// The project manager window on the offscreen platform.
//
// projects_node_list: a project of 100,000 bookmarks (in 50 categories),
// already held by the client, selected in the window's tree: from the
// status delay's end (the node list is given the lists) until the list
// holds every row. Target: at most 1,000 ms. The longest the event loop
// stood still meanwhile is printed as stall= (goal: at most 16 ms, one frame).
//
// projects_window_close: the window closed while its node list shows the
// 100,000 bookmarks: the time its deletion takes, with the longest stall
// until the loop has freed what the close left to it (goal: at most 16 ms).
//
// projects_tree: a folder tree of 10,000 topic folders the user may see:
// from the window's creation until its tree shows every folder, with the
// longest stand-still of the event loop as stall= (goal: at most 16 ms).
//
// preview_page: one "Bookmark Status" page of a bookmark with 50 comments,
// built and escaped. Best of several rounds, microseconds a page. Target:
// at most 2,000.
//
// No peer: no other program shows these views. Prints "BENCH <name>
// ours=<value> peer=n/a ...".
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "BenchTiming.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/forms/WindowTimers.h"
#include "workspace/FProjects.h"
#include "workspace/ProjectPreviewPages.h"

namespace {

const int kBookmarks = benchsmoke::Pick(100000, 1000), kTopicFolders = benchsmoke::Pick(10000, 200);
constexpr int kCategories = 50, kComments = 50;
constexpr int32_t kUser = 5, kProject = 11;
const char* const kWords[] = {"Laser", "optics", "Fibre", "photon", "Spectra", "guide", "Patent", "index", "beam", "Lens"};

void AddFolder(TBrowserClient& client, int32_t id, uint8_t kind, int32_t parent, const char* name) {
  auto node = std::make_unique<TEnumFolder>();
  node->Id = id;
  node->Kind = kind;
  node->ParentId = parent;
  node->Name = name;
  client.Folders.Merge(std::move(node));
  if (TEnumFolder* up = client.Folders.FindById(parent)) up->AddChild(id);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  THooks hub{MainHubFirst, MainHubLast};
  SetMainHub(&hub);
  TBrowserClient client;
  client.SetHub(&hub);
  client.User.Id = kUser;
  client.User.ScrapbookFolderId = kProject;
  client.ServerInfo.Build = 29;
  AddFolder(client, 1, fkTop0, 0, "Work");
  AddFolder(client, kProject, fkProject, 1, "Beam");
  for (uint8_t category : {pcProjectAccess, pcBookmarks}) client.Permissions.Merge({kUser, kProject, category, prAll});

  // The project's lists, held by the client before the window asks for them.
  std::mt19937 random(2026);
  TProjectCategories2* categories = nullptr;
  client.Categories.Acquire(kProject, categories);
  for (int c = 0; c < kCategories; ++c) categories->AddWithId("Category " + std::to_string(c), c + 2);
  TEnumBookmarks2* bookmarks = nullptr;
  client.Bookmarks.Acquire(kProject, bookmarks);
  for (int id = 1; id <= kBookmarks; ++id) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Status = kBookmarked;
    b->CategoryId = 2 + static_cast<int32_t>(random() % kCategories);
    b->CreatorId = kUser;
    b->CreatedTime = 45000 + id / 100.0;
    b->Description = std::string(kWords[random() % 10]) + " " + kWords[random() % 10] + " " + std::to_string(id);
    b->Url = "http://127.0.0.1/bookmark/" + std::to_string(id);
    bookmarks->Merge(std::move(b));
  }

  // ---- the node list
  TManualTimerClock clock;
  TProjectsFormDeps deps;
  deps.Client = &client;
  deps.Hub = &hub;
  deps.Clock = &clock;
  benchtiming::TStallWatch stall;
  double fillMs = 1e30, fillStall = 0, closeMs = 1e30, closeStall = 0;
  for (int run = 0; run < benchsmoke::Rounds(3); ++run) {
    auto form = std::make_unique<TProjectsForm>(deps);
    form->show();
    form->SelectFolder(kProject);
    QCoreApplication::processEvents();
    stall.Start();
    const auto start = std::chrono::steady_clock::now();
    clock.Advance(TProjectsForm::kStatusDelayMs);
    const bool filled = benchtiming::PumpUntil(
        [&] { return form->NodeList()->Model().ItemCount() >= kBookmarks && !form->NodeList()->Model().Busy(); }, 30);
    const double ms = benchtiming::Seconds(start) * 1000;
    stall.Stop();
    if (!filled) {
      std::fprintf(stderr, "the node list was not filled (%d rows)\n", form->NodeList()->Model().ItemCount());
      return 1;
    }
    if (ms < fillMs) {
      fillMs = ms;
      fillStall = stall.Longest;
    }
    // The close, with what it leaves to the loop's spare turns.
    stall.Start();
    const auto closing = std::chrono::steady_clock::now();
    form.reset();
    const double closed = benchtiming::Seconds(closing) * 1000;
    benchtiming::PumpUntil([] { return false; }, 0.3);
    stall.Stop();
    if (closed < closeMs) {
      closeMs = closed;
      closeStall = stall.Longest;
    }
  }

  // ---- the tree of 10,000 folders
  constexpr int32_t kFirstTopic = 100000;
  for (int i = 0; i < kTopicFolders; ++i) {
    const int32_t id = kFirstTopic + i;
    // A hundred folders of a hundred each: a tree as deep as users make them.
    const int32_t parent = i < 100 ? 1 : kFirstTopic + i / 100 - 1;
    AddFolder(client, id, fkFolder, parent, ("Topic " + std::to_string(i)).c_str());
    client.Permissions.Merge({kUser, id, pcProjectAccess, prView});
  }
  double treeMs = 1e30, treeStall = 0;
  for (int run = 0; run < benchsmoke::Rounds(3); ++run) {
    stall.Start();
    const auto start = std::chrono::steady_clock::now();
    auto form = std::make_unique<TProjectsForm>(deps);
    form->show();
    QTreeWidget* tree = form->tvProjects;
    const auto shown = [tree] {
      int count = 0;
      for (QTreeWidgetItemIterator it(tree); *it; ++it) ++count;
      return count;
    };
    const bool filled = benchtiming::PumpUntil([&] { return shown() >= kTopicFolders; }, 30);
    const double ms = benchtiming::Seconds(start) * 1000;
    stall.Stop();
    if (!filled) {
      std::fprintf(stderr, "the tree was not filled (%d nodes)\n", shown());
      return 1;
    }
    if (ms < treeMs) {
      treeMs = ms;
      treeStall = stall.Longest;
    }
    form.reset();
    benchtiming::PumpUntil([] { return false; }, 0.3);
  }

  // ---- the preview page
  TEnumBookmark commented;
  commented.Status = kBookmarked;
  commented.Description = "Laser <patents> & \"optics\"";
  commented.Url = "http://127.0.0.1/a?b=1&c=2";
  commented.AutoKeywords = "laser, optics, beam";
  commented.CreatorId = kUser;
  commented.CreatedTime = 46000.5;
  commented.LastModified = 46001.5;
  for (int i = 0; i < kComments; ++i) {
    TBookmarkCommentRec comment;
    comment.Id = static_cast<uint16_t>(i + 1);
    comment.Text = "Comment " + std::to_string(i) + ": <b>worth</b> a look at the \"pulse\" data & the figures.";
    comment.UserId = kUser;
    commented.Comments.push_back(comment);
  }
  const int kPages = benchsmoke::Pick(1000, 10);
  size_t bytes = 0;
  const double pageMs = benchtiming::BestMs(5, [&](int) {
    for (int i = 0; i < kPages; ++i) bytes += BookmarkStatusPage(commented, &client.Users).size();
  });

  std::printf("BENCH projects_node_list ours=%.1f peer=n/a %s\n", fillMs, benchtiming::Stall(fillStall).c_str());
  std::printf("BENCH projects_window_close ours=%.1f peer=n/a %s\n", closeMs, benchtiming::Stall(closeStall).c_str());
  std::printf("BENCH projects_tree ours=%.1f peer=n/a %s\n", treeMs, benchtiming::Stall(treeStall).c_str());
  std::printf("BENCH preview_page ours=%.1f peer=n/a (%zu bytes)\n", pageMs * 1000 / kPages,
              bytes / (benchsmoke::Rounds(5) * kPages));
  client.Bookmarks.Release(bookmarks);
  client.Categories.Release(categories);
  SetMainHub(nullptr);
  return 0;
}
