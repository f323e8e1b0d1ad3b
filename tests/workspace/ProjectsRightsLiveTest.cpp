// The projects window's commands against the rights the server gives, each
// reached by a real click, key or menu item and checked at the server:
// a project's properties through the program's own dialog, the refusals of
// adding and deleting items to a user with view rights only, deleting a
// node of the tree in the user's own branch and without the right, and
// opening the lists' items in a new window.
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <string>
#include <variant>
#include <vector>

#include "ProjectsCommandsFixture.h"
#include "workspace/FProjectProps.h"

namespace projectscommands {
namespace {

constexpr const char* kRightsAdvice = "\r\n\r\nIf required, contact your Administrator with above details.";

// A user who sees Optics and Beam but may change nothing in them.
class ProjectsRightsLive : public ProjectsCommandsLive {
 protected:
  static void SetUpTestSuite() {
    ProjectsCommandsLive::SetUpTestSuite();
    TLiveClient admin;
    if (!Data().Ready || !admin.ConnectAndLogon(Address(), "admin", "secret") ||
        !admin.NewAccount("carol", "carolpw"))
      return;
    TLiveClient carol;
    if (!carol.ConnectAndLogon(Address(), "carol", "carolpw")) return;
    // The tree shows a shared project to whoever may change its access; the
    // items' kinds only to be seen.
    for (int32_t project : {Data().Optics, Data().Beam}) {
      if (!admin.Grant(carol.UserId, project, pcProjectAccess, prView | prModify)) return;
      for (uint8_t category : {pcProjectProperties, pcBookmarks, pcResources, pcSnippets})
        if (!admin.Grant(carol.UserId, project, category, prView)) return;
    }
    CarolReady() = true;
  }
  static bool& CarolReady() {
    static bool ready = false;
    return ready;
  }
  void OpenAsCarol(int32_t project) {
    ASSERT_TRUE(CarolReady());
    OpenWindow("carol", "carolpw", project);
  }
  // The one refusal the last command reported: the kind's right missing in the project.
  void ExpectRefusal(uint16_t code, const std::string& kind, const std::string& right, const std::string& project) {
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0].Code, code);
    EXPECT_EQ(Reported[0].Text, kind + " [" + right + "] privilege required for project '" + project + "'" + kRightsAdvice);
  }
};

// "P&roperties..." on a project: the dialog edits it, its OK sends the
// project's update and announces the keywords on the hub.
TEST_F(ProjectsRightsLive, PropertiesOnAProjectEditItThroughTheDialog) {
  OpenWindow("admin", "secret", Data().Beam);
  ClickNode(Data().Bulk);
  THubEvents keywords(A.Hub(), {hkProjectKeywords});
  std::vector<std::string> refusals;
  bool shown = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TProjectPropertiesForm&>(dialog);
    // OK is greyed until the project's record is there; an OK before that is ignored.
    Pump([&form] { return form.btnOk->isEnabled(); });
    shown = form.editProjectName->text() == "Bulk";
    // A project made without a description is refused one on OK: it gets one.
    form.editDescription->setFocus();
    form.editDescription->selectAll();
    QTest::keyClicks(form.editDescription, "Sixty maser pages");
    form.memoKeywords->setFocus();
    form.memoKeywords->selectAll();
    QTest::keyClicks(form.memoKeywords, "maser,microwave");
    // Should it still refuse, the box is answered and the dialog cancelled, not left waiting.
    AnswerNextModal([&refusals](QDialog& box) {
      refusals.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return static_cast<int>(QMessageBox::Ok);
    });
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.isVisible() ? static_cast<int>(QDialog::Rejected) : form.result();
  });
  TreeMenuItem(Form->miProjectProperties);
  ClearModalAnswers();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(refusals.empty()) << refusals.front();
  ASSERT_EQ(keywords.Events.size(), 1u);
  EXPECT_EQ(keywords.Events[0].Text, "maser, microwave");
  std::string description;
  ASSERT_TRUE(Pump([&] {
    fServer->RunInThread([&] {
      THeldProject held(*fServer, Data().Bulk);
      if (held) description = held->Description;
      return 0;
    });
    return description == "Sixty maser pages";
  })) << description;
}

