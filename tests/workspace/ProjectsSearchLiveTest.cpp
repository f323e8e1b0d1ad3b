// The projects window's search of all projects over the real server: the
// user's changed settings stored with the account's password kept, the
// finds filed in the search results folder, the drive search's finds beside
// them, and the ends: complete, stopped, the window closed mid-search.
// Each test runs with the settings scripted and again through the
// program's own search dialog (words typed, "&Start Search" clicked); one
// runs the program's own drive search over a folder of shortcut files.
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "OwnSearchServices.h"
#include "ProjectsCommandsFixture.h"
#include "core/ErrorRec.h"
#include "core/RegistryLists.h"
#include "ui/forms/WindowHelpers.h"
#include "core/records/EnumBookmarks.h"
#include "testsupport/LiveClient.h"
#include "workspace/FSearchBookmark.h"
#include "workspace/SearchNetwork.h"
#include "workspace/SearchTextHistory.h"

namespace projectscommands {
namespace {

using ownsearch::StartSearchInDialog;

// Whether the search ran through the program's own dialog.
class ProjectsSearchLive : public TProjectsCommandsLive, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TProjectsCommandsLive::SetUp();
    Services.RealSearchDialog = GetParam();
  }
  // Clicks "&Search..." and asks for a search for the words.
  // `next` answers the box that follows the search dialog.
  void ClickSearch(const std::string& words, TModalAnswer next = {}) {
    Services.SearchSettings = SearchSettingsFor(words);
    if (Services.RealSearchDialog)
      AnswerNextModal([words](QDialog& shown) { return StartSearchInDialog(shown, words); });
    if (next) AnswerNextModal(std::move(next));
    ASSERT_TRUE(Form->btnSearch->isVisible() && Form->btnSearch->isEnabled());
    QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
    TSearchBlob given;
    ASSERT_TRUE(given.LoadFromStr(Services.Given));
    EXPECT_EQ(given.SearchText, words);
  }
  // The server's user record of the logged-on user.
  TEnumUser ServerUser() {
    TEnumUser copy;
    fServer->RunInThread([&] {
      TEnumUser* user = nullptr;
      if (fServer->GetUser(A.UserId, user) && user) {
        copy = *user;
        fServer->ReleaseUser(user);
      }
      return 0;
    });
    return copy;
  }
  // Searches with the acknowledgements held back: the server's first
  // step's finds (fewer than all) are in the results folder.
  void SearchFirstStep(const std::string& words, uint32_t& finds) {
    A.Api.HoldSteps = true;
    ClickSearch(words);
    ASSERT_TRUE(Pump([&] { return !A.Api.Held.empty(); }));
    ASSERT_TRUE(A.Sync());
    finds = ServerBookmarkCount(A.Api.User.SearchFolderId);
    ASSERT_GT(finds, 0u);
    ASSERT_LT(finds, 60u);
  }
  // The request id of the running search, from the first chunk the server sent.
  uint32_t SearchRequestId() const {
    for (const testsupport::TLiveMsg& m : A.Api.Messages)
      if ((m.Code & 0xFF) == chProjectSearch) return static_cast<uint32_t>(m.Value);
    return 0;
  }
};

