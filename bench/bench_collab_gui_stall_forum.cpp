// How long the GUI thread's loop stalls while a project forum of 2,000 posts
// loads into the collaboration window's Forum page: 40 topics, each with 7
// messages (a subject and its opening text, two posts) answered 5 times,
// stored on the server in this process; the page is made for another
// user's client in a window already on the screen, and the watch runs
// until its topic tree shows every topic and message and the forum is
// complete. The stall watch measures the longest gap of the loop. The forum loads twice: a user's first opening
// downloads it from the server, the next one shows it from the client's
// cache while the server confirms it. The goal is no stall above one frame,
// 16 ms: "ours" is the longest gap in ms, "peer" the 16 ms goal, and ratio =
// peer / ours (above 1: within the goal); stall= the same gap.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchServer.h"
#include "BenchTiming.h"
#include "FirstAndCachedLoads.h"
#include "collab/CollabForum.h"
#include "core/ErrorRec.h"
#include "core/records/ForumPosts.h"
#include "core/records/Permissions.h"
#include "rpc/CacheCloser.h"
#include "rpc/ReplicasCached.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/pictures/images.h"

namespace {

constexpr double kGoalMs = benchtiming::kFrameMs;
const int kTopics = benchsmoke::Pick(40, 3);
constexpr int kMessagesPerTopic = 7, kAnswersPerMessage = 5;
// Each message is two posts (its opening text is one of its own).
const int kPosts = kTopics + kTopics * kMessagesPerTopic * (2 + kAnswersPerMessage);
const int kNodes = kTopics + kTopics * kMessagesPerTopic;  // answers and texts have no node

int Fail(const std::string& why) {
  std::fprintf(stderr, "bench_collab_gui_stall_forum: %s\n", why.c_str());
  return 1;
}

// Stores the forum through the author's client; each topic's and message's id
// is read back from the author's replica before the posts under it are sent.
bool PostForum(testsupport::TLiveClient& author, int32_t project) {
  TForumPosts2* forum = nullptr;
  author.Api.ForumPosts.Acquire(project, forum);
  if (!forum || !testsupport::Pump([&] { return forum->IsComplete(); })) return false;
  auto send = [&](int32_t parent, uint8_t flags, const std::string& title, const std::string& text) {
    TForumPost post;
    post.ParentId = parent;
    post.Flags = flags;
    post.Title = title;
    author.Api.ForumPostUpdate(project, RecordText(post), text);
  };
  auto idOf = [&](const std::string& title) {
    const TForumPost* found = nullptr;
    testsupport::Pump([&] {
      for (const auto& post : forum->Items())
        if (post->Title == title) found = post.get();
      return found != nullptr;
    });
    return found ? found->Id : 0;
  };
  bool ok = true;
  for (int t = 0; t < kTopics && ok; ++t) {
    const std::string topic = "Topic " + std::to_string(t);
    send(0, fpTopic, topic, {});
    const int32_t topicId = idOf(topic);
    ok = topicId > 0;
    for (int m = 0; m < kMessagesPerTopic && ok; ++m) {
      const std::string subject = topic + " message " + std::to_string(m);
      send(topicId, 0x02, subject, "The opening text of " + subject + ", with a few more words to show.");
      const int32_t messageId = idOf(subject);
      ok = messageId > 0;
      for (int a = 0; a < kAnswersPerMessage && ok; ++a)
        send(messageId, 0x08, "Answer " + std::to_string(a) + " to " + subject + ": agreed, see the notes.", {});
    }
    ok = ok && author.Sync();
  }
  ok = ok && testsupport::Pump([&] { return forum->Count() == kPosts; });
  author.Api.ForumPosts.Release(forum);
  return ok;
}

int TreeNodes(QTreeWidget* tree) {
  int nodes = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) ++nodes;
  return nodes;
}

struct TLoad {
  double StallMs = 0, TotalMs = 0;
  std::string Why;
};

