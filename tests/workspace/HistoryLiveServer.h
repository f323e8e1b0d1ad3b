// The project server in the test process on a free loopback port, shared by
// a suite of live history-view tests, and what those tests share: client A's
// live copies of the project (as its history window keeps them), packed id
// lists and tour texts. Client A is the administrator the first logon
// creates; B an account A makes and grants rights on A's project.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/FileHeader.h"
#include "core/OCmdLine.h"
#include "core/Streams.h"
#include "core/records/EnumTours.h"
#include "core/records/Permissions.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "server/ProjectProperties.h"
#include "server/ResourceFiles.h"
#include "SuiteServerTest.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"

namespace historylive {

// Ids as the remote operations take them: 32-bit little-endian values.
inline std::string PackedIds(const std::vector<int32_t>& ids) {
  std::string out;
  for (int32_t id : ids)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF));
  return out;
}

// A tour's header and its entries (bookmarks by id) as ToursUpdate takes them.
inline std::string TourHeaderText(const TEnumTour& tour) {
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumTour::HeaderTag, [&](TStream& s, uint16_t v) { tour.WriteHeader(s, v); }, out);
  return out;
}
// Entries given as (item kind, item id): 1 bookmark, 2 resource, 3 snippet.
inline std::string TourSitesText(const std::vector<std::pair<uint8_t, int32_t>>& entries) {
  TEnumTour holder;
  for (const auto& [kind, id] : entries) {
    auto site = std::make_unique<TEnumTourSite>();
    site->ItemKind = kind;
    site->ItemId = static_cast<uint32_t>(id);
    holder.Sites.push_back(std::move(site));
  }
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumTour::SitesTag, [&](TStream& s, uint16_t v) { holder.WriteSites(s, v); }, out);
  return out;
}
inline std::string TourSitesText(const std::vector<int32_t>& bookmarkIds) {
  std::vector<std::pair<uint8_t, int32_t>> entries;
  for (int32_t id : bookmarkIds) entries.emplace_back(1, id);
  return TourSitesText(entries);
}

// Client A's live copies of one project, announcing on A's hub made the
// main hub, as the history window's lists do. Let go in reverse order.
struct TProjectReplicas {
  explicit TProjectReplicas(testsupport::TLiveClient& a, int32_t project)
      : Urls(a.Api.ReplicaContext()),
        Bookmarks(a.Api.ReplicaContext()),
        Snippets(a.Api.ReplicaContext()),
        Resources(a.Api.ReplicaContext()),
        Categories(a.Api.ReplicaContext()),
        Tours(a.Api.ReplicaContext()) {
    a.Api.User.Id = a.UserId;
    SetMainHub(&a.Hub());
    a.Api.Users.SetActive(true);
    a.Api.CurrentProjectId = project;
    Urls.HookId = hidURLs;
    Bookmarks.HookId = hidBookmarks;
    Snippets.HookId = hidSnippets;
    Resources.HookId = hidResources;
    Urls.SetProject(project, {});
    Bookmarks.SetProject(project, {});
    Snippets.SetProject(project, {});
    Resources.SetProject(project, {});
    Categories.SetProject(project);
    Tours.Bookmarks = &Bookmarks;
    Tours.Snippets = &Snippets;
    Tours.Resources = &Resources;
    Tours.SetProject(project);
    // The categories and tours have no completion flag: a view made before
    // their lists arrive would rebuild when they load. Categories come in
    // one block (loaded), tours in chunks (download complete).
    for (THooks* hub = fHub = &a.Hub(); const void* tag : {&kCategoriesTag, &kToursTag})
      hub->AddHook2(tag == &kCategoriesTag ? hidCategories : hidTours,
                    MakeHookFn2(this, tag, [this, tag](void* sender, int32_t code, intptr_t, const std::string&) {
                      const int32_t change = code & 0xFF00;
                      if (change != ccDownloadComplete && change != ccLoaded) return;
                      if (tag == &kCategoriesTag && sender == static_cast<TProjectCategories*>(&Categories))
                        fCategoriesDone = true;
                      if (tag == &kToursTag && sender == static_cast<TEnumTours*>(&Tours)) fToursDone = true;
                    }));
  }
  ~TProjectReplicas() {
    for (const void* tag : {&kCategoriesTag, &kToursTag}) fHub->RemoveHook2(MakeHookFn2(this, tag, nullptr).Key);
    Tours.SetProject(0);
    Categories.SetProject(0);
    Resources.SetProject(0, {});
    Snippets.SetProject(0, {});
    Bookmarks.SetProject(0, {});
    Urls.SetProject(0, {});
    SetMainHub(nullptr);
  }
  bool Complete() {
    return Urls.IsComplete() && Bookmarks.IsComplete() && Snippets.IsComplete() && Resources.IsComplete() &&
           fCategoriesDone && fToursDone;
  }
  // The id of the bookmark with the description; 0 when A has none.
  int32_t BookmarkId(const std::string& description) const {
    for (const auto& bm : Bookmarks.Items())
      if (bm->Description == description) return bm->Id;
    return 0;
  }

