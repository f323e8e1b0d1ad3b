// The window's services as the window reaches them: the commands its own
// table leaves over, a drop message, hub 219 with the user as sender, the
// import wizard's folder and the application events bound at start-up.
#include <gtest/gtest.h>

#include <QComboBox>

#include <QAction>
#include <algorithm>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

#include "MailComposers.h"
#include "WindowTestSupport.h"
#include "analysis/FFind.h"
#include "browser/chrome/BannerArea.h"
#include "browser/chrome/MainMenu.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/ports/ResourceManagerPort.h"
#include "browser/services/ResourceServices.h"
#include "browser/services/ServiceSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/SendEmail.h"
#include "browser/window/ApplicationEvents.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowServices.h"
#include "collab/FToDoTask.h"
#include "collab/MapiSend.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/dragdrop/DropTarget.h"
#include "workspace/FImportProject.h"

// Drives the window's services in a started TTestBrowserWindow by the routes the program itself
// uses: command names, context-menu names, window messages and hooks fired on the form. Modal
// dialogs are answered by AnswerNextModal, which has to be queued before the call that opens the
// dialog, because the dialog runs inside that call; the callback notes what the dialog showed and
// rejects it. ClearModalAnswers then serves as the check that no answer is left waiting. TSeamLog
// collects the names of placeholders that were reached, so an empty log means real code did the
// work. The clipboard and qApp are shared by the whole process, so tests put back what they change
// there.
TEST(WindowServices, TheWindowForwardsCommandsDropsMailAndApplicationEvents) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  TWindowServices& services = form.Services();
  ASSERT_NE(form.Client(), nullptr);
  form.Client()->User.FullName = "Ann Smith";
  form.Client()->User.Email = "ann@127.0.0.1";
  TSeamLog seams;
  // The mail steps below depend on this choice: the hook opens a composer in the window until
  // ufBuiltInMailto is cleared from the user's flags.
  MailThroughOwnComposer(form);

  // The commands the services carry out, and one they do not. The mail
  // opens the composer with the user as sender.
  EXPECT_TRUE(services.OtherCommand("miSendEmailClick"));
  ASSERT_EQ(OpenComposers(form).size(), 1u);
  EXPECT_EQ(OpenComposers(form)[0]->findChild<QLineEdit*>("edtFrom")->text(), "Ann Smith <ann@127.0.0.1>");
  FreeComposers(form);
  std::string importShown;
  // The cast leaves importShown empty if some other dialog comes up, so the comparison with the
  // default folder fails instead of passing by accident. Rejecting closes the wizard without an
  // import.
  AnswerNextModal([&importShown](QDialog& dialog) {
    if (auto* wizard = qobject_cast<TImportProjectForm*>(&dialog)) importShown = wizard->ImportFile();
    return int(QDialog::Rejected);
  });
  EXPECT_TRUE(services.Command("miProjectImportClick"));
  EXPECT_EQ(importShown, DefaultImportFolder()) << "the wizard at the default folder";
  EXPECT_EQ(services.ImportFolder(), DefaultImportFolder());
  // The result tells the caller whether the name was recognised, so an unknown one must give false
  // and not be swallowed.
  EXPECT_FALSE(services.Command("miNoSuchThingClick"));

  // A file dropped on the resources pane goes to the upload, through its
  // properties dialog; the window frees the record.
  seams.Names.clear();
  std::string uploadShown;
  AnswerNextModal([&uploadShown](QDialog& dialog) {
    uploadShown = dialog.metaObject()->className();
    return int(QDialog::Rejected);
  });
  // The record has to come from new, as its address travels through the message as a plain integer
  // and the receiver deletes it. After HandleMessage the pointer must be neither used nor deleted
  // here.
  auto* drop = new TDropTargetData;
  drop->Files = {"/tmp/a.pdf"};
  drop->TargetKind = kDropOnResources;
  form.HandleMessage(TBrowserForm::WM_DROP_DELIVERED, reinterpret_cast<uintptr_t>(drop), 0);
  EXPECT_EQ(uploadShown, "TResourcePropertiesForm");
  EXPECT_TRUE(seams.Names.empty());

  // A mail from anywhere reaches the composer only for sub-code 0; the
  // composer takes the job and its temporary attachment with it.
  TSendFileParams job;
  ASSERT_TRUE(job.AddTextAttachment("note.txt", "words"));
  // The path is copied now because the composer empties the job's list when it takes over; front()
  // on the emptied list would be undefined.
  const std::string temporary = job.Attachments().front().Path;
  // Setting bit 0x100 leaves the hook number in the low byte as it is and makes the sub-code
  // non-zero, so the same job must be ignored and stay complete for the next call.
  form.Hooks().Fire(hkSendEmail | 0x100, reinterpret_cast<intptr_t>(&job), "documentlink");
  EXPECT_TRUE(OpenComposers(form).empty());
  form.Hooks().Fire(hkSendEmail, reinterpret_cast<intptr_t>(&job), "documentlink");
  ASSERT_EQ(OpenComposers(form).size(), 1u);
  EXPECT_EQ(ComposerAttachments(*OpenComposers(form)[0]).size(), 1u);
  // Ownership has moved: the job lists nothing, yet the file stays on disk for as long as the
  // composer lives.
  EXPECT_TRUE(job.Attachments().empty());
  EXPECT_TRUE(FileExists(temporary));
  FreeComposers(form);
  EXPECT_FALSE(FileExists(temporary)) << "freed with the composer";
  // Without the user's choice of the own composer the mail program gets it.
  form.Client()->User.Flags &= ~ufBuiltInMailto;
  TSendFileParams handedOver;
  handedOver.AddTo("", "bob@127.0.0.1");
  form.Hooks().Fire(hkSendEmail, reinterpret_cast<intptr_t>(&handedOver), "email");
  EXPECT_TRUE(OpenComposers(form).empty());
  // The hand-over object is a child of the application, not of the form, so it is looked up by
  // type under qApp. It finishes some time after the hook returns, hence the wait of up to 30
  // seconds before its failure text is read.
  const auto handOvers = qApp->findChildren<TMailHandOver*>();
  ASSERT_FALSE(handOvers.empty());
  EXPECT_TRUE(ProcessMessagesUntil([&] { return handOvers.back()->Finished(); }, 30000));
  EXPECT_EQ(handOvers.back()->Failure(), "");
  // Left alone it would stay under qApp after this test and turn up in later lookups.
  delete handOvers.back();

  // The application events were bound at start-up: activation goes to the
  // session's activity and out on hub 204.
  ASSERT_NE(services.ApplicationEvents(), nullptr);
  std::vector<intptr_t> activations;
  static const char kTag = 0;
  const THookEvent handler = MakeHookFn(&activations, &kTag, [&](int32_t, intptr_t data, const std::string&) {
    activations.push_back(data);
  });
  form.Hooks().AddHook(hkAppActivate, handler);
  // Start-up may have recorded calls of its own; clearing them makes the exact comparison below
  // count just this activation.
  window.Calls.clear();
  services.ApplicationEvents()->Activated(true);
  EXPECT_EQ(activations, std::vector<intptr_t>{1});
  EXPECT_EQ(window.Calls, std::vector<std::string>{"UpdateActivity"});
  // The handler writes to activations, which is destroyed before window because it is declared
  // later. Removing the hook by its key keeps an event during the window's shutdown from reaching
  // a dead vector.
  form.Hooks().RemoveHook(handler.Key);
}