struct TRefusalCase {
  const char* Row;   // the item's name in the list
  uint16_t Code;
  const char* Kind;  // as the refusal names it
};

// Adding Optics' items to Beam, one kind at a time: each kind's add right is missing.
TEST_F(ProjectsRightsLive, AddIsRefusedWithoutTheAddRightOfTheItemsKind) {
  OpenAsCarol(Data().Beam);
  ShowNode(Data().Optics, 5);
  ChooseNewCategory("Borrowed");
  const uint32_t before = ServerBookmarkCount(Data().Beam);
  const TRefusalCase cases[] = {
      {"Laser patents", 6038, "Bookmark"},
      {"Laser quote", 6040, "Snippet"},
      {"Laser table", 6039, "Resource"},
  };
  for (const TRefusalCase& c : cases) {
    SCOPED_TRACE(c.Row);
    Reported.clear();
    SelectRows(Form->rvProjects, {c.Row});
    QTest::mouseClick(Form->btnAdd, Qt::LeftButton);
    ExpectRefusal(c.Code, c.Kind, "add", "Beam");
  }
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(ServerBookmarkCount(Data().Beam), before);
  EXPECT_EQ(CategoryNamed(ServerCategories(Data().Beam), "Borrowed"), nullptr) << "nothing reached the server";
  EXPECT_TRUE(A.Errors().empty());
}

// Deleting Optics' items, one kind at a time, asked first: each kind's delete right is missing.
TEST_F(ProjectsRightsLive, DeleteIsRefusedWithoutTheDeleteRightOfTheItemsKind) {
  OpenAsCarol(Data().Optics);
  const uint32_t before = ServerBookmarkCount(Data().Optics);
  const TRefusalCase cases[] = {
      {"Laser patents", 6045, "Bookmark"},
      {"Laser quote", 6046, "Snippet"},
      {"Laser table", 6044, "Resource"},
  };
  for (const TRefusalCase& c : cases) {
    SCOPED_TRACE(c.Row);
    Reported.clear();
    Boxes.clear();
    SelectRows(Form->rvOpenProject, {c.Row});
    AnswerBox(QMessageBox::Ok);
    QTest::mouseClick(Form->btnDelete, Qt::LeftButton);
    EXPECT_EQ(Boxes, std::vector<std::string>{"Delete 1 item(s) ?"});
    ExpectRefusal(c.Code, c.Kind, "delete", "Optics");
  }
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(ServerBookmarkCount(Data().Optics), before);
  EXPECT_EQ(Stored(Data().Optics, "http://127.0.0.1/lasers").Status & kBookmarkMarked, 0);
  EXPECT_TRUE(A.Errors().empty());
}

// A project in the user's own personal branch goes for good, asked first;
// a work project without the delete right is refused before the server.
TEST_F(ProjectsRightsLive, TreeDeleteInThePersonalBranchIsForGood) {
  OpenWindow("bob", "bobpw", Data().Beam);
  const int32_t personal = A.Api.User.PersonalFolderId;
  ASSERT_GT(personal, 0);
  const int32_t diary = A.NewProject("Diary", personal);
  ASSERT_GT(diary, 0);
  ASSERT_TRUE(Pump([&] { return Form->TreeProxy()->FindNode(diary) != nullptr; }));
  ClickNode(diary);
  AnswerBox(QMessageBox::Ok);
  PressInTree(Qt::Key_Delete);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Permanently delete project \"Diary\" ?"});
  ASSERT_TRUE(A.Sync());
  TEnumFolder gone;
  EXPECT_FALSE(ServerFolder(diary, gone)) << "deleted for good, not marked";
  EXPECT_TRUE(Reported.empty());
}