  TEnumURLS2 Urls;
  TEnumBookmarks2 Bookmarks;
  TEnumSnippets2 Snippets;
  TEnumResources2 Resources;
  TProjectCategories2 Categories;
  TEnumTours2 Tours;

 private:
  static inline const char kCategoriesTag = 0, kToursTag = 0;
  THooks* fHub;
  bool fCategoriesDone = false, fToursDone = false;
};

// Client B's researcher's afternoon in the project, one step a call. Each
// step ends with B's echo, so the server has taken it; false when B's
// connection failed.
struct TResearcher {
  testsupport::TLiveClient& B;
  int32_t Project;

  // Three pages on two sites: "Lasers" and "Pulsed lasers" on 127.0.0.1,
  // "Optics" on localhost, visited in that order.
  bool VisitsThreePages() {
    B.Api.OpenProject(Project, 0x02);
    TEnumURLs visited;
    const std::pair<const char*, const char*> pages[] = {{"http://127.0.0.1/lasers", "Lasers"},
                                                         {"http://127.0.0.1/lasers/pulsed", "Pulsed lasers"},
                                                         {"http://localhost/optics", "Optics"}};
    double time = 46000.1;
    for (const auto& [url, title] : pages) {
      TEnumUrl* entry = visited.AddNew();
      entry->Url = url;
      entry->Title = title;
      entry->Time = (time += 0.1);
      entry->Seconds = 5;
    }
    B.Api.AddUrls(Project, testsupport::ListText(visited));
    return B.Sync();
  }
  // "Laser patents" in the new category "Lasers", "Optics overview" in "Optics".
  bool BookmarksTwoPages() {
    const std::tuple<const char*, const char*, const char*> marks[] = {
        {"http://127.0.0.1/lasers", "Laser patents", "Lasers"}, {"http://localhost/optics", "Optics overview", "Optics"}};
    for (const auto& [url, description, category] : marks) {
      TEnumBookmark bm;
      bm.Url = url;
      bm.Description = description;
      bm.Status = kBookmarked;
      bm.CategoryId = -1;  // the category named beside it, made when new
      B.Api.BookmarkProps(Project, RecordText(bm), category, {});
    }
    return B.Sync();
  }
  // The snippet "Quote" in "Optics".
  bool KeepsASnippet() {
    TEnumSnippet snippet;
    snippet.Caption = "Quote";
    snippet.SourceUrl = "http://localhost/optics";
    snippet.Content = "A quotation worth keeping.";
    B.Api.SnippetUpdate(Project, RecordText(snippet), "Optics");
    return B.Sync();
  }
  // The tour "Patents" of the two bookmarks.
  bool MakesATour(int32_t firstBookmark, int32_t secondBookmark) {
    TEnumTour tour;
    tour.Name = "Patents";
    B.Api.ToursUpdate(Project, TourHeaderText(tour), TourSitesText({firstBookmark, secondBookmark}));
    return B.Sync();
  }
  bool RenamesCategory(int32_t id, const std::string& name) {
    TProjectCategoryRec renamed;
    renamed.Id = id;
    renamed.Name = name;
    B.Api.CategoryUpdate(Project, CategoryToStr(renamed));
    return B.Sync();
  }
  bool MarksBookmarkDeleted(int32_t id) {
    B.Api.BookmarkDeletePend(Project, PackedIds({id}), 1);
    return B.Sync();
  }
  // The tour's second entry to the front.
  bool MovesSecondEntryFirst(int32_t tourId) {
    B.Api.ToursMoveSite(Project, tourId, PackedIds({2}), PackedIds({1}), 0);
    return B.Sync();
  }
  // B is no administrator: the snippet is marked deleted.
  bool DeletesSnippet(int32_t id) {
    B.Api.SnippetDelete(Project, PackedIds({id}), 1);
    return B.Sync();
  }
};

