// The snippet tab of the assembled main window: View > "Sni&ppets" opens it
// with the snippet pages and brings it back in front; links to snippet
// categories end on it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QVariant>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "FakeBrowserEngine.h"
#include "HistoryWindowLive.h"
#include "MailComposers.h"
#include "TransferDialogAnswer.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/records/Permissions.h"
#include "rpc/ReplicasCached.h"
#include "snippets/FMoveSnippet.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetCapture.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageNames.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FProjectCategories.h"

namespace {

class SnippetTabLive : public THistoryWindowLive {
 protected:
  SnippetTabLive() : THistoryWindowLive("snippet-tab-live") {}

  // The snippet tab's frame of that name.
  TFrameSnapshot SnippetFrame(const std::string& name) {
    TBrowserTabSheet* tab = Frame().SnippetTab;
    if (!tab || !tab->Browser()) return {};
    for (const TFrameSnapshot& frame : tab->Browser()->Host().Frames())
      if (frame.Name == name) return frame;
    return {};
  }
  // Empty when the frame's document went before it answered.
  std::string FrameBody(const std::string& name) {
    auto body = std::make_shared<std::string>();
    auto answered = std::make_shared<bool>(false);
    SnippetHost().CallFrame(SnippetFrame(name).Id, "body", [body, answered](bool, const std::string& text) {
      *body = text;
      *answered = true;
    });
    return ProcessMessagesUntil([&] { return *answered; }, 5000) ? *body : std::string();
  }
  TFakeHost& SnippetHost() { return static_cast<TFakeHost&>(Frame().SnippetTab->Browser()->Host()); }

  // Answers the next message box with OK, keeping its text.
  void ReadNextBox(std::string& text) {
    AnswerNextModal([&text](QDialog& box) {
      text = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
  }
};

TEST_F(SnippetTabLive, TheViewMenuOpensTheSnippetTabOnceAndBringsItBackInFront) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  THtmlViewerFrame& frame = Frame();
  TBrowserTabSheet* page = frame.CurrentBrowserTab();
  ASSERT_NE(page, nullptr);
  const int tabs = frame.TabCount();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  TBrowserTabSheet* snippets = frame.SnippetTab;
  EXPECT_NE(snippets, page);
  EXPECT_EQ(frame.TabCount(), tabs + 1);
  EXPECT_EQ(snippets->property("helpContext").toInt(), kSnippetTabHelpContext);
  EXPECT_TRUE(RunUntil([&] { return snippets->URL() == "corvallumen://snippets/snippets.htm"; })) << snippets->URL();

  // With another tab in front the item shows the same snippet tab again.
  ASSERT_TRUE(frame.ActivateTab(page));
  ASSERT_EQ(frame.CurrentBrowserTab(), page);
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.CurrentBrowserTab() == snippets; }));
  EXPECT_EQ(frame.SnippetTab, snippets);
  EXPECT_EQ(frame.TabCount(), tabs + 1);

  // Closing the project forgets the tab.
  ASSERT_TRUE(CloseProject());
  EXPECT_EQ(frame.SnippetTab, nullptr);
}

TEST_F(SnippetTabLive, TheSnippetTabIsAnOrdinaryTabOnceItLeavesTheSnippetPages) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  THtmlViewerFrame& frame = Frame();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  TBrowserTabSheet* snippets = frame.SnippetTab;
  ASSERT_TRUE(RunUntil([&] { return snippets->URL() == "corvallumen://snippets/snippets.htm"; }));

  frame.GoUrl(kHistoryPage, kGoCurrent);
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab == nullptr; }));
  EXPECT_EQ(snippets->URL(), kHistoryPage);
  const int tabs = frame.TabCount();
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  EXPECT_NE(frame.SnippetTab, snippets);
  EXPECT_EQ(frame.TabCount(), tabs + 1);
}