TEST(WindowServices, TheSecondGoMenuOffersTheClipboardOnlyForAUrl) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  // The menu bar's own items.
  QAction* urlItem = form.MainMenu().Item("miGo2URL");
  QAction* clipboardItem = form.MainMenu().Item("miGo2ClipboardURL");
  ASSERT_NE(urlItem, nullptr);
  ASSERT_NE(clipboardItem, nullptr);
  // This changes the text of the address box without loading a page, and the "URL:" caption is
  // built from that text.
  form.Viewer()->UrlBox().setEditText("http://127.0.0.1/current");

  const struct {
    const char* Clipboard;
    bool Visible;
    const char* Caption;
  } cases[] = {
      {"  HTTP://127.0.0.1/from/clipboard  ", true, "Clipboard URL: 127.0.0.1/from/clipboard"},
      {"file:///home/ann/a.html", true, "Clipboard URL: /home/ann/a.html"},
      {"javascript:alert(1)", false, nullptr},
      {"just words", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Clipboard);
    QGuiApplication::clipboard()->setText(c.Clipboard);
    EXPECT_TRUE(form.Services().Command("menuGo2Popup"));
    EXPECT_EQ(clipboardItem->isVisible(), c.Visible);
    // A hidden item's text is not checked, and the null caption of those rows must not reach the
    // string comparison.
    if (c.Caption) EXPECT_EQ(clipboardItem->text().toStdString(), c.Caption);
    EXPECT_EQ(urlItem->text().toStdString(), "URL: 127.0.0.1/current");
  }
  // The clipboard belongs to the application, so its text would otherwise carry over into whatever
  // runs next.
  QGuiApplication::clipboard()->clear();

  // The address box's go-button menu has the same two items.
  QAction* urlGoItem = form.MainMenu().Item("miUrlGoURL");
  QAction* urlGoClipboard = form.MainMenu().Item("miUrlGoClipboardURL");
  ASSERT_NE(urlGoItem, nullptr);
  ASSERT_NE(urlGoClipboard, nullptr);
  QGuiApplication::clipboard()->setText("https://127.0.0.1/other");
  EXPECT_TRUE(form.Services().Command("menuUrlGoPopup"));
  EXPECT_TRUE(urlGoClipboard->isVisible());
  EXPECT_EQ(urlGoClipboard->text().toStdString(), "Clipboard URL: 127.0.0.1/other");
  EXPECT_EQ(urlGoItem->text().toStdString(), "URL: 127.0.0.1/current");
  QGuiApplication::clipboard()->clear();
}

