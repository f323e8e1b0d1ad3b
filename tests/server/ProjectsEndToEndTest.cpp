// Projects, folders, visits, navigation history, blocked URLs, per-user rows
// and search end to end: the cvserver program on a fresh database and
// cvclient processes over loopback TLS. Every record a client sends is built
// here and handed to the client as hex; what comes back is read from the
// client's "MSG" lines.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "RemoteTestUtil.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumConnections.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumURLs.h"
#include "core/records/EnumUser.h"
#include "core/records/NoticeBoard.h"
#include "core/records/Permissions.h"
#include "core/records/SearchBlob.h"
#include "core/records/UserAccessTimes.h"
#include "core/records/UserProjectBlob.h"
#include "rpc/BrowserClientIntf.h"
#include "server/AsyncStreamSteps.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"
#include "server/ProjectAnswerCodes.h"

using namespace servertest;

namespace {

constexpr int32_t kUserProjectState = 0x001B, kUserGuiConfig = 0x0018;
constexpr int32_t kFolderCreated = 0x8000 | chFolders;
constexpr int32_t kUrlsHeader = 0x8100 | chURLs, kBannedHeader = 0x8000 | chBannedURLs;

int32_t IdOf(const std::string& text) {
  if (text.size() != 4) return 0;
  TMemoryStream s(text);
  return ReadI32(s);
}
uint16_t ErrorCodeOf(const std::string& text) {
  TDoErrorRec rec;
  return StrToErrorRec(text, rec) ? rec.Code : 0;
}
bool IsChunkOf(const TClientMsg& m, int32_t channel) { return (m.Code & 0xFFFF) == (scChunk | channel); }

TEnumUrl Page(const std::string& url, int32_t seconds) {
  TEnumUrl entry;
  entry.Url = url;
  entry.Title = "Title of " + url;
  entry.Seconds = seconds;
  entry.Time = 46000.5;
  return entry;
}
std::string PageList(const std::vector<TEnumUrl>& pages) {
  TEnumURLs list;
  for (const TEnumUrl& page : pages) list.AddNew()->Assign(page);
  return ChunkText(list);
}

class ProjectsEndToEnd : public AdminRemoteTest {
 protected:

  // Everything before the echo the client asks for now has been handled.
  static void Sync(TClientProcess& client) {
    static int32_t counter = 0;
    const int32_t value = ++counter;
    client.Send(fmt::format("Echo 0x0117 {} sync", value));
    ASSERT_TRUE(client.WaitFor([&] { return !Matching(client, [&](const TClientMsg& m) {
                                             return m.Code == 0x0117 && m.Value == value;
                                           }).empty(); }))
        << client.Transcript();
  }
  // Every message so far that `match` takes.
  static std::vector<TClientMsg> Matching(TClientProcess& client, const std::function<bool(const TClientMsg&)>& match) {
    std::vector<TClientMsg> out;
    for (const TClientMsg& m : client.Messages())
      if (match(m)) out.push_back(m);
    return out;
  }
  // Waits until `match` has taken `count` messages; the last of them.
  static std::optional<TClientMsg> WaitNth(TClientProcess& client, const std::function<bool(const TClientMsg&)>& match,
                                           size_t count = 1) {
    std::optional<TClientMsg> found;
    client.WaitFor([&] {
      std::vector<TClientMsg> all = Matching(client, match);
      if (all.size() < count) return false;
      found = all[count - 1];
      return true;
    });
    return found;
  }
  // The errors (channel 49) the client heard so far, by code.
  static std::vector<int32_t> Errors(TClientProcess& client) {
    std::vector<int32_t> out;
    for (const TClientMsg& m : Matching(client, [](const TClientMsg& m) { return m.Code == chError; }))
      out.push_back(m.Value);
    return out;
  }

