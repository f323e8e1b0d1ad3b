// The project wizard shown offscreen on a client logged on to the project
// server in this process: where it starts and where the entry points take
// it, the checks of Next in their order (texts and focus), Back, the
// search of page 3 and "&Add...", a template downloaded into the new
// project, the categories page and Finish, each checked in what the server
// then holds or in the events the wizard posts. Buttons, radio buttons,
// rows and keys go through QTest; boxes are answered by the scripted
// answerer.
#include "workspace/FNewProjectWiz.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "NewProjectWizardLive.h"
#include "core/HookIds.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/ProjectCategories.h"
#include "core/records/SearchBlob.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "server/BookmarkStore.h"
#include "server/ProjectProperties.h"
#include "server/RecordRows.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/FolderLBProxy.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ReportView.h"
#include "workspace/FProjectCategories.h"
#include "workspace/ProjectsSeams.h"
#include "workspace/SearchTextHistory.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"

namespace {

using namespace folderdialogs;

// A drive search the test drives: it runs until the test ends it, and
// hands over one find.
class TScriptedDriveSearch : public IDriveSearch {
 public:
  // Starts nothing by itself. The test later fires the hkNetworkSearch events in this object's
  // name, so it decides when the search makes progress and when it ends.
  bool Start(const std::string& settings) override {
    Settings = settings;
    return true;
  }
  // Returns the finds as a saved TEnumBookmarks list, the form in which the wizard takes them
  // over. Nothing is used up: each call builds the same single find again.
  std::string TakeResults() override {
    TEnumBookmarks finds;
    TEnumBookmark* find = finds.AddNew();
    find->Url = "http://127.0.0.1:9/laser-favourite.html";
    find->Description = "laser favourite";
    find->Status = kBookmarked;
    find->Id = 1;  // a list holds only records with an id
    TMemoryStream s;
    finds.SaveToStream(s);
    return s.TakeData();
  }
  std::string Settings;
};

// Stands in for the project services while a test runs. It is a local of the test, so
// SetProjectsServices(nullptr) has to be called before it goes out of scope.
class TDriveSearchServices : public IProjectsServices {
 public:
  // The caller owns the search; Last is kept beside it only to look at the search and to name it
  // as the sender of events.
  std::unique_ptr<IDriveSearch> NewDriveSearch(THooks&, int maxItems) override {
    MaxItems = maxItems;
    auto search = std::make_unique<TScriptedDriveSearch>();
    Last = search.get();
    return search;
  }
  // Not owned: valid only as long as the wizard keeps its search. Null means that no search was
  // asked for.
  TScriptedDriveSearch* Last = nullptr;
  int MaxItems = 0;
};

// What the wizard posts on event 14 (the main window opens or announces).
struct TPosted {
  // With 0x8200 in the code the tests read the id of the project to open from Data; with 0x8400
  // they read the new project's title from Text.
  int32_t Code = 0;
  intptr_t Data = 0;
  std::string Text;
};

class NewProjectWizard : public wizardlive::TWizardLive {
 protected:
  // Runs once for all tests of the fixture, so the folders and projects made here are shared and a
  // test must not count on being the first to use them. The folders come first because the
  // projects need their ids as parent.
  static void SetUpTestSuite() {
    TFolderDialogLive::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    PriorArt = NewTopicFolder(admin, kWork, "Prior art");
    Drafts = NewTopicFolder(admin, kWork, "Drafts");
    Inside = admin.NewProject("Inside", PriorArt);
    Optics = admin.NewProject("Optics", PriorArt);
    ASSERT_TRUE(PriorArt && Drafts && Inside > 0 && Optics > 0);
    // name + 6 skips the six characters of "laser ", so the addresses end in one.html, two.html
    // and three.html. The template test looks up one.html in the project made from Optics.
    for (const char* name : {"laser one", "laser two", "laser three"})
      ASSERT_TRUE(AddBookmark(admin, Optics, "http://127.0.0.1:9/" + std::string(name + 6) + ".html", name, "Lasers"));
    // The template's items are read under the rights of each kind.
    for (uint8_t category : {pcProjectAccess, pcBookmarks, pcSnippets, pcResources})
      ASSERT_TRUE(admin.Grant(admin.UserId, Optics, category, prAll));
    LastMade = Optics;
  }

  // The log on has to come first, because the hook is added to the hub of the client it creates.
  void SetUp() override {
    ASSERT_TRUE(LogOn());
    fClient->Hub().AddHook(chProjectOpen, MakeHookFn(this, &kPostedTag, [this](int32_t code, intptr_t data,
                                                                               const std::string& text) {
                             // The mask drops the low byte, where the event's own number sits, and
                             // leaves the kind. Other kinds on the same event are not recorded, so
                             // the size of Posted counts just the two kinds the tests ask about.
                             if ((code & 0xFF00) == 0x8200 || (code & 0xFF00) == 0x8400) Posted.push_back({code, data, text});
                           }));
  }
  void TearDown() override {
    // The hook captures this fixture and must be gone before the fixture is. Its key is rebuilt
    // from the same owner and tag, so no function is needed. The client is null when SetUp stopped
    // before the log on, as in a skipped display test, for which TearDown still runs.
    if (fClient) fClient->Hub().RemoveHook(MakeHookFn(this, &kPostedTag, nullptr).Key);
    TFolderDialogLive::TearDown();
  }

