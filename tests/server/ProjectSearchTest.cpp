// Project search (operation 8): what is found and where, which projects are
// entered, how the steps are bounded, the results project, and refusals.
#include <algorithm>

#include "SearchFixture.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Alice searches; Bob owns a shared project Alice may view and a personal
// one she may not see.
class ProjectSearch : public SearchTest {
 protected:
  // Order matters here: the projects take their owners' ids, the grants take BobShared's id, and
  // the session comes last because it is opened on AliceProject. Messages is passed in empty and
  // then holds what that session receives.
  void SetUp() override {
    SearchTest::SetUp();
    Alice = NewUser("alice");
    Bob = NewUser("bob");
    AliceProject = NewProject("Lenses", Alice);
    BobShared = NewProject("Optics", Bob);
    BobPersonal = NewProject("Diary", Bob, fkProject, pfPersonal);
    // View rights are given for the three kinds a search can return. BobPersonal gets none, so
    // only BobShared can add Bob's rows to Alice's hits.
    for (uint8_t category : {pcBookmarks, pcSnippets, pcResources}) Grant(Alice, BobShared, category, prView);
    Session = Searcher(Alice, AliceProject, Messages);
  }

  int32_t Alice = 0, Bob = 0;
  int32_t AliceProject = 0, BobShared = 0, BobPersonal = 0;
  TRecordedSession* Session = nullptr;
  std::shared_ptr<TMessageLog> Messages;
};

TEST_F(ProjectSearch, FindsWordsInAnyFieldOrInTheAuthorsName) {
  // The words stand only in a comment of this bookmark, and "lens" is not among them. So "aspheric
  // lens" finds it with mmAnyWord but not with mmAllWords.
  TEnumBookmark commented;
  commented.Url = "http://c.example/";
  commented.Description = "nothing here";
  commented.CategoryId = 1;
  commented.Comments.push_back({1, "a note on aspheric surfaces", 0, static_cast<uint32_t>(Alice), 0});
  AddBookmark(AliceProject, commented);
  // The hyphen in the URL still leaves two words for mmAllWords, but it is not the phrase
  // "aspheric lens", so the mmExactPhrase case leaves this row out.
  AddBookmark(AliceProject, "http://a.example/aspheric-lens", "Grinding");
  // The capitals show that matching ignores case: this is the one row that the lower-case phrase
  // finds.
  AddBookmark(AliceProject, "http://b.example/", "Aspheric LENS design");
  AddBookmark(BobShared, "http://d.example/", "unrelated", Bob);  // Bob's full name is "bob Full"
  // Both words in reverse order: a hit for mmAllWords, none for mmExactPhrase.
  AddBookmark(BobShared, "http://e.example/", "lens aspheric");
  // This description holds the exact phrase and would match in all three modes, so its absence
  // from the expected sets comes from Status alone. The copy below repeats the check with status
  // 0x20.
  TEnumBookmark pending;
  pending.Url = "http://pending.example/";
  pending.Description = "aspheric lens, waiting for deletion";
  pending.Status = 0x40;
  AddBookmark(AliceProject, pending);
  TEnumBookmark hidden = pending;
  hidden.Url = "http://hidden.example/";
  hidden.Status = 0x20;
  AddBookmark(AliceProject, hidden);

  struct {
    const char* Words;
    uint8_t Mode;
    std::set<std::string> Urls;
  } cases[] = {
      {"aspheric lens", mmAllWords, {"http://a.example/aspheric-lens", "http://b.example/", "http://e.example/"}},
      {"aspheric lens", mmAnyWord,
       {"http://a.example/aspheric-lens", "http://b.example/", "http://c.example/", "http://e.example/"}},
      {"aspheric lens", mmExactPhrase, {"http://b.example/"}},
      {"surfaces", mmAllWords, {"http://c.example/"}},
      {"bob full", mmAllWords, {"http://d.example/"}},
      {"nowhere", mmAnyWord, {}},
  };
  // Incremented before use, so the runs go out under 101, 102 and so on. They share one session
  // and one message log, and a separate handle keeps a run distinct from those before it.
  uint32_t handle = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Words) + " mode " + std::to_string(c.Mode));
    TSearchRun run = RunSearch(Session, *Messages, Settings(c.Words, c.Mode), 0, ++handle);
    EXPECT_TRUE(run.Ended);
    EXPECT_TRUE(run.Errors.empty());
    EXPECT_EQ(run.Urls(), c.Urls);
    for (const TEnumBookmark& hit : run.Bookmarks) {
      EXPECT_NE(hit.Id, 0) << "a client list needs ids";
      EXPECT_EQ(hit.UserId2, static_cast<uint32_t>(Alice));
      EXPECT_FALSE(hit.AutoKeywords.empty()) << "the words found are summed up";
      // Category 1 of a new project is named "Unknown", and the hit's text names the category it
      // was found under.
      EXPECT_NE(hit.Text1.find("Category: Unknown"), std::string::npos) << hit.Text1;
    }
  }
}