// The snippet pages are files of the snippet folder: without the folder, or
// with a frameset that cannot be written there, no tab is opened and the
// user is told which is missing; once both can be there again the tab opens.
TEST_F(SnippetTabLive, AMissingSnippetFolderOrFramesetIsToldAndNoTabOpens) {
  namespace fs = std::filesystem;
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  TSnippetManager* manager = Window->SnippetManager();
  ASSERT_NE(manager, nullptr);
  std::string folder = manager->GetFolder();
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  ASSERT_TRUE(fs::is_directory(folder));
  THtmlViewerFrame& frame = Frame();
  const int tabs = frame.TabCount();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  struct TCase {
    const char* What;
    std::function<void()> Spoil;
    std::string Told;
  };
  const TCase cases[] = {
      {"a file in the folder's place",
       [&] {
         fs::remove_all(folder);
         std::ofstream(folder) << "not a folder";
       },
       "A snippet folder has not been selected - please choose one."},
      {"a folder in the frameset's place",
       [&] {
         fs::remove_all(folder);
         fs::create_directories(fs::path(folder) / "snippets.htm");
       },
       "Unable to load snippets page \"corvallumen://snippets/snippets.htm\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Spoil();
    std::string told;
    ReadNextBox(told);
    ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
    ASSERT_TRUE(RunUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told, c.Told);
    EXPECT_EQ(frame.SnippetTab, nullptr);
    EXPECT_EQ(frame.TabCount(), tabs);
  }

  // The folder back, empty: the frameset is written again and shown.
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  EXPECT_TRUE(fs::is_regular_file(manager->FramesetFileName()));
  EXPECT_EQ(frame.TabCount(), tabs + 1);
}

TEST_F(SnippetTabLive, ACategoryLinkNoBoundCategoryNamesCannotBeOpened) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  // Without an open project the box is bound to no categories.
  ASSERT_TRUE(CloseProject());
  THtmlViewerFrame& frame = Frame();
  std::string text;
  ReadNextBox(text);
  const int tabs = frame.TabCount();
  EXPECT_EQ(frame.GoUrl("Optics [5]", kGoNewTab, kSiteSnippetCategory), frame.SnippetTab);
  EXPECT_EQ(text, "Unable to open snippet category");
  EXPECT_EQ(frame.TabCount(), tabs) << "no tab is made for the link";
}