  // The events the wizard posted, once they are delivered.
  bool WaitPosted(size_t count) {
    // Posted events arrive later than the click that caused them. Tests assert this before they
    // index Posted, as an entry may not be there yet.
    return Pump([&] { return Posted.size() >= count; });
  }
  // Starts empty in each test, because googletest makes a new fixture object for each one; the ids
  // below are static and stay.
  std::vector<TPosted> Posted;
  // Only its address matters: together with the fixture it makes the key under which the hook is
  // added and removed.
  static inline const char kPostedTag = 0;
  static inline int32_t PriorArt = 0, Drafts = 0, Inside = 0, Optics = 0;
};

TEST_F(NewProjectWizard, StartsOnTheStartPageAndTheEntryPointsMoveIt) {
  auto form = NewWizard();
  EXPECT_EQ(form->Page(), 6);
  EXPECT_EQ(form->HelpContext(), 10000);
  EXPECT_TRUE(form->rdo6OpenRecent->isChecked());
  EXPECT_TRUE(form->btnFinish->isVisible());
  EXPECT_FALSE(form->btnNext->isVisible());
  EXPECT_FALSE(form->btnPrevious->isVisible());
  std::vector<TBox> boxes;
  KeepBox(boxes);
  // No recent project is selected here, so Finish must complain and leave the wizard open on its
  // page.
  Click(form->btnFinish);
  EXPECT_EQ(boxes, (std::vector<TBox>{{"Select a project to open", QMessageBox::Critical}}));
  // Pages run from 1 to 7; numbers just outside that range and a negative one must leave the page
  // as it is.
  for (int ignored : {0, 8, -1}) {
    form->GoToPage(ignored);
    EXPECT_EQ(form->Page(), 6) << ignored;
  }
  // The other two options show Next instead of Finish.
  Click(form->rdo6CreateNew);
  EXPECT_TRUE(form->btnNext->isVisible());
  EXPECT_FALSE(form->btnFinish->isVisible());

  // Moves to page 1 and remembers the folder, which shows only on page 2, where the folder is
  // already selected.
  form->StartInFolder(Drafts);
  EXPECT_EQ(form->Page(), 1);
  EXPECT_TRUE(form->btnPrevious->isVisible() && form->btnNext->isVisible());
  std::vector<TBox> none;
  KeepBox(none);
  Click(form->btnNext);
  EXPECT_EQ(none, (std::vector<TBox>{{"Select either a New project or New from Template project", QMessageBox::Critical}}));
  // After the complaint the focus goes to the first of the options, so the user can choose at
  // once.
  EXPECT_EQ(form->focusWidget(), form->rdo1New);
  Click(form->rdo1New);
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 2);
  ASSERT_NE(form->TopicFolders(), nullptr);
  ASSERT_NE(form->TopicFolders()->GetSelected(), nullptr);
  EXPECT_EQ(form->TopicFolders()->GetSelected()->Id, Drafts) << "the start folder is preselected";
  // The prompts are real text in the fields. The checks of Next therefore have to treat an
  // unchanged prompt like an empty field, which the next test tries for the title.
  EXPECT_EQ(form->edit2ProjectName->text(), kWizardTitlePrompt);
  EXPECT_EQ(form->edit2Description->text(), kWizardDescriptionPrompt);
  // Back twice returns to the start page.
  Click(form->btnPrevious);
  Click(form->btnPrevious);
  EXPECT_EQ(form->Page(), 6);
  EXPECT_TRUE(Posted.empty());
}