TEST_P(ProjectsSearchLive, ASearchStoresChangedSettingsFillsTheResultsFolderAndSaysSoWhenDone) {
  OpenWindow("admin", "secret", Data().Beam);
  const int32_t results = A.Api.User.SearchFolderId;
  int beeps = 0;
  SetAlertBeep([&beeps] { ++beeps; });
  ClickSearch("laser");
  // The completion box comes once the search has run (after the dialog).
  std::string boxText;
  AnswerNextModal([&boxText](QDialog& box) {
    boxText = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  EXPECT_EQ(Services.DriveMaxItems, 500);
  EXPECT_EQ(Form->TreeProxy()->GetSelectedId(), results) << "the results folder is shown at once";
  EXPECT_FALSE(Form->btnSearch->isVisible());
  EXPECT_TRUE(Form->btnSearchStop->isVisible());
  EXPECT_EQ(StatusText(), "Searching for " + CaptionFor("laser") + " initializing");

  ASSERT_TRUE(Pump([&] { return !boxText.empty(); })) << StatusText();
  SetAlertBeep({});
  EXPECT_EQ(boxText, "Project search complete") << "the window shows the results folder: only told";
  EXPECT_EQ(StatusText(), "Search for " + CaptionFor("laser") + " complete");
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(Form->btnSearch->isVisible());
  EXPECT_FALSE(Form->btnSearchStop->isVisible());

  // The server took the settings and kept the password (none was sent).
  EXPECT_EQ(ServerUser().SearchSettings, Services.Given);
  TLiveClient again;
  EXPECT_TRUE(again.ConnectAndLogon(Address(), "admin", "secret")) << "the account's password stays";
  // Every find is in the results folder.
  for (const char* url : {"http://127.0.0.1/lasers", "http://127.0.0.1/safety", "http://127.0.0.1/pulsed"}) {
    TEnumBookmark found;
    EXPECT_TRUE(bookmarklive::StoredBookmark(A, results, url, found)) << url;
    EXPECT_EQ(static_cast<int32_t>(found.FlagValue), Data().Optics) << "where it was found";
  }

  // A find opens the project it was found in, after a question.
  ShowNode(results, 3);
  SelectRows(Form->rvProjects, {"Laser patents"});
  THubEvents opened(A.Hub(), {chProjectOpen});
  std::string question;
  AnswerNextModal([&question](QDialog& box) {
    question = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Yes);
  });
  MenuItem(Form->rvProjects, Form->menuProjects, Form->miOpenSourceProject);
  EXPECT_EQ(question, "Open project 'Optics'");
  ASSERT_TRUE(Pump([&] { return !opened.Events.empty(); }));
  EXPECT_EQ(opened.Events[0].Code, 0x820E);
  EXPECT_EQ(opened.Events[0].Data, Data().Optics);
}

TEST_P(ProjectsSearchLive, UnchangedSettingsAreNotSentAgainAndACancelledDialogStartsNothing) {
  OpenWindow("admin", "secret", Data().Beam);
  Services.SearchOk = false;
  if (Services.RealSearchDialog)
    AnswerNextModal([](QDialog& shown) {
      auto& dialog = static_cast<TSearchBookmarkForm&>(shown);
      QTest::keyClicks(dialog.cboSearchWords->lineEdit(), "laser");
      QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
      return static_cast<int>(QDialog::Accepted);  // not used: the click closed it
    });
  QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
  EXPECT_TRUE(Form->btnSearch->isVisible());
  EXPECT_TRUE(StatusText().empty());
  EXPECT_EQ(Services.Calls, std::vector<std::string>{"search dialog"});
}

TEST_P(ProjectsSearchLive, TheReviewQuestionShowsTheResultsOnYes) {
  OpenWindow("admin", "secret", Data().Beam);
  const int32_t results = A.Api.User.SearchFolderId;
  std::string boxText;
  SetAlertBeep([] {});
  ClickSearch("laser", [&boxText](QDialog& box) {
    boxText = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Yes);
  });
  // The user looks elsewhere while the search runs: clicked before any of
  // the server's answers is handled, since a small search ends at once.
  QTreeWidgetItem* optics = NodeItem(Data().Optics);
  ASSERT_NE(optics, nullptr);
  Form->tvProjects->scrollToItem(optics);
  QTest::mouseClick(Form->tvProjects->viewport(), Qt::LeftButton, {}, Form->tvProjects->visualItemRect(optics).center());
  ASSERT_EQ(Form->SelectedId(), Data().Optics);
  ASSERT_TRUE(Pump([&] { return !boxText.empty(); }));
  SetAlertBeep({});
  EXPECT_EQ(boxText, "Project search complete.\r\n\r\nReview your Search Results now?");
  EXPECT_EQ(Form->TreeProxy()->GetSelectedId(), results);
}

TEST_P(ProjectsSearchLive, ProgressIsWordedWithTheServersNameAndShare) {
  OpenWindow("admin", "secret", Data().Beam);
  A.Api.HoldSteps = true;
  ClickSearch("maser");
  ASSERT_TRUE(Pump([&] { return !A.Api.Held.empty(); }));
  const uint32_t request = SearchRequestId();
  ASSERT_NE(request, 0u);
  const std::string server = A.Api.ServerConfig.ServerName;
  struct TCase {
    std::string Text;
    std::string Status;
  };
  const TCase cases[] = {
      {PackProgress(1, 4, "x"), " on " + server + " 25.0%"},
      {PackProgress(3, 0, "x"), " on " + server + " 0.0%"},
      {"", " on " + server},
  };
  for (const TCase& c : cases) {
    A.Hub().FireFrom(&A.Api, chProjectSearch | 0x0A00, request, c.Text);
    EXPECT_EQ(StatusText(), "Searching for " + CaptionFor("maser") + c.Status);
  }
  // Another search's messages are not this one's.
  A.Hub().FireFrom(&A.Api, chProjectSearch | 0x0A00, request + 1000, PackProgress(1, 2, "x"));
  EXPECT_EQ(StatusText(), "Searching for " + CaptionFor("maser") + " on " + server);
  QTest::mouseClick(Form->btnSearchStop, Qt::LeftButton);
}