  // Acts as the client application: acknowledges every chunk of the stream
  // with the "more" bit until the last; every message of the stream so far.
  static std::vector<TClientMsg> Drive(TClientProcess& client, uint32_t handle, int32_t channel) {
    auto isChunk = [&](const TClientMsg& m) {
      return m.Value == static_cast<int32_t>(handle) && IsChunkOf(m, channel);
    };
    for (size_t chunks = 1; chunks < 1000; ++chunks) {
      std::optional<TClientMsg> chunk = WaitNth(client, isChunk, chunks);
      if (!chunk) {
        ADD_FAILURE() << "chunk " << chunks << " of stream " << handle << " never came\n" << client.Transcript();
        break;
      }
      if ((chunk->Code & mcMoreChunks) == 0) break;
      client.Send(fmt::format("AsyncStep {} 1", handle));
    }
    return Matching(client, [&](const TClientMsg& m) {
      return m.Value == static_cast<int32_t>(handle) && (m.Code & 0xFF) == channel;
    });
  }

  // A new folder filed by `client` under `parent`; its id from the 0x8028 answer.
  int32_t NewFolder(TClientProcess& client, int32_t parent, const std::string& name, uint32_t request) {
    TEnumFolder folder;
    folder.ParentId = parent;
    folder.Name = name;
    folder.Kind = fkFolder;
    const size_t errorsBefore = Errors(client).size();
    client.Send(fmt::format("FolderUpdate {} 0 {}", Hex(RecordText(folder)), request));
    int32_t id = 0;
    client.WaitFor([&] {
      auto answers = Matching(client, [&](const TClientMsg& m) { return m.Code == kFolderCreated && m.Value == int32_t(request); });
      if (!answers.empty()) id = IdOf(answers[0].Text);
      return id != 0 || Errors(client).size() > errorsBefore;
    });
    return id;
  }
  // A new project filed by `client`; its id from the 0x800E answer (0 when refused).
  int32_t NewProject(TClientProcess& client, int32_t parent, const std::string& name,
                     const std::vector<TEnumBookmark>& bookmarks = {}) {
    TEnumProject project;
    project.ParentId = parent;
    project.Name = name;
    project.Kind = fkProject;
    std::string list = kEmpty;
    if (!bookmarks.empty()) {
      TEnumBookmarks block;
      for (const TEnumBookmark& b : bookmarks) block.AddNew()->Assign(b);
      list = Hex(ChunkText(block));
    }
    const size_t before = Matching(client, [](const TClientMsg& m) { return m.Code == kProjectCreated; }).size();
    const size_t errorsBefore = Errors(client).size();
    client.Send(fmt::format("ProjectCreate {} {} {} {} {} 0 0 {}", Hex(RecordText(project)), list, kEmpty, kEmpty,
                            kEmpty, kEmpty));
    int32_t id = 0;
    client.WaitFor([&] {
      auto created = Matching(client, [](const TClientMsg& m) { return m.Code == kProjectCreated; });
      if (created.size() > before) id = created.back().Value;
      return id != 0 || Errors(client).size() > errorsBefore;
    });
    return id;
  }
  // `userId` gets `rights` in `category` of `object` (the administrator's client grants them).
  void Grant(int32_t userId, int32_t object, uint8_t category, uint8_t rights) {
    TMemoryStream s;
    WritePermissionRec(s, {userId, object, category, rights});
    Admin->Send("PermissionsUpdate 1 " + Hex(s.TakeData()));
    Sync(*Admin);
  }
  // A new account, made by the administrator; logged on in a client of its own.
  std::unique_ptr<TClientProcess> NewAccount(const std::string& name, int32_t& id) {
    Admin->Send(fmt::format("UserUpdate user={},full={}_Full {}-pw \"\"", name, name, name));
    Sync(*Admin);
    return LoggedOn(name, name + "-pw", &id);
  }
};

TEST_F(ProjectsEndToEnd, NewFoldersAndProjectsAreAnsweredAndReachASecondClient) {
  auto watcher = LoggedOn("admin", "secret");
  watcher->Send("FolderEnum 40 0 0 0");
  Drive(*watcher, 40, chFolders);
  // A new folder is filed quietly and then written with its flags and
  // parent, so it may arrive as a change of a node the client does not hold.
  auto addedFolder = [&](int32_t id) {
    return WaitNth(*watcher, [&](const TClientMsg& m) {
      TEnumFolder f;
      return (m.Code == (ccAdd | chFolders) || m.Code == (ccUpdate | chFolders)) && m.Value == 40 &&
             LoadRecordText(m.Text, f) && f.Id == id;
    });
  };

  const int32_t folder = NewFolder(*Admin, kWorkFolder, "Patents", 77);
  ASSERT_GT(folder, 0) << Admin->Transcript();
  std::optional<TClientMsg> seen = addedFolder(folder);
  ASSERT_TRUE(seen) << watcher->Transcript();
  TEnumFolder node;
  ASSERT_TRUE(LoadRecordText(seen->Text, node));
  EXPECT_EQ(node.Name, "Patents");
  EXPECT_EQ(node.ParentId, kWorkFolder);
  EXPECT_EQ(node.OwnerId, AdminId);

  const int32_t project = NewProject(*Admin, folder, "Gearbox");
  ASSERT_GT(project, 0) << Admin->Transcript();
  seen = addedFolder(project);
  ASSERT_TRUE(seen) << watcher->Transcript();
  ASSERT_TRUE(LoadRecordText(seen->Text, node));
  EXPECT_EQ(node.Name, "Gearbox");
  EXPECT_EQ(node.ParentId, folder);
  EXPECT_EQ(node.Kind, fkProject);

  // The second client reads the new project's record and its categories.
  watcher->Send(fmt::format("ProjectEnum 41 {} 0", project));
  std::optional<TClientMsg> record =
      WaitNth(*watcher, [](const TClientMsg& m) { return m.Value == 41 && (m.Code & 0xFF) == chProjects; });
  ASSERT_TRUE(record) << watcher->Transcript();
  TEnumProject stored;
  ASSERT_TRUE(LoadRecordText(record->Text, stored));
  EXPECT_EQ(stored.Id, project);
  EXPECT_EQ(stored.OwnerId, AdminId);
  EXPECT_EQ(stored.Categories.NameOf(1), TProjectCategories::kUnknownName);
  EXPECT_EQ(stored.Categories.NameOf(0), TProjectCategories::kUnbookmarkedName);

  // Refusals: a missing parent (2200, 2201) and a user without [add] (2301, 2300).
  EXPECT_EQ(NewProject(*Admin, 987654, "Nowhere"), 0);
  EXPECT_EQ(NewFolder(*Admin, 987654, "Nowhere", 78), 0);
  int32_t olgaId = 0;
  auto olga = NewAccount("olga", olgaId);
  EXPECT_EQ(NewProject(*olga, folder, "Not hers"), 0);
  EXPECT_EQ(NewFolder(*olga, folder, "Not hers", 79), 0);
  Sync(*Admin);
  Sync(*olga);
  EXPECT_EQ(Errors(*Admin), (std::vector<int32_t>{srverr::kProjectParentNotFound, srverr::kFolderParentNotFound}));
  EXPECT_EQ(Errors(*olga), (std::vector<int32_t>{srverr::kProjectAddRefused, srverr::kFolderAddRefused}));
  // Nothing was filed for the refusals.
  Sync(*watcher);
  EXPECT_EQ(Matching(*watcher, [](const TClientMsg& m) {
              TEnumFolder f;
              return (m.Code & 0xFF) == chFolders && LoadRecordText(m.Text, f) && f.Name == "Not hers";
            }).size(), 0u);
}

TEST_F(ProjectsEndToEnd, OpenProjectChecksOpensAndSwitchesWhileAnotherClientWatches) {
  const int32_t gearbox = NewProject(*Admin, kWorkFolder, "Gearbox");
  const int32_t clutch = NewProject(*Admin, kWorkFolder, "Clutch");
  ASSERT_GT(gearbox, 0);
  ASSERT_GT(clutch, 0);
  int32_t olgaId = 0;
  auto olga = NewAccount("olga", olgaId);
  ASSERT_NE(olgaId, 0);
  const uint32_t olgaSession = olga->Session();
  Grant(olgaId, gearbox, pcProjectAccess, prView | prModify);
  Admin->Send("ConnectionEnum 34 0");
  Drive(*Admin, 34, chConnections);
  // The n-th change of olga's connection record that names `project`.
  auto olgaIn = [&](int32_t project, size_t n = 1) {
    return WaitNth(*Admin, [&](const TClientMsg& m) {
      TEnumConnection rec;
      return m.Code == (ccUpdate | chConnections) && m.Value == 34 && LoadRecordText(m.Text, rec) &&
             rec.Session == olgaSession && rec.ProjectId == project;
    }, n);
  };

  // The check: allowed (with the record when asked), refused with 2214.
  olga->Send(fmt::format("OpenProject {} 1", gearbox));
  olga->Send(fmt::format("OpenProject {} 1", clutch));
  olga->Send(fmt::format("OpenProject {} 5", gearbox));
  auto checks = [&](size_t n) {
    return WaitNth(*olga, [](const TClientMsg& m) { return m.Code == kMayOpen || m.Code == kMayNotOpen; }, n);
  };
  std::optional<TClientMsg> check = checks(3);
  ASSERT_TRUE(check) << olga->Transcript();
  std::vector<TClientMsg> answers =
      Matching(*olga, [](const TClientMsg& m) { return m.Code == kMayOpen || m.Code == kMayNotOpen; });
  EXPECT_EQ(answers[0].Code, kMayOpen);
  EXPECT_EQ(answers[0].Value, gearbox);
  EXPECT_EQ(answers[0].Text, "");
  EXPECT_EQ(answers[1].Code, kMayNotOpen);
  EXPECT_EQ(answers[1].Value, clutch);
  EXPECT_EQ(ErrorCodeOf(answers[1].Text), srverr::kOpenModifyRequired);
  TEnumProject sent;
  ASSERT_TRUE(LoadRecordText(answers[2].Text, sent));
  EXPECT_EQ(sent.Name, "Gearbox");

  // The open: its four answers in order; the watcher sees the connection's project.
  olga->Send(fmt::format("OpenProject {} 2", gearbox));
  ASSERT_TRUE(WaitNth(*olga, [](const TClientMsg& m) { return m.Code == kUserGuiConfig; })) << olga->Transcript();
  std::vector<TClientMsg> opened = Matching(*olga, [](const TClientMsg& m) {
    return m.Code == kOpened || m.Code == kHomePage || m.Code == kUserProjectState || m.Code == kUserGuiConfig;
  });
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0].Code, kOpened);
  EXPECT_EQ(opened[0].Value, gearbox);
  EXPECT_EQ(opened[1].Code, kHomePage);
  EXPECT_EQ(opened[2].Code, kUserProjectState);
  EXPECT_EQ(opened[3].Code, kUserGuiConfig);
  EXPECT_TRUE(olgaIn(gearbox)) << Admin->Transcript();

  // Opening a project she may not modify is refused by the open step itself
  // and leaves her visit where it was.
  olga->Send(fmt::format("OpenProject {} 2", clutch));
  ASSERT_TRUE(checks(4)) << olga->Transcript();
  EXPECT_EQ(ErrorCodeOf(checks(4)->Text), srverr::kOpenModifyRequired);

  // With the right she switches; opening the open project again sends nothing.
  Grant(olgaId, clutch, pcProjectAccess, prView | prModify);
  olga->Send(fmt::format("OpenProject {} 2", clutch));
  olga->Send(fmt::format("OpenProject {} 2", clutch));
  Sync(*olga);
  std::vector<TClientMsg> opens = Matching(*olga, [](const TClientMsg& m) { return m.Code == kOpened; });
  ASSERT_EQ(opens.size(), 2u) << olga->Transcript();
  EXPECT_EQ(opens[1].Value, clutch);
  EXPECT_TRUE(olgaIn(clutch)) << Admin->Transcript();

  // Project 0 closes the visit.
  const size_t closedBefore = Matching(*Admin, [&](const TClientMsg& m) {
    TEnumConnection rec;
    return m.Code == (ccUpdate | chConnections) && LoadRecordText(m.Text, rec) && rec.Session == olgaSession &&
           rec.ProjectId == 0;
  }).size();
  olga->Send("OpenProject 0 2");
  EXPECT_TRUE(olgaIn(0, closedBefore + 1)) << Admin->Transcript();
}