// Another user's snippets in the open project: the window's snippet pages
// show their category, and the pictures there carry out their commands.
TEST_F(SnippetTabLive, ACategoryShownInTheTabTakesItsPictureCommands) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  Other.Api.User.Id = Other.UserId;
  Other.Api.OpenProject(Project, 0x02);
  ASSERT_TRUE(Other.Sync());
  TEnumSnippets2 theirs(Other.Api.ReplicaContext());
  theirs.Flags = kSnippetsDeleted;
  theirs.SetProject(Project, {});
  ASSERT_TRUE(RunUntil([&] { return theirs.IsComplete(); }));
  {
    TSnippetManager adder(testsupport::NewTempFolder("other-snippets"), &Other.Api, {});
    for (const char* title : {"Lens", "Prism"})
      adder.AddSnippet(Project, -1, "Optics", title, "http://127.0.0.1/optics", std::string("<P>") + title + "</P>",
                       "", kSnippetWhite, 10);
    ASSERT_TRUE(Other.Sync());
  }
  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  ASSERT_TRUE(RunUntil([&] { return lists.Snippets && lists.Snippets->Count() == 2 && theirs.Count() == 2; }));
  const int32_t lens = theirs.GetItem(0)->Caption == "Lens" ? theirs.GetItem(0)->Id : theirs.GetItem(1)->Id;
  const int32_t optics = theirs.FindById(lens)->CategoryId;
  ASSERT_TRUE(RunUntil([&] { return lists.Categories && lists.Categories->ItemById(optics); }));
  // The snippet box has bound its manager to the open project.
  TSnippetManager* manager = Window->SnippetManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(RunUntil([&] { return manager->Project() != nullptr; }));

  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return Frame().SnippetTab && SnippetFrame("contents").Complete; }));
  // A category link ends on the snippet tab, its page in the contents frame.
  EXPECT_EQ(Frame().GoUrl("Optics [" + std::to_string(optics) + "]", kGoNewTab, kSiteSnippetCategory),
            Frame().SnippetTab);
  const std::string page =
      snippet_names::FileUrl(snippet_names::CategoryPageFile("Optics", optics));
  ASSERT_TRUE(RunUntil([&] {
    return SnippetFrame("contents").URL == page && Window->SnippetPages().ActiveCategory() == optics;
  })) << SnippetFrame("contents").URL;
  EXPECT_EQ(Window->SnippetPages().SnippetUrl(), "snippet://" + std::to_string(optics));

  // The mail picture: the category page goes to the e-mail composer.
  MailThroughOwnComposer(*Window);
  SnippetHost().SimulateClick(SnippetFrame("contents").Id, "snippet:email?" + std::to_string(optics));
  EXPECT_TRUE(RunUntil([&] { return OpenComposers(*Window).size() == 1; }));
  if (!OpenComposers(*Window).empty()) EXPECT_EQ(ComposerAttachments(*OpenComposers(*Window)[0]).size(), 1u);
  FreeComposers(*Window);

  // The list page is put in place a moment after it was written, and the
  // list frame shows it then; its edit picture: the project's categories.
  ASSERT_TRUE(RunUntil([&] { return !manager->Swapping(); }));
  ASSERT_TRUE(RunUntil([&] { return FrameBody("list").find("snippet:edit") != std::string::npos; }));
  bool categories = false;
  AnswerNextModal([&](QDialog& dialog) {
    categories = qobject_cast<TProjectCategoriesForm*>(&dialog) != nullptr;
    return static_cast<int>(QDialog::Rejected);
  });
  SnippetHost().SimulateClick(SnippetFrame("list").Id, "snippet:edit");
  EXPECT_TRUE(RunUntil([&] { return categories; }));

  // The move picture, "Copy" to another project and a new category there:
  // the copy reaches that project.
  const int32_t archive = Other.NewProject("Snippet archive");
  ASSERT_GT(archive, 0);
  TEnumSnippets2 archived(Other.Api.ReplicaContext());
  archived.SetProject(archive, {});
  ASSERT_TRUE(RunUntil([&] { return archived.IsComplete() && Window->Client()->Folders.FindById(archive); }));
  const auto copied = AnswerTransferDialog(archive, "Boxes", true);
  SnippetHost().SimulateClick(SnippetFrame("contents").Id,
                              "snippet:move?" + std::to_string(optics) + "," + std::to_string(lens));
  EXPECT_TRUE(copied->Shown);
  ASSERT_TRUE(RunUntil([&] { return archived.Count() == 1; }));
  EXPECT_EQ(archived.GetItem(0)->Caption, "Lens");
  EXPECT_NE(theirs.FindById(lens), nullptr) << "a copy leaves the snippet where it was";
  archived.SetProject(0, {});
  EXPECT_EQ(Window->SnippetBox()->Capture()->LastCategory, -1) << "a new category is not offered first";

  // A move into an existing category of the project: the box offers that
  // category first when the next snippet is saved.
  {
    TSnippetManager adder(testsupport::NewTempFolder("other-claims"), &Other.Api, {});
    adder.AddSnippet(Project, -1, "Claims", "Patent", "http://127.0.0.1/claims", "<P>Patent</P>", "", kSnippetWhite,
                     10);
    ASSERT_TRUE(Other.Sync());
  }
  ASSERT_TRUE(RunUntil([&] { return theirs.Count() == 3 && lists.Snippets->Count() == 3; }));
  int32_t prism = -1, claims = -1;
  for (int i = 0; i < theirs.Count(); ++i) {
    if (theirs.GetItem(i)->Caption == "Prism") prism = theirs.GetItem(i)->Id;
    if (theirs.GetItem(i)->Caption == "Patent") claims = theirs.GetItem(i)->CategoryId;
  }
  ASSERT_GT(prism, 0);
  ASSERT_GT(claims, 0);
  ASSERT_TRUE(RunUntil([&] { return lists.Categories->ItemById(claims) != nullptr; }));
  bool moved = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TMoveSnippetForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    const int row = form->cboFolder->findText("Claims");
    if (row < 0) return static_cast<int>(QDialog::Rejected);
    form->cboFolder->setCurrentIndex(row);
    QTest::mouseClick(form->rdoMove, Qt::LeftButton);
    moved = !form->IsCopy();
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return dialog.result();
  });
  SnippetHost().SimulateClick(SnippetFrame("contents").Id,
                              "snippet:move?" + std::to_string(optics) + "," + std::to_string(prism));
  EXPECT_TRUE(moved);
  EXPECT_TRUE(RunUntil([&] { return theirs.FindById(prism) && theirs.FindById(prism)->CategoryId == claims; }));
  EXPECT_EQ(Window->SnippetBox()->Capture()->LastCategory, claims);

  // The delete picture: the administrator deletes for good; the other
  // client's copy loses the snippet.
  std::string question;
  AnswerNextModal([&](QDialog& box) {
    question = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Yes);
  });
  SnippetHost().SimulateClick(SnippetFrame("contents").Id,
                              "snippet:delete?" + std::to_string(optics) + "," + std::to_string(lens));
  ASSERT_TRUE(RunUntil([&] { return !question.empty(); }));
  EXPECT_EQ(question, "Permanently delete snippet ?");
  EXPECT_TRUE(RunUntil([&] { return theirs.FindById(lens) == nullptr; }));
  theirs.SetProject(0, {});
}