TEST(WindowServices, AWebSearchClosesTheSearchBarAndTellsTheKeywordFinder) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  // Without a find window the text goes nowhere; once it exists, its
  // combo shows the text and its next find uses it.
  form.Services().WebSearchRequested("first", "http://127.0.0.1:9/search", false, "");
  // The request must not create the find window by itself; that is left to Show.
  ASSERT_EQ(form.KeywordWindow().Form(), nullptr);
  form.KeywordWindow().Show();
  ASSERT_NE(form.KeywordWindow().Form(), nullptr);
  form.Chrome()->Banner().SetSearchBarShown(true);
  // Makes sure the bar really is open, so that finding it closed afterwards can be put down to the
  // search request.
  ASSERT_TRUE(form.Chrome()->Banner().Flags().SearchBarShown);
  form.Services().WebSearchRequested("laser optics", "http://127.0.0.1:9/search", true, "q=laser+optics");
  EXPECT_FALSE(form.Chrome()->Banner().Flags().SearchBarShown);
  EXPECT_EQ(form.KeywordWindow().Form()->cbFindText->currentText().toStdString(), "laser optics");
  EXPECT_TRUE(form.KeywordWindow().Form()->FindDirty());
}

namespace {

// The resource manager's handler table as the window fills it.
struct THandlerTable : TResourceManagerPort {
  // Holds the extensions in the order they were registered, so one comparison checks content,
  // order and duplicates.
  std::vector<std::string> Entries;
  void ClearExtHandlers() override { Entries.clear(); }
  void RegisterExtHandler(const TExtHandlerRec& handler) override { Entries.push_back(handler.Extension); }
};

}  // namespace

TEST(WindowServices, ChangedFeaturesRegisterTheOwnHandlersAgain) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  THandlerTable table;
  // A stale entry that survives shows that the table was not cleared before the handlers were
  // registered again.
  table.Entries = {"left over"};
  window.Form->Services().SetResourcePorts(nullptr, &table);
  window.Form->Hooks().Fire(hkFeaturesChanged);
  EXPECT_EQ(table.Entries,
            (std::vector<std::string>{"txw", "htm", "html", "mht", "asp", "gif", "jpg", "jpeg", "png"}));
  // The table is destroyed before the window, so the services must let go of its address first.
  window.Form->Services().SetResourcePorts(nullptr, nullptr);
}