TEST_F(NewProjectWizard, NextChecksTheDetailsInOrder) {
  // The message quotes the title as typed, but without the blanks around it: " INSIDE " becomes
  // 'INSIDE'. It clashes with the project "Inside", so the comparison ignores case.
  const std::string exists = "A project titled 'INSIDE' already exists under the parent folder 'Prior art'";
  const std::string badTitle = "Project title cannot include the following characters: / \\ | < > * ? \" :";
  // The values index the focus array in the loop below, so both must keep the same order. kNone
  // has no widget there and must stay last.
  enum TFocus { kCombo, kTitle, kDescription, kGroups, kNone };
  struct TCase {
    const char* Name;
    int32_t Folder;  // 0: none chosen
    bool Personal;
    std::string Title, Description;
    std::vector<TBox> Boxes;
    int Answer;  // of the last box
    int Page;    // after Next
    TFocus Focus;
  };
  const int32_t personal = HomeNode(fClient->Api, fClient->UserId, fkFolder, "News");
  // The rows follow the order of the checks: folder, title, forbidden characters, title already
  // taken, description, workgroups. A row with no boxes expects Next to pass without a question,
  // and only the workgroup question lets the user go on by answering Yes.
  const TCase cases[] = {
      {"no folder", 0, false, "Beam", "Lasers", {{"Select or create a topic folder for your new project", QMessageBox::Critical}},
       QMessageBox::Ok, 2, kCombo},
      {"the work root", kWork, false, "Beam", "Lasers",
       {{"Select or create a topic folder for your new project", QMessageBox::Critical}}, QMessageBox::Ok, 2, kCombo},
      {"blanks", PriorArt, false, "   ", "Lasers", {{"Enter a project name", QMessageBox::Critical}}, QMessageBox::Ok, 2,
       kTitle},
      {"the prompt", PriorArt, false, kWizardTitlePrompt, "Lasers", {{"Enter a project name", QMessageBox::Critical}},
       QMessageBox::Ok, 2, kTitle},
      {"a colon", PriorArt, false, "Beam:2", "Lasers", {{badTitle, QMessageBox::Critical}}, QMessageBox::Ok, 2, kTitle},
      {"a sibling in another case", PriorArt, false, " INSIDE ", "Lasers", {{exists, QMessageBox::Critical}},
       QMessageBox::Ok, 2, kTitle},
      {"no description", PriorArt, false, "Beam", "  ", {{"Enter a description for this project", QMessageBox::Critical}},
       QMessageBox::Ok, 2, kDescription},
      {"no workgroup, not going on", PriorArt, false, "Beam", "Lasers",
       {{"No workgroups selected for access to this project\n(you can also use your Personal folder for private "
         "projects)\n\nContinue?",
         QMessageBox::Warning}},
       QMessageBox::No, 2, kGroups},
      {"no workgroup, going on", PriorArt, false, "Beam", "Lasers",
       {{"No workgroups selected for access to this project\n(you can also use your Personal folder for private "
         "projects)\n\nContinue?",
         QMessageBox::Warning}},
       QMessageBox::Yes, 3, kNone},
      {"personal: never asked", personal, true, "Beam", "Lasers", {}, QMessageBox::Ok, 3, kNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new wizard for each row, so no text, selection or focus is left over from the row before.
    auto form = NewWizard();
    // StartInFolder goes to page 1 by itself; a row without a folder has to be taken there.
    if (c.Folder) form->StartInFolder(c.Folder);
    else form->GoToPage(1);
    Click(c.Personal ? form->rdo1User : form->rdo1New);
    Click(form->btnNext);
    ASSERT_EQ(form->Page(), 2);
    // Workgroups are offered for a work project only, which is why the personal row expects no
    // question about them.
    EXPECT_EQ(form->lb2Groups->isVisible(), !c.Personal);
    FillDetails(*form, c.Title, c.Description);
    std::vector<TBox> boxes;
    // The row's own answer belongs to its last box; boxes before that are just confirmed with Ok.
    for (size_t i = 0; i < c.Boxes.size(); ++i) KeepBox(boxes, i + 1 == c.Boxes.size() ? c.Answer : QMessageBox::Ok);
    KeepBox(boxes);  // one more shows as a difference instead of waiting
    Click(form->btnNext);
    EXPECT_EQ(boxes, c.Boxes);
    EXPECT_EQ(form->Page(), c.Page);
    QWidget* const focus[] = {form->cb2ProjectFolder, form->edit2ProjectName, form->edit2Description, form->lb2Groups};
    if (c.Focus != kNone) EXPECT_EQ(form->focusWidget(), focus[c.Focus]);
    // The caption takes the project's name only once Next has accepted the details; a refused page
    // keeps the plain caption.
    if (c.Page == 3) EXPECT_EQ(form->windowTitle(), "Project Wizard - Beam");
    else EXPECT_EQ(form->windowTitle(), "Project Wizard");
    // The spare answer queued above was not used when all went well. Left in the queue, it would
    // answer the first box of the next row.
    ClearModalAnswers();
  }
}

TEST_F(NewProjectWizard, OpenChoicesPostWhatTheMainWindowOpens) {
  // The user's last project, then the Scrapbook, the projects page and the import.
  fClient->Api.User.RecentProjects[0] = Inside;
  fClient->Api.User.RecentProjects[1] = Optics;
  {
    // The wizard is made after the recent ids are set, so that its list can be filled from them as
    // it opens.
    auto form = NewWizard();
    ASSERT_EQ(form->lb6RecentProjects->count(), 2);
    EXPECT_EQ(form->lb6RecentProjects->item(0)->text().toStdString().find("Inside") != std::string::npos, true)
        << "most recent first";
    // The first project is selected without a click, so Finish alone opens it.
    EXPECT_EQ(form->RecentList().GetSelectedId(), Inside);
    Click(form->btnFinish);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_TRUE(WaitPosted(1));
    EXPECT_EQ(Posted[0].Code, chProjectOpen | 0x8200);
    EXPECT_EQ(Posted[0].Data, Inside);
  }
  {
    auto form = NewWizard();
    // This button finishes the wizard by itself; neither Next nor Finish is needed.
    Click(form->btnOpenScrapbook);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_TRUE(WaitPosted(2));
    EXPECT_EQ(Posted[1].Data, fClient->Api.User.ScrapbookFolderId);
  }
  {
    auto form = NewWizard();
    Click(form->btnMoreProjects);
    ASSERT_EQ(form->Page(), 7);
    EXPECT_TRUE(form->btnFinish->isVisible());
    std::vector<TBox> boxes;
    KeepBox(boxes);
    Settle();
    // A folder can be clicked in this tree but is not a project, so Finish must refuse it and keep
    // the page open for the second choice.
    ClickTreeNode(form->tv7Projects, form->ProjectsTree(), PriorArt);
    Click(form->btnFinish);
    EXPECT_EQ(boxes, (std::vector<TBox>{{"Select a project to open", QMessageBox::Critical}}));
    Settle();
    ClickTreeNode(form->tv7Projects, form->ProjectsTree(), Optics);
    Click(form->btnFinish);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_TRUE(WaitPosted(3));
    EXPECT_EQ(Posted[2].Data, Optics);
  }
  {
    auto form = NewWizard();
    std::vector<uint32_t> messages;
    // Takes the place of the message to the main window, so the test can see what would have been
    // sent without having such a window.
    form->PostToMainWindow = [&messages](uint32_t message) { messages.push_back(message); };
    Click(form->rdo6Import);
    Click(form->btnNext);
    EXPECT_EQ(messages, std::vector<uint32_t>{0x0807});
    // The import is left to the main window: the wizard sends its message and closes as rejected,
    // so no project is opened on its account.
    EXPECT_EQ(form->result(), QDialog::Rejected);
  }
  EXPECT_EQ(Posted.size(), 3u) << "the import opens nothing";
  fClient->Api.User.RecentProjects = {};
}

// Right after a logon the folder tree can be loaded after the start page
// shows: the most recent project is selected once the loaded tree lists it.
TEST_F(NewProjectWizard, TheMostRecentProjectIsSelectedWhenTheTreeLoadsLate) {
  // The list must be empty when the wizard opens. The ids are filled in afterwards, and nothing
  // tells the wizard of them until the tree reports that it is loaded.
  fClient->Api.User.RecentProjects = {};
  auto form = NewWizard();
  ASSERT_EQ(form->Page(), 6);
  ASSERT_EQ(form->lb6RecentProjects->count(), 0);
  fClient->Api.User.RecentProjects[0] = Optics;
  fClient->Api.User.RecentProjects[1] = Inside;
  // The replica announces a loaded tree as it does after a logon.
  fClient->Hub().FireFrom(&fClient->Api.Folders, hidFolders | ccLoaded);
  ASSERT_TRUE(Pump([&] { return form->lb6RecentProjects->count() == 2; }));
  // Filling the list late must also select its first row; otherwise the Finish below would have no
  // project to open.
  EXPECT_EQ(form->RecentList().GetSelectedId(), Optics);
  Click(form->btnFinish);
  ASSERT_TRUE(WaitPosted(1));
  EXPECT_EQ(Posted[0].Data, Optics);
  fClient->Api.User.RecentProjects = {};
}

TEST_F(NewProjectWizard, SearchHitsAreGroupedAddedOnceAndCounted) {
  auto form = NewWizard();
  // A personal project in a topic folder of the user's own.
  form->StartInFolder(HomeNode(fClient->Api, fClient->UserId, fkFolder, "News"));
  Click(form->rdo1User);
  Click(form->btnNext);
  FillDetails(*form, "Beam", "Lasers");
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 3);
  EXPECT_EQ(form->cbo3Keywords->currentText(), kSearchWordsPrompt);
  Type(form->cbo3Keywords->lineEdit(), "laser");
  // The server searches for a session with a project open, as the main window has one.
  fClient->Api.OpenProject(Inside, 0x02);
  // Makes sure the server has handled the opened project before the search request follows it.
  ASSERT_TRUE(fClient->Sync());
  TDriveSearchServices drives;
  // Has to be in place before the click, because the wizard asks for its drive search when the
  // search starts.
  SetProjectsServices(&drives);
  Click(form->btn3SearchStart);
  ASSERT_NE(drives.Last, nullptr);
  EXPECT_EQ(drives.MaxItems, 500);
  // The id is not 0 while the server's search runs; further down, its return to 0 is the sign that
  // this half has ended.
  EXPECT_NE(form->SearchRequestId(), 0u);
  {
    // A second history object is loaded from what was saved for this server and user, so the check
    // covers the saved words and not just the wizard's own copy.
    TSearchTextHistory history(fClient->Api.ServerConfig.ServerId, fClient->UserId);
    ASSERT_TRUE(history.Load());
    ASSERT_FALSE(history.Entries().empty());
    EXPECT_EQ(history.Entries().front(), "laser") << "the search words are remembered";
  }
  EXPECT_TRUE(form->Searching());
  EXPECT_TRUE(form->btn3SearchStop->isVisible());
  // Leaving while it runs is refused, either way (clicked before the
  // server's answers are handled).
  for (QPushButton* button : {form->btnNext, form->btnPrevious}) {
    // Both buttons are tried in the same state. Each must show exactly one box and leave page 3
    // and the running search as they were.
    std::vector<TBox> boxes;
    KeepBox(boxes);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(boxes, (std::vector<TBox>{{"Stop current search before continuing", QMessageBox::Information}}));
    EXPECT_EQ(form->Page(), 3);
  }
  ASSERT_TRUE(Pump([&] { return form->SearchRequestId() == 0; })) << "the server's search ends";
  // The server's search and the drive search end on their own, in either order. The wizard counts
  // as searching until both are over.
  EXPECT_TRUE(form->Searching()) << "the drive search still runs";
  // The drive search reports its progress, its finds and its end.
  void* drive = drives.Last;
  // The payload packs the step, the total and a text; the label shows "Searching " followed by
  // that text.
  fClient->Hub().FireFrom(drive, hkNetworkSearch | 0x0A00, 0, PackProgress(1, 2, "drive 1/2 (local)"));
  EXPECT_EQ(form->txt3SearchProgress->text(), "Searching drive 1/2 (local)");
  // This event makes the wizard fetch the finds through TakeResults; the one after it, with
  // 0x0F00, ends the search. The finds have to come before the end.
  fClient->Hub().FireFrom(drive, hkNetworkSearch | 0x0000, 0, {});
  fClient->Hub().FireFrom(drive, hkNetworkSearch | 0x0F00, 0, {});
  // The services object lives on this test's stack, so the wizard must not reach it any longer.
  // The search object itself belongs to the wizard.
  SetProjectsServices(nullptr);
  EXPECT_FALSE(form->Searching());
  EXPECT_TRUE(form->btn3SearchStart->isVisible());
  EXPECT_EQ(form->txt3SearchProgress->text(), "Items found during search");
  // Every hit is filed under where it came from: the drive's under
  // "Network favorites", the server's under their project and category.
  const int hits = form->FoundBookmarks().Count();
  ASSERT_EQ(hits, 4) << "three of the server's, one of the drive's";
  const TProjectCategories& found = form->FoundCategories();
  for (const auto& hit : form->FoundBookmarks().Items()) {
    if (hit->Description == "laser favourite") {
      // Category 2 is the fixed place for finds of the drive search; the server's hits get
      // categories named after their source.
      EXPECT_EQ(hit->CategoryId, 2);
    } else {
      // Text1 carries the description of the source, which is also the name of the group the hit
      // was filed under.
      EXPECT_EQ(found.NameOf(hit->CategoryId), hit->Text1) << hit->Description;
    }
  }
  // The group's name is put together from the hit's project and category, so the three hits from
  // Optics share one group.
  const TProjectCategoryRec* group = found.FindByName("Project: Optics, Category: Lasers");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->BookmarkCount, 3u);
  ASSERT_NE(found.FindById(2), nullptr);
  EXPECT_EQ(found.NameOf(2), "Network favorites");
  EXPECT_EQ(found.FindById(2)->BookmarkCount, 1u);

  // All of them into a new category "Prior art", then again: none is new.
  auto addAll = [&](std::vector<TBox>* boxes) {
    // The answer is queued before the click on Add, because the dialog is modal and the click does
    // not return until it is closed. The cast relies on the transfer dialog being the next one to
    // open.
    AnswerNextModal([](QDialog& dialog) {
      auto& transfer = static_cast<TTransferToCategoryForm&>(dialog);
      transfer.cbCategory->setFocus();
      // Typing then replaces the text that is already in the box instead of adding to it.
      transfer.cbCategory->lineEdit()->selectAll();
      QTest::keyClicks(transfer.cbCategory, "Prior art");
      QTest::mouseClick(transfer.btnOk, Qt::LeftButton);
      return dialog.result();
    });
    // Answers are used in the order they were queued, so this one goes to the message that follows
    // the transfer dialog.
    if (boxes) KeepBox(*boxes);
    SelectAllRows(form->rv3Search);
    Click(form->btn3Add);
  };
  addAll(nullptr);
  // All four hits are new to the project, so no message appears and the new category counts four.
  ASSERT_EQ(form->NewBookmarks().Count(), hits);
  const TProjectCategoryRec* priorArt = form->NewCategories().FindByName("Prior art");
  ASSERT_NE(priorArt, nullptr);
  EXPECT_EQ(priorArt->BookmarkCount, uint32_t(hits));
  for (const auto& added : form->NewBookmarks().Items()) {
    // Id 0, as the server has not stored the bookmark yet. The copy also drops the source text
    // that the hit itself carries.
    EXPECT_EQ(added->Id, 0);
    EXPECT_EQ(added->CategoryId, priorArt->Id);
    EXPECT_TRUE(added->Text1.empty()) << "no source description";
    EXPECT_EQ(added->RatingUnknown, 1);
  }
  std::vector<TBox> boxes;
  // The same four hits again: 0 are added and 4 are reported as already included. The list must
  // not grow.
  addAll(&boxes);
  EXPECT_EQ(boxes, (std::vector<TBox>{{BookmarksAddedText(0, hits, hits), QMessageBox::Information}}));
  EXPECT_EQ(form->NewBookmarks().Count(), hits);

  // With bookmarks the review page comes next, and Back from the last page returns to it.
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 4);
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 5);
  Click(form->btnPrevious);
  EXPECT_EQ(form->Page(), 4);
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 5);

  // Deleting the category moves its counts to "Unknown".
  const int32_t priorArtId = priorArt->Id;
  QListWidget* list = form->lbProjectCategories;
  QListWidgetItem* row = nullptr;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == "Prior art") row = list->item(i);
  ASSERT_NE(row, nullptr);
  Settle();
  // Item views take clicks on their viewport, so the place of the row is worked out there.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
  std::vector<TBox> confirm;
  KeepBox(confirm, QMessageBox::Yes);
  Click(form->btnProjectCategoryDelete);
  EXPECT_EQ(confirm, (std::vector<TBox>{{"Delete category \"Prior art\" from project", QMessageBox::Question}}));
  EXPECT_EQ(form->NewCategories().FindById(priorArtId), nullptr);
  // Category 1 is "Unknown". It takes over the count of four, so the bookmarks of the deleted
  // category are still accounted for.
  EXPECT_EQ(form->NewCategories().FindById(1)->BookmarkCount, uint32_t(hits));
}