TEST_F(ProjectsEndToEnd, VisitedPagesAreStreamedBackAndLaterOnesFollowTheFinishedStream) {
  const int32_t project = NewProject(*Admin, kWorkFolder, "Trail");
  ASSERT_GT(project, 0);
  auto browser = LoggedOn("admin", "secret");

  // Without an open visit nothing is recorded.
  std::vector<TEnumUrl> pages;
  for (int i = 0; i < 24; ++i) pages.push_back(Page(fmt::format("https://example.test/page/{}", i), i + 1));
  pages.push_back(Page("https://example.test/page/3", 9));  // the same page again: a row of its own
  browser->Send(fmt::format("AddUrls {} {}", project, Hex(PageList(pages))));
  Sync(*browser);
  EXPECT_EQ(Errors(*browser), (std::vector<int32_t>{srverr::kUrlsNeedOpenProject}));

  browser->Send(fmt::format("OpenProject {} 2", project));
  ASSERT_TRUE(WaitNth(*browser, [](const TClientMsg& m) { return m.Code == kOpened; })) << browser->Transcript();
  browser->Send(fmt::format("AddUrls {} {}", project, Hex(PageList(pages))));
  Sync(*browser);
  EXPECT_EQ(Errors(*browser).size(), 1u) << browser->Transcript();

  // Another client downloads the history: header, chunks of at most 20, every row once.
  Admin->Send(fmt::format("UrlEnum 60 {} 0 0 0 0", project));
  std::vector<TClientMsg> stream = Drive(*Admin, 60, chURLs);
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(stream[0].Code, kUrlsHeader);
  std::vector<std::string> urls;
  std::vector<int32_t> ids;
  size_t chunks = 0;
  for (const TClientMsg& m : stream) {
    if (!IsChunkOf(m, chURLs)) continue;
    EXPECT_EQ((m.Code & mcFirstChunk) != 0, chunks++ == 0);
    TEnumURLs list;
    TMemoryStream s(m.Text);
    ASSERT_TRUE(list.LoadFromStream(s)) << LastErr().Text;
    EXPECT_LE(list.Count(), 20);
    for (const auto& entry : list.Items()) {
      urls.push_back(entry->Url);
      ids.push_back(entry->Id);
    }
  }
  EXPECT_GE(chunks, 2u);
  ASSERT_EQ(urls.size(), pages.size()) << Admin->Transcript();
  std::vector<std::string> expected;
  for (const TEnumUrl& page : pages) expected.push_back(page.Url);
  EXPECT_EQ(urls, expected);  // in id order, which is the order they were visited
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  TMemoryStream header(stream[0].Text);
  EXPECT_EQ(ReadI32(header), ids.front());
  EXPECT_EQ(ReadI32(header), ids.back());

  // A client that holds everything up to the last id gets no rows.
  Admin->Send(fmt::format("UrlEnum 61 {} 0 0 1 {}", project, ids.back()));
  size_t held = 0;
  for (const TClientMsg& m : Drive(*Admin, 61, chURLs))
    if (IsChunkOf(m, chURLs)) {
      TEnumURLs list;
      TMemoryStream s(m.Text);
      ASSERT_TRUE(list.LoadFromStream(s));
      held += static_cast<size_t>(list.Count());
    }
  EXPECT_EQ(held, 0u);

  // Pages visited later reach the finished stream as a block under its handle.
  browser->Send(fmt::format("AddUrls {} {}", project, Hex(PageList({Page("https://example.test/late", 4)}))));
  std::optional<TClientMsg> late =
      WaitNth(*Admin, [](const TClientMsg& m) { return m.Code == (ccBlockAdded | chURLs) && m.Value == 60; });
  ASSERT_TRUE(late) << Admin->Transcript();
  TEnumURLs block;
  TMemoryStream s(late->Text);
  ASSERT_TRUE(block.LoadFromStream(s)) << LastErr().Text;
  ASSERT_EQ(block.Count(), 1);
  EXPECT_EQ(block.GetItem(0)->Url, "https://example.test/late");
  EXPECT_GT(block.GetItem(0)->Id, ids.back());
}