// The snippet tab opened right after a project opened, while the project's
// list page still waits to be put in place: the list frame shows the
// engine's error page until then, and the list once it is there; the shown
// category stays.
TEST_F(SnippetTabLive, ATabOpenedBeforeTheListPageIsInPlaceShowsTheListOnceItIs) {
  OpenLoggedOnWindow();
  TSnippetManager* manager = Window->SnippetManager();
  ASSERT_NE(manager, nullptr);
  manager->SetSwapInterval(24 * 3600 * 1000);  // the swap waits for the test
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  {
    TSnippetManager adder(testsupport::NewTempFolder("other-optics"), &Other.Api, {});
    adder.AddSnippet(Project, -1, "Optics", "Lens", "http://127.0.0.1/optics", "<P>Lens</P>", "", kSnippetWhite, 10);
    ASSERT_TRUE(Other.Sync());
  }
  const TProjectLists& lists = Session().Projects()->Switch.Lists();
  ASSERT_TRUE(RunUntil([&] { return lists.Snippets && lists.Snippets->Count() == 1; }));
  const int32_t optics = lists.Snippets->GetItem(0)->CategoryId;
  ASSERT_TRUE(RunUntil([&] { return lists.Categories && lists.Categories->ItemById(optics); }));
  ASSERT_TRUE(RunUntil([&] { return manager->Project() != nullptr && manager->CategoryName(optics) == "Optics"; }));
  ASSERT_TRUE(manager->Swapping());
  ASSERT_FALSE(std::filesystem::exists(manager->ListFileName()));

  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
  ASSERT_TRUE(RunUntil([&] { return Frame().SnippetTab && SnippetFrame("list").Complete; }));
  EXPECT_EQ(Frame().GoUrl("Optics [" + std::to_string(optics) + "]", kGoNewTab, kSiteSnippetCategory),
            Frame().SnippetTab);
  ASSERT_TRUE(RunUntil([&] { return Window->SnippetPages().ActiveCategory() == optics; }));
  EXPECT_EQ(FrameBody("list").find("Optics"), std::string::npos) << "no list yet";

  manager->SwapListPage();
  EXPECT_FALSE(manager->Swapping());
  ASSERT_TRUE(RunUntil([&] { return FrameBody("list").find("Optics") != std::string::npos; }));
  EXPECT_EQ(SnippetFrame("list").URL, snippet_names::FileUrl(snippet_names::kListFile));
  EXPECT_TRUE(RunUntil([&] { return Window->SnippetPages().ActiveCategory() == optics; }));
}

// A second user, Bob, with his own client and snippet manager in the
// survey project, holding one snippet "Lens" in the category "Optics",
// which the window's snippet tab shows.
struct TBobsSnippets {
  testsupport::TLiveClient Client;
  std::unique_ptr<TEnumSnippets2> Snippets;
  TEnumProject* Project = nullptr;
  std::unique_ptr<TSnippetManager> Manager;
  int32_t Lens = 0, Optics = 0;
  ~TBobsSnippets() {
    if (Snippets) Snippets->SetProject(0, {});
    if (Project) Client.Api.Projects.Release(Project);
  }
};