TEST_F(NewProjectWizard, FinishSendsTheProjectWithItsItemsAndSavesTheDefaultCategories) {
  auto form = NewWizard();
  form->StartInFolder(Drafts);
  Click(form->rdo1New);
  Click(form->btnNext);
  FillDetails(*form, "Beam", "Lasers and lenses");
  form->memo2Keywords->setFocus();
  // The second "laser" is on purpose: what the server holds at the end must name each keyword
  // once, as "laser, optics".
  QTest::keyClicks(form->memo2Keywords, "laser, optics, laser");
  std::vector<TBox> warning;
  // No workgroup was chosen for this work project, so Next asks before it goes on; Yes lets it
  // pass.
  KeepBox(warning, QMessageBox::Yes);
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 3);
  Click(form->btnNext);
  // The page rule at work: without items both Next from page 3 and Back from page 5 pass over the
  // review page.
  ASSERT_EQ(form->Page(), 5) << "no bookmarks and no template: the review page is skipped";
  Click(form->btnPrevious);
  EXPECT_EQ(form->Page(), 3);
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 5);
  // The server holds no default categories yet: the six built-in names.
  ASSERT_TRUE(Pump([&] { return form->UserCategories() != nullptr; }));
  // The defaults are fetched from the server, so the edit button can be checked only after they
  // have arrived.
  EXPECT_TRUE(form->btnUserCategoriesEdit->isEnabled());
  QListWidget* defaults = form->lbUserCategories;
  // Six built-in names less "Unknown" leave five rows.
  ASSERT_EQ(defaults->count(), 5) << "Unknown is never listed";
  QListWidgetItem* reference = nullptr;
  for (int i = 0; i < defaults->count(); ++i)
    if (defaults->item(i)->text() == "Reference Sites") reference = defaults->item(i);
  ASSERT_NE(reference, nullptr);
  Settle();
  QTest::mouseClick(defaults->viewport(), Qt::LeftButton, {}, defaults->visualItemRect(reference).center());
  Click(form->btnUserCategoryAdd);
  ASSERT_NE(form->NewCategories().FindByName("Reference Sites"), nullptr);
  std::vector<TBox> boxes;
  KeepBox(boxes);
  // The same default a second time: the name is already among the project's categories, so it is
  // refused with a message.
  Click(form->btnUserCategoryAdd);
  EXPECT_EQ(boxes, (std::vector<TBox>{{"Category \"Reference Sites\" already exists in project",
                                       QMessageBox::Information}}));
  Click(form->btnFinish);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  ASSERT_TRUE(WaitPosted(1));
  // For a new project the wizard posts the title and not an id; the test finds the id below by
  // looking the title up in the folder tree.
  EXPECT_EQ(Posted[0].Code, chProjectOpen | 0x8400);
  EXPECT_EQ(Posted[0].Text, "Beam");
  ASSERT_TRUE(fClient->Sync());
  int32_t made = 0;
  // The new project reaches the client's folder tree some time after the wizard has closed, so the
  // test waits for it by parent and name.
  ASSERT_TRUE(Pump([&] {
    const TEnumFolder* node = fClient->Api.Folders.FindChildByName(Drafts, "Beam");
    made = node ? node->Id : 0;
    return made != 0;
  }));
  // The server runs in this same process. Its records may be read directly only while its lock is
  // held, so the waiting for the project is done before this point.
  std::lock_guard guard(fServer->ServerLock());
  THeldProject project(*fServer, made);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->Description, "Lasers and lenses");
  EXPECT_EQ(project->Keywords, "laser, optics");
  EXPECT_TRUE(project->FolioRef.empty()) << "the prompt is no reference: " << project->FolioRef;
  EXPECT_TRUE(project->BillingRef.empty()) << "the prompt is no reference: " << project->BillingRef;
  EXPECT_NE(project->Categories.FindByName("Reference Sites"), nullptr);
  std::string saved;
  ASSERT_TRUE(fServer->RecordRows().LoadDefCategories(fClient->UserId, saved));
  // The list is saved whole: "Unknown" is in it although the page does not show it, and each name
  // ends with a line break, the last one too.
  EXPECT_EQ(saved, "Unknown\r\nBackground Info\r\nOrganizations\r\nProducts\r\nReference Sites\r\nSearch Resources\r\n");
}