TEST_F(ProjectsEndToEnd, BlockedUrlsAreStoredMarkedAndListedForEveryClient) {
  const int32_t project = NewProject(*Admin, kWorkFolder, "Filters");
  ASSERT_GT(project, 0);
  int32_t olgaId = 0;
  auto olga = NewAccount("olga", olgaId);
  olga->Send(fmt::format("BanUrlEnum 70 {} 0 0 0 0", project));
  std::vector<TClientMsg> empty = Drive(*olga, 70, chBannedURLs);
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(empty[0].Code, kBannedHeader);

  TBannedURL entry;
  entry.UrlPattern = "ads.example.test";
  entry.ContentPattern = "*.gif";
  Admin->Send(fmt::format("BanUrlUpdate {} {}", project, Hex(RecordText(entry))));
  std::optional<TClientMsg> added =
      WaitNth(*olga, [](const TClientMsg& m) { return m.Code == (ccAdd | chBannedURLs) && m.Value == 70; });
  ASSERT_TRUE(added) << olga->Transcript();
  TBannedURL heard;
  ASSERT_TRUE(LoadRecordText(added->Text, heard));
  EXPECT_EQ(heard.UrlPattern, "ads.example.test");
  EXPECT_EQ(heard.ModifierId, AdminId);
  ASSERT_GT(heard.Id, 0);

  // Olga has no Blocked URL rights: refused, and nobody hears of a change.
  TBannedURL hers;
  hers.UrlPattern = "news.example.test";
  olga->Send(fmt::format("BanUrlUpdate {} {}", project, Hex(RecordText(hers))));
  olga->Send(fmt::format("BanUrlDelete {} {} 1 {}", project, heard.Id, kEmpty));
  Sync(*olga);
  EXPECT_EQ(Errors(*olga), (std::vector<int32_t>{srverr::kBannedUrlAddRefused, srverr::kBannedUrlDeleteRefused}));

  // A second entry, then the first marked deleted: the deleted-only listing has just it.
  TBannedURL second;
  second.UrlPattern = "tracker.example.test";
  Admin->Send(fmt::format("BanUrlUpdate {} {}", project, Hex(RecordText(second))));
  Admin->Send(fmt::format("BanUrlDelete {} {} 1 {}", project, heard.Id, kEmpty));
  ASSERT_TRUE(WaitNth(*olga, [](const TClientMsg& m) { return m.Code == (ccUpdate | chBannedURLs) && m.Value == 70; }))
      << olga->Transcript();
  EXPECT_EQ(Matching(*olga, [](const TClientMsg& m) {
              return (m.Code & 0xFF) == chBannedURLs && (m.Code & 0xFF00) == ccAdd && m.Value == 70;
            }).size(), 2u);

  auto listed = [&](uint32_t handle, int deleted) {
    olga->Send(fmt::format("BanUrlEnum {} {} 0 {} 0 0", handle, project, deleted));
    std::vector<std::pair<std::string, uint16_t>> out;
    for (const TClientMsg& m : Drive(*olga, handle, chBannedURLs)) {
      if (!IsChunkOf(m, chBannedURLs)) continue;
      TBannedUrls list;
      TMemoryStream s(m.Text);
      EXPECT_TRUE(list.LoadFromStream(s)) << LastErr().Text;
      for (const auto& e : list.Items()) out.emplace_back(e->UrlPattern, e->Flags);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  using TListed = std::vector<std::pair<std::string, uint16_t>>;
  EXPECT_EQ(listed(71, 0), (TListed{{"ads.example.test", kBannedDeleted}, {"tracker.example.test", 0}}));
  EXPECT_EQ(listed(72, 1), (TListed{{"ads.example.test", kBannedDeleted}}));
}

TEST_F(ProjectsEndToEnd, PointerMovesReachEverySessionTheSendersToo) {
  int32_t olgaId = 0;
  auto olga = NewAccount("olga", olgaId);
  auto third = LoggedOn("admin", "secret");
  olga->Send("PointerMove -3 4");
  // Two signed 16-bit halves: x in the low one, y in the high one.
  const int32_t packed = static_cast<int32_t>(0xFFFDu | (4u << 16));
  for (TClientProcess* client : {olga.get(), Admin.get(), third.get()}) {
    std::optional<TClientMsg> pointer = client->WaitCode(chPointer);
    ASSERT_TRUE(pointer) << client->Transcript();
    EXPECT_EQ(pointer->Value, packed);
  }
}

TEST_F(ProjectsEndToEnd, PerUserRowsComeBackWhereTheClientReadsThem) {
  const int32_t project = NewProject(*Admin, kWorkFolder, "Rows");
  ASSERT_GT(project, 0);
  // The GUI configuration and the user-project state come back with the open.
  TUserProjectBlob state;
  state.ResumeState = "viewer at page 3";
  state.Timer1 = 2.5;
  Admin->Send(fmt::format("UserGUI {} \"layout one\"", project));
  Admin->Send(fmt::format("UserProjectSave {} {}", project, Hex(RecordText(state))));
  Admin->Send(fmt::format("OpenProject {} 2", project));
  std::optional<TClientMsg> gui = Admin->WaitCode(kUserGuiConfig);
  ASSERT_TRUE(gui) << Admin->Transcript();
  EXPECT_EQ(gui->Value, project);
  EXPECT_EQ(gui->Text, "layout one");
  std::vector<TClientMsg> states = Matching(*Admin, [](const TClientMsg& m) { return m.Code == kUserProjectState; });
  ASSERT_EQ(states.size(), 1u);
  TUserProjectBlob back;
  ASSERT_TRUE(LoadRecordText(states[0].Text, back));
  EXPECT_EQ(back.ResumeState, "viewer at page 3");
  EXPECT_EQ(back.Timer1, 2.5);

  // Default categories: kept as sent.
  Admin->Send("DefCategoriesSave \"Patents\\r\\nPrior art\"");
  Admin->Send("DefCategoriesLoad 0");
  std::optional<TClientMsg> categories = Admin->WaitCode(chDefaultCategories);
  ASSERT_TRUE(categories) << Admin->Transcript();
  EXPECT_EQ(categories->Text, "Patents\r\nPrior art");

  // The text pad: two clients of one user save; the next logon gets the second.
  auto other = LoggedOn("admin", "secret");
  TUserTextPad pad;
  pad.PadText = "first";
  Admin->Send("UserTextPadSave " + Hex(RecordText(pad)));
  Sync(*Admin);
  pad.PadText = "second";
  pad.PadFlags = 1;
  other->Send("UserTextPadSave " + Hex(RecordText(pad)));
  Sync(*other);
  auto later = Connect("later");
  later->Send("Logon admin secret \"\"");
  std::optional<TClientMsg> sent = later->WaitCode(chClipPad);
  ASSERT_TRUE(sent) << later->Transcript();
  TUserTextPad received;
  ASSERT_TRUE(LoadRecordText(sent->Text, received));
  EXPECT_EQ(received.PadText, "second");
  EXPECT_EQ(received.PadFlags, 1);
  EXPECT_GT(received.Saved, 0.0);  // the server's time of the save
  EXPECT_TRUE(Errors(*Admin).empty()) << Admin->Transcript();
}

TEST_F(ProjectsEndToEnd, ASearchStreamsTheHitsOfEveryProjectEachUrlOnce) {
  // Bookmarks handed to a new project as copies of another project's: with
  // their ids (a list entry without an id is not read).
  int32_t copied = 100;
  auto bookmark = [&](const std::string& url, const std::string& description) {
    TEnumBookmark b;
    b.Id = ++copied;
    b.Url = url;
    b.Description = description;
    b.CategoryId = 1;
    b.Status = 0x01;  // a real bookmark, not a visited page's link row
    return b;
  };
  const int32_t first = NewProject(*Admin, kWorkFolder, "Drives",
                                   {bookmark("https://example.test/a", "Helical gearbox noise"),
                                    bookmark("https://example.test/b", "Clutch wear"),
                                    bookmark("https://example.test/c", "Gearbox oil and noise")});
  const int32_t second = NewProject(*Admin, kWorkFolder, "Drives two",
                                    {bookmark("https://example.test/d", "noise of a planetary gearbox"),
                                     bookmark("https://example.test/a", "the same page, gearbox noise")});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);

  // A search needs an open visit.
  TSearchBlob settings;
  settings.SearchText = "gearbox noise";
  settings.MatchMode = mmAllWords;
  settings.ProjectScope = psAllProjects;
  settings.OptionSwitch = 1;
  std::string blob;
  ASSERT_TRUE(settings.SaveToStr(blob));
  Admin->Send("Search 90 0 " + Hex(blob));
  Sync(*Admin);
  EXPECT_EQ(Errors(*Admin), (std::vector<int32_t>{srverr::kSearchNeedsOpenProject}));

  Admin->Send(fmt::format("OpenProject {} 2", first));
  Admin->Send("Search 91 0 " + Hex(blob));
  std::vector<TClientMsg> run = Drive(*Admin, 91, chProjectSearch);
  std::multiset<std::string> urls;
  size_t progress = 0;
  for (const TClientMsg& m : run) {
    if ((m.Code & 0xFFFF) == (scSearchProgress | chProjectSearch)) ++progress;
    if ((m.Code & 0xFFFF) != (scChunk | chProjectSearch) || m.Text.empty()) continue;
    TEnumBookmarks hits;
    TMemoryStream s(m.Text);
    ASSERT_TRUE(hits.LoadFromStream(s)) << LastErr().Text;
    for (const auto& hit : hits.Items()) urls.insert(hit->Url);
  }
  // Every project holding words of it, each URL once.
  EXPECT_EQ(urls, (std::multiset<std::string>{"https://example.test/a", "https://example.test/c",
                                               "https://example.test/d"}))
      << Admin->Transcript();
  EXPECT_GE(progress, 2u);
  EXPECT_EQ(Errors(*Admin).size(), 1u);
}

TEST_F(ProjectsEndToEnd, AccessTimesSetByTheAdministratorReachTheSubscriberAndCloseTheProject) {
  const int32_t project = NewProject(*Admin, kWorkFolder, "Timed");
  ASSERT_GT(project, 0);
  int32_t olgaId = 0;
  auto olga = NewAccount("olga", olgaId);
  Grant(olgaId, project, pcProjectAccess, prView | prModify);

  // Her own rules (a new account's copy of the template: every hour open),
  // with later changes subscribed.
  olga->Send(fmt::format("UserGetAccessTimes {} 0 77 1", olgaId));
  std::optional<TClientMsg> own = olga->WaitCode(chAccessTimes);
  ASSERT_TRUE(own) << olga->Transcript();
  EXPECT_EQ(own->Value, 77);
  TUserAccessTimes rules;
  ASSERT_TRUE(LoadRecordText(own->Text, rules));
  EXPECT_EQ(rules.UserId, olgaId);
  olga->Send(fmt::format("OpenProject {} 1", project));
  ASSERT_TRUE(olga->WaitCode(kMayOpen)) << olga->Transcript();

  // Only administrators change rules; the administrator closes every hour.
  TUserAccessTimes closed;
  closed.UserId = olgaId;
  closed.TimeZoneName = "UTC";
  olga->Send("UserAccessTimes 0 0 " + Hex(RecordText(closed)));
  Sync(*olga);
  EXPECT_EQ(Errors(*olga), (std::vector<int32_t>{srverr::kAdministratorRequired}));
  Admin->Send("UserAccessTimes 0 0 " + Hex(RecordText(closed)));
  std::optional<TClientMsg> pushed = olga->WaitCode(ccUpdate | chAccessTimes);
  ASSERT_TRUE(pushed) << olga->Transcript();
  EXPECT_EQ(pushed->Value, 77);
  TUserAccessTimes now;
  ASSERT_TRUE(LoadRecordText(pushed->Text, now));
  EXPECT_EQ(now.WorkTimes, TWeekMap{});

  olga->Send(fmt::format("OpenProject {} 1", project));
  std::optional<TClientMsg> refused = olga->WaitCode(kMayNotOpen);
  ASSERT_TRUE(refused) << olga->Transcript();
  EXPECT_EQ(ErrorCodeOf(refused->Text), srverr::kOpenOutsideAccessTime);
  Sync(*Admin);
  EXPECT_TRUE(Errors(*Admin).empty()) << Admin->Transcript();
}

}  // namespace