TEST_F(ProjectSearch, OtherUsersPersonalProjectsAreNotSearchedButOwnAreAndScopesNarrow) {
  AddBookmark(AliceProject, "http://alice/", "prism");
  AddBookmark(BobShared, "http://bob-shared/", "prism");
  AddBookmark(BobPersonal, "http://bob-personal/", "prism");
  // Personal by its kind, whereas BobPersonal is an fkProject with the pfPersonal flag. Alice's
  // own one is searched, Bob's is not.
  const int32_t alicePersonal = NewProject("Notes", Alice, fkPersonal);
  AddBookmark(alicePersonal, "http://alice-personal/", "prism");
  const int32_t scrapbook = NewProject("Scraps", Alice, fkScrapbook);
  AddBookmark(scrapbook, "http://alice-scrapbook/", "prism");
  const int32_t gone = NewProject("Gone", Alice, fkProject, 0x02);  // marked deleted
  AddBookmark(gone, "http://alice-gone/", "prism");

  TSearchBlob mine;
  // The base of the other settings: each copy below changes just one thing, the scope or Switch7,
  // so a different result can be traced to that field.
  mine.SearchText = "prism";
  mine.OptionSwitch = 0;
  mine.ProjectScope = psMyProjects;
  TSearchBlob bobs = mine;
  bobs.ProjectScope = psSelectedUsers;
  // Naming Bob outright does not open his personal project: the expected set holds only the page
  // from BobShared.
  bobs.UserIds = {Bob};
  TSearchBlob open = mine;
  open.ProjectScope = psOpenProject;
  // With psMyProjects the scrapbook stays out until Switch7 is 1; compare the second and third
  // cases, which differ only in that.
  TSearchBlob withScrapbook = mine;
  withScrapbook.Switch7 = 1;
  struct {
    const char* Name;
    // The field hides the fixture's Settings() only inside this struct; the initializers below
    // still call the function.
    std::string Settings;
    std::set<std::string> Urls;
  } cases[] = {
      {"everything", Settings("prism"),
       {"http://alice/", "http://bob-shared/", "http://alice-personal/", "http://alice-scrapbook/"}},
      {"my projects", Settings(mine), {"http://alice/", "http://alice-personal/"}},
      {"my projects with scrapbooks", Settings(withScrapbook),
       {"http://alice/", "http://alice-personal/", "http://alice-scrapbook/"}},
      {"Bob's projects", Settings(bobs), {"http://bob-shared/"}},
      {"the open project", Settings(open), {"http://alice/"}},
  };
  uint32_t handle = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSearchRun run = RunSearch(Session, *Messages, c.Settings, 0, ++handle);
    EXPECT_TRUE(run.Ended);
    EXPECT_EQ(run.Urls(), c.Urls);
  }
}

// The same search runs before and after the grant. The second run shows that the row does match,
// so the empty first result is due to the missing right, and that a new right counts without a new
// session.
TEST_F(ProjectSearch, AKindTheUserMayNotViewIsNotSearched) {
  const int32_t closed = NewProject("Closed", Bob);
  AddBookmark(closed, "http://closed/", "prism");
  EXPECT_TRUE(RunSearch(Session, *Messages, Settings("prism")).Bookmarks.empty());
  Grant(Alice, closed, pcBookmarks, prView);
  EXPECT_EQ(RunSearch(Session, *Messages, Settings("prism"), 0, kHandle + 1).Urls(),
            std::set<std::string>{"http://closed/"});
}