TEST_F(NewProjectWizard, TemplateItemsArriveAndTheResourceQuestionShowsTheSize) {
  // 512 bytes are less than 1K. 2560 bytes are 2.5K, and the half rounds to the even 2. One row
  // declines the resources and the other takes them.
  struct TCase {
    uint32_t Bytes;
    std::string Question;
    int Answer;
  } const cases[] = {{512, "Include resources (<1K) from template project?", QMessageBox::No},
                     {2560, "Include resources (2K) from template project?", QMessageBox::Yes}};
  // Numbers the new projects "Beam 1" and "Beam 2". Both go into Drafts, where a repeated title
  // would be refused.
  int made = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes);
    {
      // The block gives the lock back before the wizard starts, since the server needs it to
      // answer the wizard.
      std::lock_guard guard(fServer->ServerLock());
      THeldProject project(*fServer, Optics);
      ASSERT_TRUE(project);
      // The size in the question comes from this figure, so it can be set without storing real
      // resources.
      project->LimitsStatus.ResourceBytes = c.Bytes;
      project->FolioRef = "F-12";
    }
    auto form = NewWizard();
    form->StartInFolder(Drafts);
    Click(form->rdo1NewTemplate);
    Settle();
    ClickTreeNode(form->tv1Projects, form->TemplateTree(), Optics);
    std::vector<TBox> boxes;
    KeepBox(boxes, c.Answer);
    Click(form->btnNext);
    ASSERT_EQ(form->Page(), 2);
    EXPECT_EQ(form->TemplateId(), Optics);
    EXPECT_EQ(form->edit2ProjectName->text(), "Optics");
    // The question depends on the template's details, which the server sends after page 2 is
    // already showing. The box is therefore waited for and not expected right after the click.
    ASSERT_TRUE(Pump([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, (std::vector<TBox>{{c.Question, QMessageBox::Question}}));
    EXPECT_EQ(form->cb2FolioRef->currentText(), "F-12");
    // Leaving the review page waits for every list the template sends,
    // the resources too when they were asked for.
    ASSERT_TRUE(Pump([&] {
      // The count of 3 stands for the three "laser" bookmarks that the suite put into Optics; the
      // other lists only have to be complete.
      return form->NewBookmarks().IsComplete() && form->NewBookmarks().Count() == 3 &&
             form->NewSnippets().IsComplete() && form->NewResources().IsComplete();
    }));
    EXPECT_FALSE(form->pbTemplateItems->isVisible());
    // The counter goes up here; further down the same number is used again to build the name that
    // is looked up.
    FillDetails(*form, "Beam " + std::to_string(++made), "From the template");
    Click(form->btnNext);
    ASSERT_EQ(form->Page(), 3) << "a template-based project is never asked about workgroups";
    Click(form->btnNext);
    ASSERT_EQ(form->Page(), 4) << "a template was chosen";
    Click(form->btnNext);
    ASSERT_EQ(form->Page(), 5);
    Click(form->btnFinish);
    const std::string name = "Beam " + std::to_string(made);
    int32_t id = 0;
    ASSERT_TRUE(Pump([&] {
      const TEnumFolder* node = fClient->Api.Folders.FindChildByName(Drafts, name);
      id = node ? node->Id : 0;
      return id != 0;
    }));
    std::lock_guard guard(fServer->ServerLock());
    TEnumBookmark stored;
    // Looked up under the new project's id, so the template's own copy of the bookmark cannot
    // satisfy the check.
    EXPECT_TRUE(fServer->BookmarkStore().GetBookmarkByUrl(id, "http://127.0.0.1:9/one.html", stored))
        << "the template's bookmarks came along";
    THeldProject project(*fServer, id);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->TemplateId, Optics);
    EXPECT_EQ(project->FolioRef, "F-12");
  }
}

}  // namespace