// The reader logs on, opens the project and the Forum page is made for his
// client, as the window makes it; watched until the tree shows the forum.
bool MeasureLoad(const std::string& address, int32_t project, TLoad& out) {
  testsupport::TLiveClient reader;
  if (!reader.ConnectAndLogon(address, "reader", "pw")) {
    out.Why = "the reader cannot log on";
    return false;
  }
  SetMainHub(&reader.Hub());
  reader.Api.User.Id = reader.UserId;
  reader.Api.Users.SetActive(true);
  reader.Api.Folders.SetActive(true);
  reader.Api.OpenProject(project, 0x02);
  if (!reader.Sync()) {
    out.Why = "the reader's client did not answer";
    SetMainHub(nullptr);
    return false;
  }
  // The collaboration window is on the screen before the user opens its
  // Forum page, which the window makes on its tab and shows within it: a
  // window of the page's size stands in for it, so that the watch counts the
  // page's own paint and not a new window's first exposure (its backing
  // store made and first filled, which the window paid when it opened).
  QWidget window;
  window.resize(900, 600);
  window.show();
  if (!benchtiming::PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 30)) {
    out.Why = "no window came on the screen";
    SetMainHub(nullptr);
    return false;
  }
  QCoreApplication::processEvents();
  benchtiming::TStallWatch watch;
  QElapsedTimer clock;
  clock.start();
  watch.Start();
  auto page = std::make_unique<TCollabForum>(reader.Api, &reader.Hub(), project, &window);
  page->resize(window.size());
  page->show();
  const bool loaded = testsupport::Pump([&] {
    return page->CurrentForum() && page->CurrentForum()->IsComplete() &&
           TreeNodes(page->tvProjectForumTopics) == kNodes;
  });
  watch.Stop();
  out.StallMs = watch.Longest;
  out.TotalMs = clock.nsecsElapsed() / 1e6;
  const int held = page->CurrentForum() ? page->CurrentForum()->Count() : 0;
  const int nodes = TreeNodes(page->tvProjectForumTopics);
  page.reset();
  reader.Api.Folders.SetActive(false);
  reader.Api.Users.SetActive(false);
  SetMainHub(nullptr);
  if (!loaded)
    out.Why = "the page never showed the forum: " + std::to_string(held) + " posts, " + std::to_string(nodes) + " nodes";
  return loaded;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchServer server;
  if (!server.Start("bench-forum")) return Fail(server.Why);
  const std::string& address = server.Address();
  testsupport::TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(address, "admin", "secret")) return Fail("no administrator");
  const int32_t project = admin.NewProject("Forum");
  if (project <= 0) return Fail("no project");
  SetMainHub(&admin.Hub());
  admin.Api.User.Id = admin.UserId;
  admin.Api.Users.SetActive(true);
  admin.Api.Folders.SetActive(true);
  admin.Api.OpenProject(project, 0x02);
  if (!PostForum(admin, project)) return Fail("the forum was not stored");
  SetMainHub(nullptr);
  if (!admin.NewAccount("reader", "pw")) return Fail("no reader account");
  int32_t readerId = 0;
  {
    testsupport::TLiveClient probe;
    if (!probe.ConnectAndLogon(address, "reader", "pw")) return Fail("the reader cannot log on");
    readerId = probe.UserId;
  }
  if (!admin.Grant(readerId, project, pcProjectAccess, prView)) return Fail("no right for the reader");

  // The main window's tool bars and status panels draw from the project
  // image list: the program loads it when it starts, long before a forum.
  ProjectImages();
  TLoad first, again;
  std::string why;
  if (!MeasureFirstAndCached(
          admin.Api.GetCacheFolder(), [&](TLoad& load) { return MeasureLoad(address, project, load); }, first, again, why))
    return Fail(why);
  std::printf("BENCH collab_gui_stall_forum ours=%.1f peer=%.1f ratio=%.2f %s (%d posts, %d nodes, %.0f ms to the tree "
              "from the server)\n",
              first.StallMs, kGoalMs, kGoalMs / std::max(first.StallMs, 0.001), benchtiming::Stall(first.StallMs).c_str(),
              kPosts, kNodes, first.TotalMs);
  std::printf("BENCH collab_gui_stall_forum_cached ours=%.1f peer=%.1f ratio=%.2f %s (%d posts, %.0f ms to the tree from "
              "the cache)\n",
              again.StallMs, kGoalMs, kGoalMs / std::max(again.StallMs, 0.001), benchtiming::Stall(again.StallMs).c_str(),
              kPosts, again.TotalMs);
  return 0;
}
