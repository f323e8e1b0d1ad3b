// The snippet manager's file steps through injected file operations: the
// order of writes and deletes when categories change, the list page swap
// that keeps failing, and how much one change rewrites.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <map>
#include <set>

#include "SnippetFixture.h"
#include "core/ErrorRec.h"
#include "snippets/SnippetManager.h"

namespace {

// An in-memory folder that logs every operation and fails those a test names.
class TLoggedFolder : public ISnippetFileOps {
 public:
  bool Exists(const std::string& path) override { return Files.count(path) > 0; }
  // Stands in for a disk that accepts each write: an existing file is overwritten without
  // complaint and the result is true. The log holds the name without its folder, so expected lines
  // read the same whatever folder the manager was given.
  bool WriteFile(const std::string& path, const std::string& bytes) override {
    Log.push_back("write " + Base(path));
    Files[path] = bytes;
    return true;
  }
  // Logs before it decides, so a refused delete shows up in the log too. A name in FailRemove
  // keeps its file and gives false; a file that is not there also gives false.
  bool Remove(const std::string& path) override {
    Log.push_back("remove " + Base(path));
    if (FailRemove.count(Base(path))) return false;
    return Files.erase(path) > 0;
  }
  // Refuses when the target exists, so whoever replaces a file must delete the old one first. That
  // is what lets one blocked delete hold up a whole page swap.
  bool Rename(const std::string& from, const std::string& to) override {
    Log.push_back("rename " + Base(from) + " " + Base(to));
    if (Files.count(to) || !Files.count(from)) return false;
    Files[to] = Files[from];
    Files.erase(from);
    return true;
  }
  // Ignores the folder asked for and lists the whole map, in the order of the full paths.
  std::vector<std::string> ListFiles(const std::string&) override {
    std::vector<std::string> names;
    for (const auto& [path, bytes] : Files) names.push_back(Base(path));
    return names;
  }
  bool MakeFolder(const std::string&) override { return true; }
  bool RemoveEmptyFolder(const std::string&) override { return Files.empty(); }

  // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole string comes back.
  static std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  int Writes() const {
    int n = 0;
    // rfind with position 0 is a prefix test, and its bool adds 0 or 1. Renames and removes
    // therefore don't count as writes.
    for (const std::string& line : Log) n += line.rfind("write ", 0) == 0;
    return n;
  }

  std::map<std::string, std::string> Files;
  std::vector<std::string> Log;
  std::set<std::string> FailRemove;
};

struct TFolderCase : testing::Test {
  void SetUp() override {
    snippetfixture::Categories(Categories);
    snippetfixture::Snippets(Snippets);
    // The folder is shared with the manager, so the test can read the log and plant failures while
    // the manager works.
    Manager = std::make_unique<TSnippetManager>("/snippets", nullptr, snippet_pages::TPageContext{}, Folder);
    Manager->SetData(&Snippets, &Categories);
    Manager->Rebuild();
    // Brings the list page in after the rebuild, so no swap is left over, and the log is cleared
    // last. Each test then sees just the operations it caused itself.
    Manager->SwapListPage();
    Folder->Log.clear();
  }
  // Index of the first log line, -1 when none.
  int At(const std::string& line) const {
    for (size_t i = 0; i < Folder->Log.size(); ++i)
      if (Folder->Log[i] == line) return static_cast<int>(i);
    return -1;
  }

  std::shared_ptr<TLoggedFolder> Folder = std::make_shared<TLoggedFolder>();
  TProjectCategories Categories;
  TEnumSnippets Snippets;
  // Declared last and so destroyed first, while the snippets and categories it was given by
  // pointer still exist.
  std::unique_ptr<TSnippetManager> Manager;
};

TEST_F(TFolderCase, ARenamedCategorysNewPageIsInPlaceBeforeTheOldOneGoes) {
  std::vector<std::pair<int32_t, int32_t>> renamed;
  Manager->OnCategoryRenamed = [&](TSnippetManager&, int32_t oldId, int32_t newId) {
    renamed.emplace_back(oldId, newId);
    // Both pages must exist at the moment of the call, so a browser showing the old page can be
    // sent to the new one without a gap.
    EXPECT_TRUE(Folder->Exists("/snippets/!snipLenses[5].htm"));
    EXPECT_TRUE(Folder->Exists("/snippets/!snipOptics[5].htm"));
  };
  TProjectCategories changed;
  // Filled afresh instead of editing Categories, because the manager is still bound to that list
  // and finds the rename by comparing the two.
  snippetfixture::Categories(changed);
  changed.Rename(5, "Lenses");
  Manager->SyncCategories(&changed, false);
  // A rename keeps the id, so the one call carries 5 as both old and new.
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{5, 5}}), renamed);
  const int placed = At("rename temp.$$$ !snipLenses[5].htm");
  // Stops the test at -1. Otherwise a missing rename would let the next check pass for a delete at
  // any index, since even 0 is greater than -1.
  ASSERT_GE(placed, 0);
  EXPECT_GT(At("remove !snipOptics[5].htm"), placed);
  EXPECT_NE(std::string::npos, Folder->Files["/snippets/!snipLenses[5].htm"].find("Lens maker"));
}