class SnippetTabWithBobLive : public SnippetTabLive {
 protected:
  void BobShowsALensInOptics(TBobsSnippets& bob) {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(OpenSurvey());
    ASSERT_TRUE(Other.NewAccount("bob", "bobpw"));
    ASSERT_TRUE(bob.Client.ConnectAndLogon(Address(), "bob", "bobpw"));
    bob.Client.Api.User.Id = bob.Client.UserId;
    for (uint8_t category : {uint8_t{pcProjectAccess}, uint8_t{pcSnippets}})
      ASSERT_TRUE(Other.Grant(bob.Client.UserId, Project, category, prAll));
    bob.Client.Api.OpenProject(Project, 0x02);
    ASSERT_TRUE(bob.Client.Sync());
    bob.Snippets = std::make_unique<TEnumSnippets2>(bob.Client.Api.ReplicaContext());
    TEnumSnippets2& bobs = *bob.Snippets;
    bobs.SetProject(Project, {});
    ASSERT_TRUE(RunUntil([&] { return bobs.IsComplete(); }));
    // Bob's manager works on the project's record of his client.
    bob.Client.Api.Projects.Acquire(Project, bob.Project);
    ASSERT_TRUE(RunUntil([&] { return bob.Project->Id == Project; }));
    bob.Manager = std::make_unique<TSnippetManager>(testsupport::NewTempFolder("bob-snippets"), &bob.Client.Api,
                                                    snippet_pages::TPageContext{});
    bob.Manager->SetData(&bobs, nullptr);
    ASSERT_NE(bob.Manager->Project(), nullptr);
    bob.Manager->AddSnippet(Project, -1, "Optics", "Lens", "http://127.0.0.1/optics", "<P>Lens</P>", "first note",
                            kSnippetWhite, 10);
    ASSERT_TRUE(bob.Client.Sync());
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    ASSERT_TRUE(RunUntil([&] { return lists.Snippets && lists.Snippets->Count() == 1 && bobs.Count() == 1; }));
    bob.Lens = bobs.GetItem(0)->Id;
    bob.Optics = bobs.GetItem(0)->CategoryId;
    ASSERT_TRUE(RunUntil([&] { return lists.Categories && lists.Categories->ItemById(bob.Optics); }));
    // The snippet box has bound its manager to the open project.
    TSnippetManager* manager = Window->SnippetManager();
    ASSERT_TRUE(RunUntil([&] { return manager->Project() != nullptr; }));

    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
    ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewSnippets"));
    ASSERT_TRUE(RunUntil([&] { return Frame().SnippetTab && SnippetFrame("contents").Complete; }));
    // The list page is put in place a moment after the last change: until
    // then the list frame holds the engine's error page, and the first list
    // page to arrive loads the whole frameset again (through the welcome
    // page). A user looks at a tab long after that.
    ASSERT_TRUE(RunUntil([&] {
      const TFrameSnapshot list = SnippetFrame("list");
      return list.URL == snippet_names::FileUrl(snippet_names::kListFile) && list.Complete &&
             SnippetFrame("contents").Complete;
    })) << SnippetFrame("list").URL;
    Window->SnippetPages().OpenCategory(bob.Optics);
    ASSERT_TRUE(RunUntil([&] { return Window->SnippetPages().ActiveCategory() == bob.Optics; }));
    ASSERT_NE(FrameBody("contents").find("first note"), std::string::npos);
  }
};

// Another user's changes of the shown category reach the snippet tab live:
// a changed note in place, a new snippet after the question.
TEST_F(SnippetTabWithBobLive, AnotherUsersSnippetChangesReachTheShownCategory) {
  TBobsSnippets bob;
  ASSERT_NO_FATAL_FAILURE(BobShowsALensInOptics(bob));

  // Bob changes the note: the shown page changes in place.
  const uint32_t serial = SnippetFrame("contents").DocumentSerial;
  bob.Manager->UpdateSnippetNote(bob.Lens, "Lens", "second note");
  ASSERT_TRUE(bob.Client.Sync());
  ASSERT_TRUE(RunUntil([&] { return FrameBody("contents").find("second note") != std::string::npos; }));
  EXPECT_EQ(SnippetFrame("contents").DocumentSerial, serial) << "not loaded again";

  // Bob adds one to the shown category: the question; Yes shows the page anew.
  std::string question;
  AnswerNextModal([&](QDialog& box) {
    question = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Yes);
  });
  bob.Manager->AddSnippet(Project, bob.Optics, "", "Prism", "", "<P>Prism</P>", "", kSnippetWhite, 10);
  ASSERT_TRUE(bob.Client.Sync());
  ASSERT_TRUE(RunUntil([&] { return !question.empty(); }));
  EXPECT_EQ(question, "Snippets have changed - refresh page?");
  EXPECT_TRUE(RunUntil([&] {
    return SnippetFrame("contents").DocumentSerial != serial && Window->SnippetPages().ActiveCategory() == bob.Optics;
  }));
}

// Bob deletes the shown category's last snippet: the page takes its
// section out in place, and the category's counter, now 0, puts the welcome
// page in place of the empty category. It stays there once the list page
// without the category has arrived too.
TEST_F(SnippetTabWithBobLive, TheShownCategorysLastSnippetDeletedByAnotherUserShowsTheWelcomePage) {
  TBobsSnippets bob;
  ASSERT_NO_FATAL_FAILURE(BobShowsALensInOptics(bob));
  const uint32_t listSerial = SnippetFrame("list").DocumentSerial;
  bob.Manager->DeleteSnippet(bob.Lens);
  ASSERT_TRUE(bob.Client.Sync());
  EXPECT_TRUE(RunUntil([&] {
    const TFrameSnapshot list = SnippetFrame("list"), contents = SnippetFrame("contents");
    return list.DocumentSerial != listSerial && list.Complete &&
           contents.URL == snippet_names::FileUrl(snippet_names::kInfoFile) && contents.Complete &&
           Window->SnippetPages().ActiveCategory() == -1;
  })) << SnippetFrame("contents").URL;
}

}  // namespace