TEST_F(ProjectsRightsLive, TreeDeleteOfAWorkProjectNeedsTheDeleteRight) {
  OpenAsCarol(Data().Beam);
  ClickNode(Data().Optics);
  Boxes.clear();
  PressInTree(Qt::Key_Delete);
  EXPECT_TRUE(Boxes.empty()) << "refused without asking";
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].Code, 6037);
  EXPECT_EQ(Reported[0].Text, std::string("Project Access [delete] privilege required for 'Optics'.") + kRightsAdvice);
  ASSERT_TRUE(A.Sync());
  TEnumFolder optics;
  ASSERT_TRUE(ServerFolder(Data().Optics, optics));
  EXPECT_FALSE(optics.IsDeleted());
}

// The lists' menu items that open an item elsewhere, as the hub hears them.
TEST_F(ProjectsRightsLive, OpenInNewWindowAndSnippetSourceFireTheirEvents) {
  OpenWindow("admin", "secret", Data().Optics);
  ShowNode(Data().Optics, 5);
  struct TOpenCase {
    const char* Name;
    bool OpenList;  // the open project's list, else the tree node's
    const char* Row;
    bool SnippetItem;  // "Open Snippet Source URL", else "Open in New Window"
    int32_t Hook;
  };
  const TOpenCase cases[] = {
      {"bookmark of the node", false, "Laser patents", false, hkOpenURL},
      {"snippet of the node", false, "Laser quote", true, hkOpenURL},
      {"bookmark of the open project", true, "Laser safety", false, hkOpenURL},
  };
  for (const TOpenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THubEvents events(A.Hub(), {hkOpenURL, hkSnippetBox});
    TReportView* view = c.OpenList ? Form->rvOpenProject : Form->rvProjects;
    QMenu* menu = c.OpenList ? Form->menuOpenProjects : Form->menuProjects;
    QAction* item = c.OpenList ? Form->miOpenProjectsOpenNewWindow
                               : (c.SnippetItem ? Form->miProjectsOpenSnippetSource : Form->miProjectsOpenNewWindow);
    SelectRows(view, {c.Row});
    const TProjectRecord record = c.OpenList ? Form->OpenProjectList()->GetSelected() : Form->NodeList()->GetSelected();
    std::string url;
    int32_t flags = 0;
    if (auto* const* bookmark = std::get_if<const TEnumBookmark*>(&record)) {
      url = (*bookmark)->Url;
      flags = (*bookmark)->PageFlags;
    } else if (auto* const* snippet = std::get_if<const TEnumSnippet*>(&record)) {
      url = (*snippet)->SourceUrl;
    }
    ASSERT_FALSE(url.empty());
    MenuItem(view, menu, item);
    ASSERT_EQ(events.Events.size(), 1u);
    EXPECT_EQ(events.Events[0].Code, c.Hook + (flags << 16));
    EXPECT_EQ(events.Events[0].Data, 1) << "a new window";
    EXPECT_EQ(events.Events[0].Text, url);
  }
  // A snippet of the open project opens in the snippet box.
  THubEvents events(A.Hub(), {hkOpenURL, hkSnippetBox});
  SelectRows(Form->rvOpenProject, {"Laser quote"});
  const TProjectRecord record = Form->OpenProjectList()->GetSelected();
  auto* const* snippet = std::get_if<const TEnumSnippet*>(&record);
  ASSERT_TRUE(snippet && *snippet);
  MenuItem(Form->rvOpenProject, Form->menuOpenProjects, Form->miOpenProjectsOpen);
  ASSERT_EQ(events.Events.size(), 1u);
  EXPECT_EQ(events.Events[0].Code, hkSnippetBox | (0x80 << 8));
  EXPECT_EQ(events.Events[0].Data, (*snippet)->Id);
}

}  // namespace
}  // namespace projectscommands