// Five rows match, four of them with the same URL across two projects, and two hits must come
// back.
TEST_F(ProjectSearch, AUrlAppearsOnceWhereverItIsFound) {
  for (int i = 0; i < 3; ++i) AddBookmark(AliceProject, "http://same/", "prism " + std::to_string(i));
  AddBookmark(BobShared, "http://same/", "prism again");
  AddBookmark(BobShared, "http://other/", "prism");
  TSearchRun run = RunSearch(Session, *Messages, Settings("prism"));
  // The count is checked on the list itself because Urls() is a set and would hide a repeated hit.
  ASSERT_EQ(run.Bookmarks.size(), 2u);
  EXPECT_EQ(run.Urls(), (std::set<std::string>{"http://same/", "http://other/"}));
}

TEST_F(ProjectSearch, SnippetsAndResourcesComeInTheirOwnChunks) {
  TEnumSnippet snippet;
  snippet.Caption = "clip";
  // The two words are parted by a tag, and the capital C differs from the search text; "coated
  // optics" must still find the snippet.
  snippet.Content = "<p>Coated <b>optics</b> reflect less</p>";
  snippet.CategoryId = 1;
  AddSnippet(AliceProject, snippet);
  // Same content as the first snippet, so the single snippet found below shows that
  // sfDeletedPending keeps a row out.
  TEnumSnippet pending = snippet;
  pending.Flags = sfDeletedPending;
  AddSnippet(AliceProject, pending);
  TEnumResource resource;
  resource.Description = "Optics handbook";
  resource.FileName = "handbook.pdf";
  resource.CategoryId = 1;
  const int32_t resourceId = AddResource(AliceProject, resource);
  TSearchRun run = RunSearch(Session, *Messages, Settings("coated optics"));
  ASSERT_EQ(run.Snippets.size(), 1u);
  EXPECT_EQ(run.Snippets[0].ProjectId, AliceProject);
  EXPECT_EQ(run.Snippets[0].ModifierId, Alice);
  EXPECT_TRUE(run.Resources.empty()) << "the handbook lacks \"coated\"";

  run = RunSearch(Session, *Messages, Settings("optics"), 0, kHandle + 1);
  ASSERT_EQ(run.Resources.size(), 1u);
  // Value5 carries the id of the row in its source project, which leads from a hit back to the
  // original resource.
  EXPECT_EQ(run.Resources[0].Value5, static_cast<uint32_t>(resourceId)) << "the copy keeps the old id";
  EXPECT_EQ(run.Snippets.size(), 1u);
  EXPECT_TRUE(run.Bookmarks.empty());
}

TEST_F(ProjectSearch, StepsStopAtFiftyHitsAndTheSearchAtFiveHundred) {
  // 560 matching rows exceed the limit of 500, so 60 are never sent. With at most 50 hits in a
  // chunk, the run needs at least ten chunks.
  for (int i = 0; i < 560; ++i) AddBookmark(AliceProject, "http://many/" + std::to_string(i), "prism");
  TSearchRun run = RunSearch(Session, *Messages, Settings("prism"));
  EXPECT_TRUE(run.Ended);
  EXPECT_EQ(run.Bookmarks.size(), 500u);
  EXPECT_EQ(run.Urls().size(), 500u);
  for (const TMessage& chunk : run.Chunks) EXPECT_LE(ListOf<TEnumBookmarks>(chunk.Text)->Count(), 50);
  EXPECT_TRUE(IsFirst(run.Chunks.front()));
}

TEST_F(ProjectSearch, AStepEndsWhenItsTimeIsUpAndTheNextResumesAtTheSameRow) {
  // Odd numbers get "prism": 15 of the 30 rows. With Bob's row that makes the 16 hits expected
  // below.
  for (int i = 0; i < 30; ++i) AddBookmark(AliceProject, "http://t/" + std::to_string(i), i % 2 ? "prism" : "other");
  AddBookmark(BobShared, "http://bob/", "prism");
  // Every reading of the clock is 300 ms later: a step gets through about
  // three rows.
  OnServer([&] {
    // The lambda holds the counter by shared pointer because the clock keeps the lambda after this
    // block has ended; a reference to a local would dangle.
    auto now = std::make_shared<uint32_t>(0);
    Server->Clock.Ticks = [now] { return *now += 300; };
  });
  TSearchRun run = RunSearch(Session, *Messages, Settings("prism"));
  EXPECT_TRUE(run.Ended);
  // 30 rows at about three a step make about ten steps, so more than eight chunks shows that time,
  // not the limit of 50 hits, ended them.
  EXPECT_GT(run.Chunks.size(), 8u);
  std::vector<std::string> urls;
  for (const auto& b : run.Bookmarks) urls.push_back(b.Url);
  // The list and the set are both counted: a row read twice would make the list longer than 16,
  // and a skipped row would leave the set short.
  EXPECT_EQ(urls.size(), 16u) << "no row skipped, none found twice";
  EXPECT_EQ(run.Urls().size(), 16u);
}