// Bob's author-locked template, used by the administrator who is not its
// author: the lock is told, the resources come unasked, the title and
// description are the template's, and the template's bookmark cannot be
// removed.
TEST_F(NewProjectWizard, AnAuthorLockedTemplateKeepsItsItems) {
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  // Static, so that a repeated run in the same process does not ask for an account or project name
  // that is already taken.
  static int made = 0;
  const std::string bobName = "bob" + std::to_string(++made);
  ASSERT_TRUE(admin.NewAccount(bobName, "bobpw"));
  TLiveClient bob;
  ASSERT_TRUE(bob.ConnectAndLogon(Address(), bobName, "bobpw"));
  ASSERT_TRUE(admin.Grant(bob.UserId, Drafts, pcProjectAccess, prAll));
  // The 0x01 makes the project author locked, with Bob as its author. Bob needs the grant on
  // Drafts first to create anything there.
  const int32_t locked = bob.NewProject("Locked " + std::to_string(made), Drafts, 0x01);
  ASSERT_GT(locked, 0);
  ASSERT_TRUE(AddBookmark(bob, locked, "http://127.0.0.1:9/locked.html", "locked laser", "Lasers"));
  // Without these the test's own user could neither choose Bob's project as a template nor read
  // its bookmark.
  for (uint8_t category : {pcProjectAccess, pcBookmarks})
    ASSERT_TRUE(admin.Grant(fClient->UserId, locked, category, prAll));
  {
    std::lock_guard guard(fServer->ServerLock());
    THeldProject project(*fServer, locked);
    ASSERT_TRUE(project);
    // Any size above 0 would do. With resources present, a missing question shows that they were
    // included because of the lock and not because there were none.
    project->LimitsStatus.ResourceBytes = 4096;
    project->Description = "Locked lasers";  // a locked template's description cannot be typed
  }
  // The project and then the right to modify it must both have reached this client before the
  // wizard opens: the template tree lets a project be selected only with the modify right.
  ASSERT_TRUE(Pump([&] { return fClient->Api.Folders.FindById(locked) != nullptr; }));
  ASSERT_TRUE(Pump([&] {
    return fClient->Api.Permissions.CanModify(fClient->UserId, locked, pcProjectAccess);
  }));

  auto form = NewWizard();
  // Not Drafts, where the template itself lies: the title is fixed to the template's, and Next
  // would refuse a second project with that title in the same folder.
  form->StartInFolder(PriorArt);
  Click(form->rdo1NewTemplate);
  Settle();
  ClickTreeNode(form->tv1Projects, form->TemplateTree(), locked);
  std::vector<TBox> boxes;
  KeepBox(boxes);
  KeepBox(boxes);  // one more shows as a difference instead of waiting
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 2);
  ASSERT_TRUE(Pump([&] { return !boxes.empty(); }));
  EXPECT_EQ(boxes, (std::vector<TBox>{{"The selected template project is author locked - the new project can only be "
                                       "unlocked by the template project author",
                                       QMessageBox::Warning}}))
      << "the resources are included without a question";
  // Removes the spare answer, which would otherwise be used up by the next box instead of the
  // answer meant for it.
  ClearModalAnswers();
  EXPECT_FALSE(form->edit2ProjectName->isEnabled());
  EXPECT_FALSE(form->edit2Description->isEnabled());
  ASSERT_TRUE(Pump([&] { return form->NewBookmarks().IsComplete() && form->NewBookmarks().Count() == 1; }));

  // On the review page the template's bookmark stays.
  std::vector<TBox> warning;
  KeepBox(warning);
  // The details are not typed here. Title and description are disabled and already hold the
  // template's values, which is enough for Next to accept them.
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 3);
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 4);
  // The locked bookmark is the only row, so Delete has just this one to refuse; a message appears
  // and the list keeps its count.
  SelectAllRows(form->rv4Bookmarks);
  Click(form->btn4Delete);
  EXPECT_EQ(warning, (std::vector<TBox>{{"Bookmark \"locked laser\" is author locked by the template author",
                                         QMessageBox::Warning}}));
  EXPECT_EQ(form->NewBookmarks().Count(), 1);
}