TEST(WindowServices, TheContextMenusProjectBookmarkItemOpensTheDialogForTheLink) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  TWindowServices& services = form.Services();
  // No project open: the item is taken but nothing opens.
  EXPECT_TRUE(services.ContextCommand("miAddBookmark", "http://127.0.0.1/link", "Link"));
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_TRUE(services.ContextCommand("miBlockUrl", "http://127.0.0.1/link", "Link"));
  EXPECT_EQ(ClearModalAnswers(), 0u);
  // Setting the id is enough for the services to treat a project as open; no project is loaded.
  form.Client()->CurrentProjectId = 7;
  std::string caption;
  AnswerNextModal([&caption](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    return int(QDialog::Rejected);
  });
  EXPECT_TRUE(services.ContextCommand("miAddBookmark", "http://127.0.0.1/link", "Link"));
  EXPECT_EQ(caption, "Add bookmark to Current Project");
  // Blocking the link offers the blocked-URL dialog filled with it.
  std::string blocked;
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    // The field is found by its object name, so renaming edtUrl in the dialog breaks this lookup.
    blocked = dialog.findChild<QLineEdit*>("edtUrl")->text().toStdString();
    return int(QDialog::Rejected);
  });
  EXPECT_TRUE(services.ContextCommand("miBlockUrl", "http://127.0.0.1/link", "Link"));
  EXPECT_EQ(caption, "Block URL or Content");
  EXPECT_EQ(blocked, "http://127.0.0.1/link");
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST(WindowServices, TheContextMenusTaskItemsOpenTheTaskEditorForTheLink) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TBrowserForm& form = *window.Form;
  TBrowserClient& client = *form.Client();
  // No project open and no community project: the items are taken but nothing opens.
  EXPECT_TRUE(form.Services().ContextCommand("miContextTaskCurrentProject", "http://127.0.0.1/link", "Link"));
  EXPECT_TRUE(form.Services().ContextCommand("miContextTaskAnyUserWorkgrp", "http://127.0.0.1/link", "Link"));
  auto community = std::make_unique<TEnumFolder>();
  community->Id = 7;
  community->Kind = fkCommunity;
  community->Name = "Community";
  // Merge takes ownership and community is empty afterwards, so the folder's fields have to be
  // filled in before this.
  client.Folders.Merge(std::move(community));
  // This id has to match the folder's Id, 7, as it is how the community project is found; the
  // folder's Name then ends the dialog's caption.
  client.ServerConfig.CommunityFolderId = 7;
  std::string caption, link;
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    link = static_cast<TToDoTaskForm&>(dialog).editLinkedTo->text().toStdString();
    return int(QDialog::Rejected);
  });
  EXPECT_TRUE(form.Services().ContextCommand("miContextTaskAnyUserWorkgrp", "http://127.0.0.1/link", "Link"));
  EXPECT_EQ(caption, "Add To-Do Task - Community");
  EXPECT_EQ(link, "http://127.0.0.1/link");
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST(WindowServices, TheFramesContextItemsTheServicesLeaveReachTheWindowsHandlers) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  THtmlViewerFrame* frame = window.Form->Viewer();
  ASSERT_NE(frame, nullptr);
  // An unbound callback would throw or crash when called, so the test stops here if the window has
  // not connected it.
  ASSERT_TRUE(frame->OnContextCommand);
  TSeamLog seams;
  // A known text beforehand proves that the link found later was put there by the command.
  QGuiApplication::clipboard()->setText("before");
  // Calling the frame's own callback covers the whole route: the services decline the name and the
  // window's handlers then pick it up.
  frame->OnContextCommand("miBrowserCopyLinkClick", "http://127.0.0.1/linked", "Linked");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "http://127.0.0.1/linked");
  EXPECT_FALSE(seams.Has("ContextCommand miBrowserCopyLinkClick")) << "no placeholder once the handlers exist";
}