// No bookmarks are filed here, so the project names must arrive even when nothing is found. Only
// their presence is checked, not their order.
TEST_F(ProjectSearch, ProgressNamesEachProjectEntered) {
  TSearchRun run = RunSearch(Session, *Messages, Settings("prism"));
  for (const char* name : {"Lenses", "Optics", "Diary"})
    EXPECT_NE(std::find(run.Progress.begin(), run.Progress.end(), std::string(name)), run.Progress.end()) << name;
}

TEST_F(ProjectSearch, AOneProjectSearchOfADeletedProjectEndsAtOnce) {
  AddBookmark(AliceProject, "http://alice/", "prism");
  // ASSERT_TRUE leaves only the lambda when it fails; the test itself goes on to the search.
  OnServer([&] { ASSERT_TRUE(Server->DeleteProject(AliceProject)) << LastErr().Text; });
  // The session still has the deleted project open, so psOpenProject points at it. The search
  // answers with one closing chunk and enters no project.
  TSearchRun run = RunSearch(Session, *Messages, Settings("prism", mmAllWords, psOpenProject));
  ASSERT_EQ(run.Chunks.size(), 1u);
  EXPECT_TRUE(run.Ended);
  EXPECT_TRUE(run.Bookmarks.empty());
  EXPECT_TRUE(run.Progress.empty());
}

// ---------------------------------------------------------------------------
// The results project

class SearchIntoResults : public ProjectSearch {
 protected:
  void SetUp() override {
    ProjectSearch::SetUp();
    Results = NewProject("Search Results", Alice, fkProject, pfPersonal);
    Recorder = nullptr;
    OnServer([&] { Recorder = AddRecorder(77); });
  }
  // Reads the stored rows of the results project, not the messages. The list is sorted so that
  // tests need not know the row order, and repeats are kept, so a page copied twice would show.
  std::vector<std::string> ResultUrls() {
    std::vector<std::string> urls;
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::Bookmarks, Results);
      // ASSERT_TRUE needs a function that returns void, which the lambda is and ResultUrls is not.
      // If the table cannot be opened, the failure is recorded and an empty list is returned.
      ASSERT_TRUE(t);
      for (int32_t row = 1; row <= t->RecordCount(); ++row)
        if (t->SetRecNo(row)) urls.push_back(t->GetFieldValue("URL").AsString());
    });
    std::sort(urls.begin(), urls.end());
    return urls;
  }
  int32_t Results = 0;
  TRecordingSession* Recorder = nullptr;
};

TEST_F(SearchIntoResults, HitsBecomeCopiesUnderTheirProjectAndCategory) {
  AddBookmark(AliceProject, "http://alice/", "prism");
  AddBookmark(BobShared, "http://bob/", "prism");
  // AliceProject has already supplied this URL, so "Optics" ends with one bookmark, not two.
  AddBookmark(BobShared, "http://alice/", "prism");  // that page is taken already
  TSearchRun run = RunSearch(Session, *Messages, Settings("prism"), Results);
  EXPECT_TRUE(run.Ended);
  EXPECT_TRUE(run.Errors.empty()) << (run.Errors.empty() ? "" : run.Errors[0].Text);
  // With a results project the hits go into its table, and the chunks sent to the client carry
  // empty lists.
  for (const TMessage& chunk : run.Chunks) EXPECT_EQ(ListOf<TEnumBookmarks>(chunk.Text)->Count(), 0);
  EXPECT_EQ(ResultUrls(), (std::vector<std::string>{"http://alice/", "http://bob/"}));
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(Results, project));
    const TProjectCategoryRec* lenses = project->Categories.FindByName("Project: Lenses, Category: Unknown");
    const TProjectCategoryRec* optics = project->Categories.FindByName("Project: Optics, Category: Unknown");
    EXPECT_TRUE(lenses && lenses->BookmarkCount == 1);
    EXPECT_TRUE(optics && optics->BookmarkCount == 1);
    // Pairs with GetProject. The category pointers above lead into this project, so they are read
    // before it is released.
    Server->ReleaseProject(project);
  });
  EXPECT_FALSE(NoticesOf(*Log, bkCategories, ccUpdate).empty()) << "touched categories are announced";
}