TEST_F(TFolderCase, ADeletedCategoryIsAnnouncedBeforeItsPageGoes) {
  std::vector<int32_t> deleted;
  Manager->OnCategoryDeleted = [&](TSnippetManager&, int32_t id, bool flag) {
    deleted.push_back(id);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(Folder->Exists("/snippets/!snipOptics[5].htm"));
  };
  TProjectCategories changed;
  snippetfixture::Categories(changed);
  // One category goes and another comes in the same pass, so the test covers the deletion and the
  // new page together.
  changed.DeleteId(5);
  changed.AddWithId("Fresh", 20);
  Manager->SyncCategories(&changed, true);
  EXPECT_EQ(std::vector<int32_t>{5}, deleted);
  EXPECT_FALSE(Folder->Exists("/snippets/!snipOptics[5].htm"));
  EXPECT_TRUE(Folder->Exists("/snippets/!snipFresh[20].htm"));
  // Bound again: a second pass finds nothing to do.
  deleted.clear();
  Manager->SyncCategories(&changed, true);
  EXPECT_TRUE(deleted.empty());
}

TEST_F(TFolderCase, AListPageThatCannotBeSwappedInIsReportedOnceAfterThe22ndFailure) {
  std::vector<TDoErrorRec> errors;
  SetThreadErrorHandler([&](const TDoErrorRec& e) { errors.push_back(e); });
  // The delete of the old list now fails, the file stays, and the rename onto its name is refused
  // in turn, so each attempt ends the same way.
  Folder->FailRemove.insert("sniplist.htm");
  Manager->WriteCategoryListPage();
  EXPECT_TRUE(Manager->Swapping());
  // Ticks 1 to 21 must stay silent with the swap still running; the 22nd, below the loop, reports
  // and gives up.
  for (int tick = 1; tick <= 21; ++tick) {
    Manager->SwapListPage();
    ASSERT_TRUE(errors.empty()) << "tick " << tick;
    ASSERT_TRUE(Manager->Swapping());
  }
  Manager->SwapListPage();
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(6051, errors[0].Code);
  EXPECT_EQ("Unable to refresh snippet categories (try using F5 to refresh contents)", errors[0].Text);
  EXPECT_FALSE(Manager->Swapping());
  // The next list write deletes the pending file and starts again.
  Folder->FailRemove.clear();
  // With an empty log, index 0 in the check below means that deleting the pending file is the very
  // first operation.
  Folder->Log.clear();
  Manager->WriteCategoryListPage();
  EXPECT_EQ(0, At("remove categorytemp.$$$"));
  Manager->SwapListPage();
  EXPECT_FALSE(Manager->Swapping());
  EXPECT_EQ(1u, errors.size());
  // The handler holds a reference to the local errors vector, so it has to be taken off before the
  // test returns.
  SetThreadErrorHandler(nullptr);
}

TEST_F(TFolderCase, AListReadyHandlerThatRefusesKeepsTheSwapGoing) {
  int calls = 0;
  // The counter is raised before the comparison: the first call sets ok to false, the second to
  // true. Hence one retry after the first swap and none pending after the second.
  Manager->OnListPageReady = [&](TSnippetManager&, bool& ok) { ok = ++calls > 1; };
  Manager->WriteCategoryListPage();
  Manager->SwapListPage();
  EXPECT_TRUE(Manager->Swapping());
  EXPECT_EQ(1, Manager->SwapRetries());
  Manager->SwapListPage();
  EXPECT_FALSE(Manager->Swapping());
  EXPECT_TRUE(Manager->PendingListFile().empty());
}

TEST_F(TFolderCase, TheSwapTimerPutsTheListInPlaceByItself) {
  Manager->SetSwapInterval(1);
  Manager->WriteCategoryListPage();
  ASSERT_TRUE(Manager->Swapping());
  // Nobody calls SwapListPage here, so the test has to run the event queue itself for the timer to
  // act. The loop checks after each turn and stops trying after 30 seconds.
  QElapsedTimer waited;
  waited.start();
  while (Manager->Swapping() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_FALSE(Manager->Swapping());
  EXPECT_TRUE(Folder->Exists("/snippets/sniplist.htm"));
}

TEST(SnippetFolderScale, OneChangedSnippetAmong200CategoriesWritesTwoFiles) {
  auto folder = std::make_shared<TLoggedFolder>();
  TProjectCategories categories;
  TEnumSnippets snippets;
  categories.AddWithId("Unknown", 1);
  for (int32_t id = 2; id < 202; ++id) categories.AddWithId("Category " + std::to_string(id), id);
  // The remainder runs from 0 to 199, so categories 2 to 201 get exactly two snippets each;
  // snippet 77, for example, lands in category 79.
  for (int32_t id = 1; id <= 400; ++id) snippetfixture::Add(snippets, id, 2 + id % 200, "s", 45000 + id);
  TSnippetManager manager("/snippets", nullptr, {}, folder);
  manager.SetData(&snippets, &categories);
  manager.Rebuild();
  manager.SwapListPage();
  folder->Log.clear();

  snippets.FindById(77)->Caption = "changed";
  manager.WriteCategoryPageById(snippets.FindById(77)->CategoryId);
  manager.UpdateCategories(false);
  // Of 201 categories just one changed, so the count must not grow with the collection.
  EXPECT_EQ(2, folder->Writes());
}

}  // namespace