TEST_P(ProjectsSearchLive, StoppingEndsTheServersSearchWithoutAQuestion) {
  OpenWindow("admin", "secret", Data().Beam);
  const int32_t results = A.Api.User.SearchFolderId;
  uint32_t first = 0;
  ASSERT_NO_FATAL_FAILURE(SearchFirstStep("maser", first));
  ASSERT_TRUE(Form->btnSearchStop->isVisible());
  QTest::mouseClick(Form->btnSearchStop, Qt::LeftButton);
  EXPECT_EQ(StatusText(), "Search for " + CaptionFor("maser") + " stopped");
  EXPECT_TRUE(Form->btnSearch->isVisible());
  // The late acknowledgement finds no search at the server any more.
  A.Api.ReleaseSteps();
  ASSERT_TRUE(A.Sync());
  Settle();
  EXPECT_EQ(ServerBookmarkCount(results), first) << "the server searched on after the stop";
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_P(ProjectsSearchLive, ClosingTheWindowMidSearchCancelsQuietly) {
  OpenWindow("admin", "secret", Data().Beam);
  const int32_t results = A.Api.User.SearchFolderId;
  uint32_t first = 0;
  ASSERT_NO_FATAL_FAILURE(SearchFirstStep("maser", first));
  const int steps = A.Api.Steps;
  Form.reset();
  EXPECT_EQ(A.Api.Steps, steps + 1) << "the cancel is followed by a final acknowledgement";
  A.Api.ReleaseSteps();
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(ServerBookmarkCount(results), first);
}

TEST_P(ProjectsSearchLive, TheDriveSearchsFindsJoinTheResultsAndItsEndEndsTheSearch) {
  OpenWindow("admin", "secret", Data().Beam);
  const int32_t results = A.Api.User.SearchFolderId;
  Services.WithDriveSearch = true;
  std::vector<TDoErrorRec> reported;
  SetThreadErrorHandler([&reported](const TDoErrorRec& rec) { reported.push_back(rec); });
  ClickSearch("laser");
  TScriptedDriveSearch* drive = Services.Drive;
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->StartedWith, Services.Given);
  // The server's search ends first: the drive search still runs.
  ASSERT_TRUE(Pump([&] {
    for (const testsupport::TLiveMsg& m : A.Api.Messages)
      if ((m.Code & 0xFF) == chProjectSearch && (m.Code & 0xFF00) != 0x0A00 && (m.Code & mcMoreChunks) == 0)
        return true;
    return false;
  }));
  Settle();
  EXPECT_TRUE(Form->btnSearchStop->isVisible());

  TEnumBookmarks finds;
  TEnumBookmark* found = finds.AddNew();
  found->Url = "file:///home/user/laser-notes.txt";
  found->Description = "laser notes";
  found->Status = kBookmarked;
  found->CategoryId = -1;  // filed under the category the block names
  drive->Results = testsupport::ListText(finds);
  A.Hub().FireFrom(drive, hkNetworkSearch, 0, {});
  // Messages of another drive search are not heard.
  TScriptedDriveSearch stranger;
  A.Hub().FireFrom(&stranger, hkNetworkSearch | 0x0F00, 0, {});
  EXPECT_TRUE(Form->btnSearchStop->isVisible());
  A.Hub().FireFrom(drive, hkNetworkSearch | 0x0A00, 0, PackProgress(1, 2, "drive 1/2 (local)"));
  EXPECT_EQ(StatusText(), "Searching for " + CaptionFor("laser") + " on drive 1/2 (local)");
  A.Hub().FireFrom(drive, hkNetworkSearch | 0x0B00, 0, ErrorRecToStr({5190, 0, "500 items found"}));
  SetThreadErrorHandler(nullptr);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].Text, "500 items found");
  ASSERT_TRUE(A.Sync());
  TEnumBookmark stored;
  ASSERT_TRUE(bookmarklive::StoredBookmark(A, results, found->Url, stored));
  const auto categories = ServerCategories(results);
  const TProjectCategoryRec* network = CategoryNamed(categories, "Network favorites");
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(stored.CategoryId, network->Id);

  std::string boxText;
  AnswerNextModal([&boxText](QDialog& box) {
    boxText = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  SetAlertBeep([] {});
  A.Hub().FireFrom(drive, hkNetworkSearch | 0x0F00, 0, {});
  SetAlertBeep({});
  EXPECT_EQ(boxText, "Project search complete");
  EXPECT_TRUE(Form->btnSearch->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Dialog, ProjectsSearchLive, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OwnDialog" : "ScriptedSettings");
                         });

class ProjectsOwnSearchLive : public TProjectsCommandsLive {
 protected:
  void SetUp() override {
    TProjectsCommandsLive::SetUp();
    ASSERT_TRUE(Own.MountDrive());
    SetProjectsServices(&Own);
  }
  // The text of every cell the node list shows.
  std::vector<std::string> ShownTexts() {
    Form->rvProjects->expandAll();
    Settle();
    std::vector<std::string> texts;
    QAbstractItemModel* model = Form->rvProjects->model();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column)
          texts.push_back(model->index(row, column, parent).data().toString().toStdString());
        walk(model->index(row, 0, parent));
      }
    };
    walk({});
    return texts;
  }

  ownsearch::TOwnServicesOnDrive Own;
};