TEST_F(SearchIntoResults, ASecondSearchFirstEmptiesTheResultsProject) {
  AddBookmark(AliceProject, "http://first/", "prism");
  AddBookmark(AliceProject, "http://second/", "lens");
  // An empty snippet that no search put there: its removal shows that the whole project is
  // emptied, not just the bookmarks.
  AddSnippet(Results, TEnumSnippet{});
  RunSearch(Session, *Messages, Settings("prism"), Results);
  EXPECT_EQ(ResultUrls(), std::vector<std::string>{"http://first/"});
  EXPECT_EQ(RowCount(TServerTable::Snippets, Results), 0);
  RunSearch(Session, *Messages, Settings("lens"), Results, kHandle + 1);
  EXPECT_EQ(ResultUrls(), std::vector<std::string>{"http://second/"});
  for (int32_t key : {bkSnippets, bkBookmarks, bkResources}) {
    auto clears = NoticesOf(*Log, key, ccClear);
    // Two searches make two clear notices for each of the three kinds, even for resources, of
    // which there never were any.
    ASSERT_EQ(clears.size(), 2u) << key;
    EXPECT_EQ(clears[0].Data, "searchclear");
    EXPECT_EQ(clears[0].Context, Results);
  }
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(Results, project));
    EXPECT_EQ(project->Categories.NameOf(1), TProjectCategories::kUnknownName);
    EXPECT_TRUE(project->Categories.FindById(0));
    EXPECT_EQ(project->Categories.Count(), 3) << "0, 1 and the one label of this search";
    const TProjectCategoryRec* label = project->Categories.FindByName("Project: Lenses, Category: Unknown");
    // Both searches file one bookmark under this same label. A count carried over from the first
    // would give 2.
    EXPECT_TRUE(label && label->BookmarkCount == 1) << "counted from nothing again";
    Server->ReleaseProject(project);
  });
}

// A bookmark deleted for good stays in the project as a page of its history
// that still names its category: a search finds it under that category but
// counts it as no bookmark, so the label counts the bookmarks standing. One
// marked for deletion (in the recycle bin) is not found at all.
TEST_F(SearchIntoResults, ABookmarkDeletedForGoodIsFoundAsAPageAndNotCountedAsABookmark) {
  // Filled in by FindOrAdd and captured by reference in the add lambda below, so the category must
  // be made and saved before the first bookmark is added.
  int32_t guiwalk = 0;
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(AliceProject, project));
    project->Categories.FindOrAdd("Guiwalk", guiwalk);
    ASSERT_TRUE(Server->SaveProject(*project, false));
    Server->ReleaseProject(project);
  });
  auto add = [&](const std::string& url) {
    TEnumBookmark bookmark;
    bookmark.Url = url;
    bookmark.Description = "prism " + url;
    bookmark.CategoryId = guiwalk;
    // The rows start as real bookmarks, so a missing kBookmarked bit in a copy later on can only
    // come from the deletion.
    bookmark.Status = kBookmarked;
    return AddBookmark(AliceProject, bookmark);
  };
  add("http://kept/");
  struct {
    const char* Url;
    std::vector<int> Modes;  // as the client asks: 1 marks, 2 deletes for good
    bool Found;
  } deletions[] = {
      {"http://deleted/", {2}, true},
      {"http://emptied-from-the-bin/", {1, 2}, true},
      {"http://in-the-bin/", {1}, false},
  };
  for (const auto& d : deletions) {
    const int32_t id = add(d.Url);
    // The modes run one call at a time and in order, so {1, 2} first puts the bookmark in the bin
    // and then deletes it from there.
    for (int mode : d.Modes) OnServer([&] { Server->SetBookmarksDeletePending(Alice, AliceProject, nullptr, mode, {id}); });
  }
  TSearchRun run = RunSearch(Session, *Messages, Settings("prism"), Results);
  ASSERT_TRUE(run.Ended);
  std::vector<std::string> expected{"http://kept/"};
  for (const auto& d : deletions)
    if (d.Found) expected.push_back(d.Url);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ResultUrls(), expected);
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(Results, project));
    const TProjectCategoryRec* filed = project->Categories.FindByName("Project: Lenses, Category: Guiwalk");
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->BookmarkCount, 1u) << "only the bookmark still standing";
    for (const auto& d : deletions) {
      if (!d.Found) continue;
      TEnumBookmark copy;
      ASSERT_TRUE(Server->GetBookmarkByUrl(Results, d.Url, copy)) << d.Url;
      // The copy must name the label's id in the results project, not the id that "Guiwalk" has in
      // the source project.
      EXPECT_EQ(copy.CategoryId, filed->Id) << d.Url;
      EXPECT_EQ(copy.Status & kBookmarked, 0) << d.Url << " is a page of the history";
    }
    Server->ReleaseProject(project);
  });
}

