// The counts on the Project Manager's category lines, read as the user sees
// them: a search after bookmarks were deleted for good (by the window's own
// Delete button, by another user, from the recycle bin) counts only the
// bookmarks still standing, and bookmarks another user re-files or adds
// move the counts of the lists shown at once.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "ProjectsSearchLive.h"
#include "core/records/EnumBookmarks.h"
#include "rpc/EnumBookmarks2.h"
#include "server/PackedIds.h"
#include "ui/adapters/ReportModel.h"

namespace {

constexpr uint8_t kMarkForDeletion = 1, kDeleteForGood = 2;

class SearchGroupCountsLive : public TProjectsSearchLive {
 protected:
  SearchGroupCountsLive() : TProjectsSearchLive("search-group-counts-live") {}

  // The window logged on and shown, "Beam" made by the other client.
  void StartWithBeam() {
    OpenLoggedOnWindow([](TBrowserForm& window) {
      window.resize(1000, 700);
      window.show();
    });
    ASSERT_NO_FATAL_FAILURE(MakeBeam());
  }
  // The other client files pages in a category of "Beam".
  void OtherFiles(const std::string& category, const std::vector<std::string>& urls) {
    Other.Api.OpenProject(Project, 0x02);
    TEnumBookmarks block;
    for (const std::string& url : urls) {
      TEnumBookmark* b = block.AddNew();
      b->Url = url;
      b->Description = "Walkabout " + url;
      b->Status = kBookmarked;
      b->CategoryId = -1;
    }
    Other.Api.BookmarkAddBlock(Project, testsupport::ListText(block), category, 0);
    ASSERT_TRUE(Other.Sync());
    ASSERT_TRUE(Other.Errors().empty());
  }
  // The open project's bookmark with the URL, once the window holds it.
  const TEnumBookmark* Held(const std::string& url) {
    const TEnumBookmark* mark = nullptr;
    RunUntil([&] {
      if (const TEnumBookmarks2* list = Window->Client()->Bookmarks.Peek(Project))
        for (const auto& b : list->Items())
          if (b->Url == url) mark = b.get();
      return mark != nullptr;
    });
    return mark;
  }

  // The texts of a list's category lines, as its rows paint them.
  static std::vector<std::string> GroupLines(TReportView& view) {
    std::vector<std::string> lines;
    TReportModel* model = view.ReportModel();
    for (int row = 0; model && row < model->rowCount(); ++row) {
      const QModelIndex line = model->index(row, 0);
      if (model->IsGroupRow(line)) lines.push_back(model->data(line).toString().toStdString());
    }
    return lines;
  }
  // Whether a category line of the list holds the text, waiting for it.
  bool ShowsLine(TReportView& view, const std::string& text) {
    return RunUntil([&] {
      for (const std::string& line : GroupLines(view))
        if (line.find(text) != std::string::npos) return true;
      return false;
    });
  }
  static std::string Lines(TReportView& view) {
    std::string all;
    for (const std::string& line : GroupLines(view)) all += "\n  [" + line + "]";
    return all;
  }