// ---- on a real display --------------------------------------------------------

namespace {

// Both variables have to be set, so a display alone is not enough to start these tests.
bool WizardOnADisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

// The pixels of a rectangle of the picture that differ from `background`.
int WizardInk(const QImage& picture, const QRect& rect, QRgb background) {
  // Counts each pixel that is not exactly the background colour, so smoothed edges count too.
  // Points outside the picture are passed over, which lets a caller give a rectangle that sticks
  // out.
  int ink = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (picture.rect().contains(x, y) && picture.pixel(x, y) != background) ++ink;
  return ink;
}

class WizardOnDisplay : public NewProjectWizard {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before the log on, so no client exists; the check for null in TearDown
    // is there for this case as well.
    if (!WizardOnADisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
    NewProjectWizard::SetUp();
  }
};

// Page 3 after a search: the watermark panel, the title, the search words,
// and the finds of the drive grouped under "Network favorites".
TEST_F(WizardOnDisplay, SearchPageShowsTheWatermarkAndTheFinds) {
  auto form = NewWizard();
  form->StartInFolder(HomeNode(fClient->Api, fClient->UserId, fkFolder, "News"));
  Click(form->rdo1User);
  Click(form->btnNext);
  FillDetails(*form, "Beam", "Lasers");
  Click(form->btnNext);
  ASSERT_EQ(form->Page(), 3);
  Type(form->cbo3Keywords->lineEdit(), "laser");
  fClient->Api.OpenProject(Inside, 0x02);
  ASSERT_TRUE(fClient->Sync());
  TDriveSearchServices drives;
  SetProjectsServices(&drives);
  Click(form->btn3SearchStart);
  ASSERT_NE(drives.Last, nullptr);
  // Once the server's part is over, the two events fired below are all that is left for the search
  // to end.
  ASSERT_TRUE(Pump([&] { return form->SearchRequestId() == 0; }));
  void* drive = drives.Last;
  fClient->Hub().FireFrom(drive, hkNetworkSearch | 0x0000, 0, {});
  fClient->Hub().FireFrom(drive, hkNetworkSearch | 0x0F00, 0, {});
  SetProjectsServices(nullptr);
  // One hit is enough here. How the hits are counted and grouped is checked by the offscreen test
  // above.
  ASSERT_GE(form->FoundBookmarks().Count(), 1);
  Settle();
  const QImage picture = form->grab().toImage();
  const QString file = QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/wizard-page3.png");
  // Saving a picture does not create missing folders, so the folder is made first.
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  ASSERT_TRUE(picture.save(file, "PNG"));

  // The watermark panel is drawn: its picture is not one flat colour.
  QWidget* side = form->findChild<QWidget*>("img3");
  ASSERT_NE(side, nullptr);
  // The panel's place is converted to the coordinates of the grabbed form. Its height is cut at
  // 360, so only the upper part is examined.
  const QRect panel(side->mapTo(form.get(), QPoint(0, 0)), QSize(side->width(), std::min(side->height(), 360)));
  // The colour to compare with is taken inside the panel, 60 across and 200 down. A panel in one
  // flat colour would give a count of 0.
  const QRgb panelCorner = picture.pixel(panel.topLeft() + QPoint(60, 200));
  EXPECT_GT(WizardInk(picture, panel, panelCorner), 500) << "the watermark";
  // The result view shows at least a group line and a find.
  TReportView* view = form->rv3Search;
  // Just the top 60 pixels of the view, where its first lines are drawn.
  const QRect rows(view->viewport()->mapTo(form.get(), QPoint(0, 0)), QSize(view->viewport()->width(), 60));
  // The background is sampled 3 pixels in from the lower right corner of the view, a place the few
  // rows at the top do not reach.
  const QRgb base = picture.pixel(view->viewport()->mapTo(form.get(), QPoint(view->viewport()->width() - 3,
                                                                              view->viewport()->height() - 3)));
  EXPECT_GT(WizardInk(picture, rows, base), 100) << "rows drawn in the result view";
}

}  // namespace