TEST_F(ProjectsOwnSearchLive, TheSearchCommandRunsTheDialogTheServersSearchAndTheDriveSearch) {
  // A local drive holding two shortcuts, one about lasers.
  ASSERT_TRUE(Own.WriteShortcut("Laser notes.url", "http://127.0.0.1/drive/laser-notes.html"));
  ASSERT_TRUE(Own.WriteShortcut("Cooking.url", "http://127.0.0.1/drive/cooking.html"));
  OpenWindow("admin", "secret", Data().Beam);
  const int32_t results = A.Api.User.SearchFolderId;
  ASSERT_TRUE(Form->btnSearch->isEnabled()) << "the program's own dialog is there";

  bool drivesTicked = false;
  AnswerNextModal([&drivesTicked](QDialog& shown) {
    auto& dialog = static_cast<TSearchBookmarkForm&>(shown);
    drivesTicked = dialog.GetSearchBlob().LocalDrives != 0;
    return StartSearchInDialog(shown, "laser");
  });
  SetAlertBeep([] {});
  QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
  EXPECT_TRUE(drivesTicked) << "the defaults search the local drives";
  EXPECT_EQ(Own.MaxItems, 500);
  std::string boxText;
  AnswerNextModal([&boxText](QDialog& box) {
    boxText = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  ASSERT_TRUE(Pump([&] { return !boxText.empty(); })) << StatusText();
  SetAlertBeep({});
  EXPECT_EQ(boxText, "Project search complete");
  EXPECT_TRUE(Form->btnSearch->isVisible());

  // The server's finds and the drive's one are in the results folder, the
  // drive's under its own category; the shortcut about cooking is not.
  ASSERT_TRUE(A.Sync());
  TEnumBookmark fromDrive;
  ASSERT_TRUE(bookmarklive::StoredBookmark(A, results, "http://127.0.0.1/drive/laser-notes.html", fromDrive));
  const auto categories = ServerCategories(results);  // kept: the found record points into it
  const TProjectCategoryRec* network = CategoryNamed(categories, "Network favorites");
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(fromDrive.CategoryId, network->Id);
  TEnumBookmark none;
  EXPECT_FALSE(bookmarklive::StoredBookmark(A, results, "http://127.0.0.1/drive/cooking.html", none));

  // The window shows them.
  ShowNode(results, 4);
  const std::vector<std::string> shown = ShownTexts();
  for (const char* title : {"Laser patents", "Laser safety", "Pulsed laser", "Laser notes"})
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [title](const std::string& row) { return row.rfind(title, 0) == 0; }),
              shown.end())
        << title;

  // The words top the user's search history on this server.
  std::vector<std::string> history;
  ASSERT_TRUE(LoadMRUList(HKEY_CURRENT_USER, SearchTextHistoryKey(A.Api.ServerConfig.ServerId, A.UserId), history));
  EXPECT_EQ(history.front(), "laser");
}

}  // namespace
}  // namespace projectscommands