// Alice has only view rights in BobShared. The refusal must come before the emptying step, so the
// row count is unchanged and no ccClear notice is heard.
TEST_F(SearchIntoResults, AProjectTheUserMayNotFillIsRefusedAndLeftAlone) {
  AddBookmark(BobShared, "http://bob/", "prism");
  const int32_t before = RowCount(TServerTable::Bookmarks, BobShared);
  TSearchRun run = RunSearch(Session, *Messages, Settings("prism"), BobShared);
  ASSERT_EQ(run.Errors.size(), 1u);
  EXPECT_EQ(run.Errors[0].Value, srverr::kSearchResultsRefused);
  ASSERT_EQ(run.Chunks.size(), 1u);
  EXPECT_TRUE(run.Chunks[0].Text.empty()) << "the download ends empty";
  EXPECT_EQ(RowCount(TServerTable::Bookmarks, BobShared), before);
  EXPECT_TRUE(NoticesOf(*Log, bkBookmarks, ccClear).empty());
}

// ---------------------------------------------------------------------------
// Refusals and the user's settings

TEST_F(ProjectSearch, WithoutAnOpenProjectOrWithBrokenSettingsNothingStarts) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* idle = NewSession(&log);
  SetSessionUser(idle, Alice);
  // Drops what the session received while the user was set, so that the counts below cover the
  // search alone.
  log->Clear();
  TSearchRun run = RunSearch(idle, *log, Settings("prism"));
  ASSERT_EQ(run.Errors.size(), 1u);
  EXPECT_EQ(run.Errors[0].Value, srverr::kSearchNeedsOpenProject);
  EXPECT_EQ(run.Chunks.size(), 1u);

  // This session does have a project open, so the error comes from the settings text, which cannot
  // be read as a record.
  run = RunSearch(Session, *Messages, "not a record", 0, kHandle + 1);
  EXPECT_EQ(run.Errors.size(), 1u);
  EXPECT_EQ(run.Chunks.size(), 1u);

  std::shared_ptr<TMessageLog> anonymousLog;
  TRecordedSession* anonymous = NewSession(&anonymousLog);
  // A session without a user gets no answer at all, not even the error and closing chunk of the
  // cases above. Search is therefore called directly and the whole log must stay empty.
  OnServer([&] { anonymous->Search(kHandle, 0, Settings("prism")); });
  EXPECT_TRUE(anonymousLog->All().empty());
}

TEST_F(ProjectSearch, TheSettingsAreKeptWithTheUser) {
  const std::string settings = Settings("prism lens", mmAnyWord);
  RunSearch(Session, *Messages, settings);
  OnServer([&] {
    TEnumUser* user = nullptr;
    ASSERT_TRUE(Server->GetUser(Alice, user));
    // The settings are compared as the whole text the client sent, so the match mode is kept along
    // with the words.
    EXPECT_EQ(user->SearchSettings, settings);
    Server->ReleaseUser(user);
  });
}

}  // namespace