  // The Manager's Search button, the words typed into its dialog; the
  // search ends with its box, answered OK.
  void DataSearch(const std::string& words) {
    AnswerNextModal([words](QDialog& shown) { return ownsearch::StartSearchInDialog(shown, words); });
    SetAlertBeep([] {});
    QTest::mouseClick(Manager()->btnSearch, Qt::LeftButton);
    EXPECT_EQ(ClearModalAnswers(), 0u) << "the search dialog showed";
    std::string told;
    AnswerNextModal([&told](QDialog& box) {
      told = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
    ASSERT_TRUE(RunUntil([&] { return !told.empty(); }));
    ASSERT_EQ(Manager()->SelectedId(), Window->Client()->User.SearchFolderId);
  }
  // The open project's row of the URL clicked, then the Delete button and
  // the question's OK.
  void DeleteWithTheButton(const std::string& url) {
    TProjectsForm& f = *Manager();
    const TEnumBookmark* mark = Held(url);
    ASSERT_NE(mark, nullptr) << url;
    ASSERT_TRUE(RunUntil([&] { return f.rvOpenProject->ShowRecord(mark); }));
    const QPoint row = f.rvOpenProject->visualRect(f.rvOpenProject->currentIndex()).center();
    QTest::mouseClick(f.rvOpenProject->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    std::string asked;
    AnswerNextModal([&asked](QDialog& box) {
      asked = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
    QTest::mouseClick(f.btnDelete, Qt::LeftButton);
    EXPECT_EQ(asked, "Permanently delete 1 item(s) ?");
    ASSERT_TRUE(SyncWindow());
  }
};

TEST_F(SearchGroupCountsLive, ASearchAfterDeletionsForGoodCountsOnlyTheBookmarksLeft) {
  ASSERT_NO_FATAL_FAILURE(StartWithBeam());
  // One category per way of deleting, two pages in each.
  struct TWay {
    const char* Category;
    std::vector<uint8_t> OthersModes;  // none: the window's Delete button
  };
  const TWay ways[] = {
      {"Guiwalk", {}},
      {"Trailwalk", {kDeleteForGood}},
      {"Binwalk", {kMarkForDeletion, kDeleteForGood}},  // to the recycle bin, then emptied from it
  };
  auto url = [](const TWay& way, int n) { return std::string("http://127.0.0.1/") + way.Category + "/" + std::to_string(n); };
  for (const TWay& way : ways) ASSERT_NO_FATAL_FAILURE(OtherFiles(way.Category, {url(way, 1), url(way, 2)}));
  ASSERT_TRUE(OpenProject(Project));
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  ASSERT_NO_FATAL_FAILURE(DataSearch("walkabout"));
  for (const TWay& way : ways)
    ASSERT_TRUE(ShowsLine(*f.rvProjects, std::string("Category: ") + way.Category + " (Bookmarks: 2,"))
        << way.Category << Lines(*f.rvProjects);

  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Category);
    if (way.OthersModes.empty()) {
      ASSERT_NO_FATAL_FAILURE(DeleteWithTheButton(url(way, 1)));
      continue;
    }
    const TEnumBookmark* mark = Held(url(way, 1));
    ASSERT_NE(mark, nullptr);
    const int32_t id = mark->Id;  // the record goes with the deletion
    for (uint8_t mode : way.OthersModes) Other.Api.BookmarkDeletePend(Project, PackIds({id}), mode);
    ASSERT_TRUE(Other.Sync());
    ASSERT_TRUE(Other.Errors().empty());
  }
  for (const TWay& way : ways)
    EXPECT_TRUE(ShowsLine(*f.rvOpenProject, std::string(" ") + way.Category + " (Bookmarks: 1,"))
        << way.Category << Lines(*f.rvOpenProject);

  // The same search again: each category's line counts the one bookmark
  // left; the deleted page, still in the history, is found beside it as a
  // page, not as a bookmark.
  ASSERT_NO_FATAL_FAILURE(DataSearch("walkabout"));
  for (const TWay& way : ways)
    EXPECT_TRUE(ShowsLine(*f.rvProjects, std::string("Category: ") + way.Category + " (Bookmarks: 1,"))
        << way.Category << Lines(*f.rvProjects);
}

TEST_F(SearchGroupCountsLive, CountsFollowAnotherUsersRefilingAndAdding) {
  ASSERT_NO_FATAL_FAILURE(StartWithBeam());
  const std::string one = "http://127.0.0.1/g/1", two = "http://127.0.0.1/g/2", three = "http://127.0.0.1/g/3";
  ASSERT_NO_FATAL_FAILURE(OtherFiles("Guiwalk", {one, two}));
  ASSERT_TRUE(OpenProject(Project));
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
  const TEnumBookmark* held = Held(two);
  ASSERT_NE(held, nullptr);
  const int32_t twoId = held->Id;

  struct TStep {
    const char* Name;
    std::function<void()> Change;
    std::vector<std::string> Lines;  // on both lists
  } steps[] = {
      {"re-filed in its properties",
       [&] {
         Other.Api.OpenProject(Project, 0x02);
         Other.Api.BookmarkProps(Project, RecordText(testsupport::BookmarkOf(one, "Walkabout one")), "Elsewhere", {});
       },
       {" Guiwalk (Bookmarks: 1,", " Elsewhere (Bookmarks: 1,"}},
      {"moved to another category",
       [&] { Other.Api.BookmarkChangeCategory(Project, -1, PackIds({twoId}), "Elsewhere"); },
       {" Elsewhere (Bookmarks: 2,"}},
      {"added", [&] { OtherFiles("Guiwalk", {three}); }, {" Guiwalk (Bookmarks: 1,", " Elsewhere (Bookmarks: 2,"}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Change();
    ASSERT_TRUE(Other.Sync());
    ASSERT_TRUE(Other.Errors().empty());
    for (TReportView* view : {f.rvProjects, f.rvOpenProject})
      for (const std::string& line : step.Lines)
        EXPECT_TRUE(ShowsLine(*view, line)) << line << Lines(*view);
  }
}

}  // namespace