// A resource stored at the server as an upload stores it (a file header,
// then `content`), its row broadcast; its id, 0 when it failed.
inline int32_t StoreResourceAt(TBrowserServer& server, int32_t project, TEnumResource r, const std::string& content,
                               const std::string& category) {
  return server.RunInThread([&]() -> int32_t {
    THeldProject held(server, project);
    if (!held) return 0;
    TMemoryStream file;
    WriteFileHeader(file, kFileTypeResource, 120, 0);
    WriteBuffer(file, content.data(), content.size());
    if (!server.StoreResourceFile(*held, r.CreatorId, file, 0, category, r)) return 0;
    server.SaveProject(*held, false);
    return r.Id;
  });
}

class THistoryLiveServer : public TSuiteServerTest {
 protected:
  static void SetUpTestSuite() { StartSuiteServer("history-live"); }

  // A logs on as the administrator and makes the project; B logs on as a
  // new account with all rights of the given categories on it. The
  // project's id, 0 when a step failed.
  static int32_t AdminAndGuest(testsupport::TLiveClient& a, testsupport::TLiveClient& b, const std::string& project,
                               std::initializer_list<uint8_t> categories) {
    if (!a.ConnectAndCreateAdministrator(Address(), "admin", "secret")) return 0;
    const int32_t id = a.NewProject(project);
    if (id <= 0 || !a.NewAccount("bob", "bobpw") || !b.ConnectAndLogon(Address(), "bob", "bobpw")) return 0;
    for (uint8_t category : categories)
      if (!a.Grant(b.UserId, id, category, prAll)) return 0;
    return id;
  }

  // A bookmark the client adds to the project in a category of that name
  // (made when new); false when the client's connection failed.
  static bool AddBookmark(testsupport::TLiveClient& client, int32_t project, const std::string& url,
                          const std::string& name, const std::string& category) {
    TEnumBookmark bm;
    bm.Url = url;
    bm.Description = name;
    bm.Status = kBookmarked;
    bm.CategoryId = -1;
    // Bookmarks are added in the project the client has open.
    client.Api.OpenProject(project, 0x02);
    client.Api.BookmarkProps(project, RecordText(bm), category, {});
    return client.Sync();
  }

  // A resource stored at the server as an upload stores it, its row
  // broadcast; its id, 0 when it failed.
  static int32_t StoreResource(int32_t project, int32_t creator, const std::string& description,
                               const std::string& fileName, const std::string& category) {
    TEnumResource r;
    r.Description = description;
    r.CreatorId = creator;
    SetAddedFileName(r, fileName);
    return StoreResourceAt(*fServer, project, r, "wavelength,intensity\n", category);
  }

};

}  // namespace historylive
