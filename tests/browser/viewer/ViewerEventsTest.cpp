// The view frame's handling of its tabs' browser events, its commands and
// masks, zoom and encoding, the page context menu and document tabs, over
// the scripted fake engine.
#include <gtest/gtest.h>

#include <map>

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include "ViewerFrameSupport.h"
#include "browser/viewer/FFavoriteName.h"
#include "browser/viewer/PageContextMenu.h"
#include "browser/viewer/ViewerCommands.h"
#include "core/FileUtils.h"
#include "core/SendFileParams.h"

namespace {

// Gives an empty string when the dialog is not a message box, so a test's text comparison fails
// instead of a null box being read.
std::string EventBoxText(QDialog& form) {
  auto* box = qobject_cast<QMessageBox*>(&form);
  return box ? box->text().toStdString() : std::string();
}

// A document tab without an editor: it says what it was asked.
struct TRecordingDocTab : TDocTabSheet {
  // Borrowed from the test: the overrides append to it, so the vector has to be alive whenever the
  // frame calls into the tab.
  std::vector<std::string>* Calls;
  // The answer QueryClose gives; a test sets it to false to play a document that refuses to close.
  bool AllowClose = true;
  bool Selection = false;
  explicit TRecordingDocTab(QWidget* parent, std::vector<std::string>* calls) : TDocTabSheet(parent), Calls(calls) {}
  std::string Caption() const override { return "Document"; }
  bool LoadFile(const std::string& name) override {
    Calls->push_back("load " + name);
    return true;
  }
  // Writes the flags into the recorded text, so a test can tell how it was asked: force and
  // allowCancel together give "query force cancel", allowCancel alone gives "query cancel".
  bool QueryClose(bool force, bool allowCancel) override {
    Calls->push_back(std::string("query ") + (force ? "force " : "") + (allowCancel ? "cancel" : ""));
    return AllowClose;
  }
  bool HasSelection() const override { return Selection; }
  void ExecuteCommand(int command) override { Calls->push_back("command " + std::to_string(command)); }
};

// Opens one page with three hub numbers recorded, then reads the events as tuples of number,
// sender, data and text. The checks before the wait cover what has already happened when Open
// returns; those after it depend on the deferred document step.
TEST(ViewerEvents, DownloadsReachTheHubAndTheDocumentStepIsDeferred) {
  TViewerWorld world({hkDownloadBegin, hkTabCaption, hkViewerRefresh});
  TBrowserTabSheet* tab = world.Open(world.Page("http://fake.test/a", "A"));
  ASSERT_NE(tab, nullptr);
  const auto& events = world.HubEvents;
  auto begin = std::find_if(events.begin(), events.end(), [](const auto& e) { return std::get<0>(e) == hkDownloadBegin; });
  ASSERT_NE(begin, events.end());
  EXPECT_EQ(std::get<1>(*begin), static_cast<void*>(tab)) << "the tab is the sender";
  EXPECT_EQ(std::get<3>(*begin), "DownloadBegin");
  std::vector<std::string> refreshes;
  // Only events whose text is "refresh" count. They are kept in order of arrival, so the
  // comparison with 199 and then 222 fails on a missing, doubled or swapped event.
  for (const auto& [number, sender, data, text] : events)
    if ((number == hkTabCaption || number == hkViewerRefresh) && text == "refresh") {
      EXPECT_EQ(data, reinterpret_cast<intptr_t>(tab));
      refreshes.push_back(std::to_string(number));
    }
  EXPECT_EQ(refreshes, (std::vector<std::string>{"199", "222"}));
  EXPECT_EQ(world.Frame->DownloadCount(tab), 0);
  // The completion count rises only once the event loop has run the deferred message, so the tab's
  // completed state and the two notes are checked after this wait.
  EXPECT_TRUE(ViewerWaitUntil([&] { return world.Frame->DocumentsCompleted() > 0; })) << "message 0x0812 ran later";
  EXPECT_TRUE(tab->Completed());
  EXPECT_FALSE(world.NotesOf(kNotifyLoaded).empty());
  EXPECT_FALSE(world.NotesOf(kNotifyActivated).empty());
}

// Covers both ways a navigation is stopped: the frame's OnBeforeNavigate callback clearing its
// allow flag, and the built-in mail option taking over a mailto address.
TEST(ViewerEvents, BeforeNavigateRefusesAndSendsMailtoToTheComposer) {
  TViewerWorld world({hkSendEmail});
  THtmlViewerFrame& frame = *world.Frame;
  TFakeFrame page;
  page.Title = "Links";
  page.LinkHref = "http://fake.test/blocked";
  page.LinkText = "blocked";
  world.Engine.AddPage("http://fake.test/links", page);
  TBrowserTabSheet* tab = world.Open("http://fake.test/links");
  ASSERT_NE(tab, nullptr);
  std::vector<std::string> asked;
  // Set after the page has opened, so the page's own load is not in the asked list and the clicked
  // link is its single entry. The callback refuses by writing 0 to allow; leaving it alone lets
  // the navigation go on.
  frame.OnBeforeNavigate = [&](TBrowserTabSheet* on, const std::string& url, uint8_t& allow) {
    EXPECT_EQ(on, tab);
    asked.push_back(url);
    if (url == "http://fake.test/blocked") allow = 0;
  };
  auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
  host.SimulateLinkClick(host.Frames()[0].Id);
  QApplication::processEvents();
  EXPECT_EQ(asked, (std::vector<std::string>{"http://fake.test/blocked"}));
  EXPECT_EQ(tab->URL(), "http://fake.test/links");

  // With the built-in mail option, a mailto link is cancelled and composed.
  frame.BuiltInMailto = [] { return true; };
  // Called directly rather than through a click, so the return value can be checked: false cancels
  // the navigation. The hub records only hkSendEmail here, so one event in the list means one mail
  // was passed on.
  EXPECT_FALSE(frame.BeforeNavigate(host, "mailto:ann@example.invalid", true));
  ASSERT_EQ(world.HubEvents.size(), 1u);
  EXPECT_EQ(std::get<3>(world.HubEvents[0]), "ShowEmailDialog");
  frame.BuiltInMailto = [] { return false; };
  EXPECT_TRUE(frame.BeforeNavigate(host, "mailto:ann@example.invalid", true));
}

// A mailto link clicked with the built-in mail option on: the page stays, and
// either the composer gets the mail or, when the link's escapes cannot be
// decoded, a box says so (the click must never just do nothing). A stray
// "%" in a link Qt can read is repaired into "%25" on the way in.
TEST(ViewerEvents, AClickedMailtoLinkComposesOrSaysWhyNot) {
  struct TCase {
    const char* Link;
    const char* Subject;  // null: no mail, an error box
  };
  // In "50%off" the "%" is not followed by two hex digits, so it is repaired to "50%25off" and
  // decodes back to "50%off". The last two links have a space in the host, which keeps them from
  // that repair, and their bad escapes, "%of" and a cut-off "%2", reach the decoder.
  const TCase cases[] = {
      {"mailto:ann@example.invalid?subject=Lenses%20and%20prisms", "Lenses and prisms"},
      {"mailto:ann@example.invalid?subject=50%off", "50%off"},
      {"mailto://ann@example invalid/?subject=50%off", nullptr},
      {"mailto://ann@example invalid/?body=ends%2", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Link);
    std::vector<std::string> subjects;  // outlives the hub that fills it
    TViewerWorld world;
    world.Frame->BuiltInMailto = [] { return true; };
    // The hook's data argument carries a pointer to the mail's parameters. The subject is copied
    // during the call, so the test does not rely on how long those parameters live.
    world.Hub.AddHook2(hkSendEmail, MakeHookFn2(&subjects, nullptr, [&](void*, int32_t, intptr_t data, const std::string&) {
                         subjects.push_back(reinterpret_cast<const TSendFileParams*>(data)->Subject);
                       }));
    TFakeFrame page;
    page.Title = "Contact";
    page.LinkHref = c.Link;
    world.Engine.AddPage("http://fake.test/contact", page);
    TBrowserTabSheet* tab = world.Open("http://fake.test/contact");
    ASSERT_NE(tab, nullptr);
    std::string shown;
    bool boxed = false;
    // Armed before the click in every case, even where no box is expected: an answer left unused
    // is then the proof that no box came up.
    AnswerNextModal([&](QDialog& form) {
      boxed = true;
      shown = EventBoxText(form);
      return int(QMessageBox::Ok);
    });
    auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
    host.SimulateLinkClick(host.Frames()[0].Id);
    if (c.Subject) {
      // The mail is fired within the click; a box would be posted by then.
      QApplication::processEvents();
      EXPECT_EQ(subjects, (std::vector<std::string>{c.Subject}));
      // One answer still waiting means no dialog took it; a box would have left 0. The call also
      // clears it, so it cannot answer a dialog of the next case.
      EXPECT_EQ(ClearModalAnswers(), 1u) << "no box for a link that reads";
    } else {
      ASSERT_TRUE(ViewerWaitUntil([&] { return boxed; })) << "the user is told";
      EXPECT_NE(shown.find("could not be read"), std::string::npos) << shown;
      // The box has to quote the address, so the user can see which link failed.
      EXPECT_NE(shown.find("ann@example invalid"), std::string::npos) << shown;
      EXPECT_TRUE(subjects.empty());
    }
    EXPECT_EQ(tab->URL(), "http://fake.test/contact") << "the page stays";
  }
}

// The page's confirm dialog is answered by closing the very tab that asked. The test then checks
// that the tab is gone and that the modal state sent to the hub returns to where it began.
TEST(ViewerEvents, APageDialogRunsModalAndEndsWhenItsTabCloses) {
  TViewerWorld world({hkModalState});
  TFakeFrame page;
  page.Title = "Asks";
  page.HasDialog = true;
  page.Dialog = TScriptDialogKind::Confirm;
  page.DialogText = "Sure?";
  world.Engine.AddPage("http://fake.test/asks", page);
  // A second page stays open, so the frame still has a page tab after the asking one is closed.
  world.Open(world.Page("http://fake.test/keep", "Keep"));
  std::string shown;
  // The answer function holds this by reference and GoUrl's return value fills it. It is null
  // until then, so the dialog must run from the later wait and not inside GoUrl.
  TBrowserTabSheet* asking = nullptr;
  AnswerNextModal([&](QDialog& form) {
    shown = EventBoxText(form);
    // The tab goes while its page's dialog shows: the dialog ends.
    world.Frame->CloseWindow2(asking, true);
    return int(QMessageBox::Ok);
  });
  asking = world.Frame->GoUrl("http://fake.test/asks", kGoNewTab);
  ASSERT_TRUE(ViewerWaitUntil([&] { return world.Frame->IndexOfTab(asking) < 0; }));
  EXPECT_EQ(shown, "Sure?");
  int balance = 0;
  // The data of each hkModalState event is a step up or down: one dialog adds 1 and then -1,
  // giving 0, while a missing end would leave 1.
  for (const auto& event : world.HubEvents) balance += int(std::get<2>(event));
  EXPECT_EQ(balance, 0) << "every +1 of the busy bracket has its -1";
}

// The frame reports its commands as 16-bit masks in which a command's number is its bit position.
// A page tab and then a document tab are made current to show that the masks change with the kind
// of tab.
TEST(ViewerEvents, MasksFollowTheCurrentTabKind) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  std::vector<std::string> calls;
  TRecordingDocTab* made = nullptr;
  // Keeps the new tab in made as well as returning it, so the test can compare it with what
  // EditDocPage hands back and change its Selection later.
  frame.DocumentTabFactory = [&](QWidget* parent) { return made = new TRecordingDocTab(parent, &calls); };
  world.Open(world.Page("http://fake.test/a", "A"));
  const uint16_t enabled = frame.GetEnabledCommands();
  // Comparing with the whole mask demands both bits 10 and 11; a plain truth test would pass with
  // either one.
  EXPECT_EQ(enabled & 0x0C00, 0x0C00);
  EXPECT_TRUE(enabled & (1u << fcSelectAll));
  EXPECT_TRUE(frame.GetSupportedCommands() & (1u << fcViewSource));
  EXPECT_FALSE(frame.GetSupportedCommands() & (1u << fcPaste)) << "paste is not asked for the masks";

  // No such file is needed, because the recording tab's LoadFile only notes the name and reports
  // success.
  TDocTabSheet* doc = frame.EditDocPage("/tmp/report.rtf", 1, false, nullptr, nullptr);
  ASSERT_EQ(doc, made);
  EXPECT_EQ(doc->objectName().toStdString(), "pnlDoc1");
  EXPECT_EQ(frame.CurrentKind(), TViewerKind::Document);
  EXPECT_EQ(frame.GetEnabledCommands(), kDocumentEnabledMask);
  EXPECT_EQ(frame.GetSupportedCommands(), kDocumentSupportedMask);
  made->Selection = true;
  // A selection in the document adds bit 1, value 2, to the fixed document mask.
  EXPECT_EQ(frame.GetEnabledCommands(), kDocumentEnabledMask | 2);
  frame.ExecuteCommand(nullptr, fcFind, false);
  frame.ExecuteCommand(nullptr, fcCut, false);  // a document does not cut
  // Two commands were sent but one arrived. The entry "command 14" is fcFind; fcCut was dropped by
  // the frame before it reached the tab.
  EXPECT_EQ(calls, (std::vector<std::string>{"load /tmp/report.rtf", "command 14"}));
}

// First without a document factory, where asking for a new document shows a box and yields null,
// then with two documents, one read-only and one that can refuse to close.
TEST(ViewerEvents, DocumentTabsCloseByTheirOwnQuestion) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  std::string told;
  // The answer must be armed before NewDocWindow, which shows its box modally and returns only
  // after the box has been answered.
  AnswerNextModal([&](QDialog& form) {
    told = EventBoxText(form);
    return int(QMessageBox::Ok);
  });
  EXPECT_EQ(frame.NewDocWindow(false), nullptr);
  EXPECT_EQ(told, "Document Editor is not properly installed");
  EXPECT_FALSE(frame.DocumentEditorAvailable());

  std::vector<std::string> calls;
  std::vector<TRecordingDocTab*> docs;
  frame.DocumentTabFactory = [&](QWidget* parent) {
    docs.push_back(new TRecordingDocTab(parent, &calls));
    return docs.back();
  };
  TDocTabSheet* readOnly = frame.EditDocPage("/tmp/a.rtf", 2, true, nullptr, nullptr);
  TDocTabSheet* edited = frame.EditDocPage("/tmp/b.rtf", 2, false, nullptr, nullptr);
  ASSERT_TRUE(readOnly && edited);
  EXPECT_EQ(frame.CurrentTab(), edited) << "mode 2 activates once loaded";
  // The factory appends in order of creation, so docs[1] is the editable tab and docs[0] the
  // read-only one.
  docs[1]->AllowClose = false;
  // Drops the two "load" entries, so the later comparison sees only the closing questions.
  calls.clear();
  frame.CloseWindow2(edited, false);
  // Index 0 is the tab the frame has from the start, 1 the read-only document and 2 this one, so
  // an unchanged index shows it is still open in its place.
  EXPECT_EQ(frame.IndexOfTab(edited), 2) << "it refused";
  // Starts as true so that the false checked below can only have come from CloseEditTabs, which
  // clears it when a tab refuses.
  bool closed = true;
  EXPECT_EQ(frame.CloseEditTabs(closed, true), 0);
  EXPECT_FALSE(closed);
  EXPECT_EQ(calls, (std::vector<std::string>{"query cancel", "query force cancel"})) << "read-only tabs are not asked";
  docs[1]->AllowClose = true;
  frame.CloseWindow2(edited, false);
  EXPECT_EQ(frame.CurrentTab(), readOnly);
  frame.CloseDocuments();
  // Closing the documents takes the read-only tab too and leaves only the frame's first tab.
  EXPECT_EQ(frame.TabCount(), 1);
}

TEST(ViewerEvents, InternetOptionsNeedNoTabAndOtherCommandsGoToTheBrowser) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  int shown = 0;
  frame.ShowSecuritySettings = [&] { ++shown; };
  frame.ExecuteCommand(nullptr, fcInternetOptions, false);
  EXPECT_EQ(shown, 1);
  TBrowserTabSheet* tab = world.Open(world.Page("http://fake.test/one", "One"));
  // kGoCurrent loads the second page into the tab already open, which is why the wait watches the
  // first tab's address. It also waits until the host is no longer busy, so the commands below do
  // not meet a running load.
  world.Open(world.Page("http://fake.test/two", "Two"), kGoCurrent);
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->URL() == "http://fake.test/two" && !tab->Browser()->Host().Busy(); }));
  // Back through the context menu's command id.
  frame.ActivateTab(frame.FirstPageTab());
  // The last argument decides what happens when the current tab has no browser: false drops the
  // command, true passes it to the browser tab used last.
  frame.ExecuteCommand(nullptr, fcCopy, false);  // no current browser: nothing
  frame.ExecuteCommand(nullptr, fcCopy, true);   // the last browser tab takes it
  EXPECT_EQ(HostCommandOfMenuCommand(kMenuBack), kMenuBack);
  EXPECT_EQ(HostCommandOfMenuCommand(kMenuCopy), fcCopy);
  // The mapping gives -1 for a menu item that has no host command of its own; kMenuBack maps to
  // itself and kMenuCopy to fcCopy.
  EXPECT_EQ(HostCommandOfMenuCommand(kMenuCopyBackground), -1);
}

TEST(ViewerEvents, ZoomReachesEveryTabAndNewOnes) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  TBrowserTabSheet* a = world.Open(world.Page("http://fake.test/a", "A"));
  // Set between the two openings, so tab a shows that open tabs are updated and tab b that a new
  // tab starts with the current size.
  frame.SetTextSize(4);
  TBrowserTabSheet* b = world.Open(world.Page("http://fake.test/b", "B"));
  EXPECT_EQ(dynamic_cast<TFakeHost&>(a->Browser()->Host()).ZoomLevel(), 4);
  EXPECT_EQ(dynamic_cast<TFakeHost&>(b->Browser()->Host()).ZoomLevel(), 4);
  frame.SetTextSize(0);
  EXPECT_EQ(dynamic_cast<TFakeHost&>(a->Browser()->Host()).ZoomLevel(), 0);
  // Sizes run from 0 to 4, so 9 is stored as 4.
  frame.SetTextSize(9);
  EXPECT_EQ(frame.TextSize(), 4) << "sizes above the largest are the largest";
}

TEST(ViewerEvents, EncodingMenuListsFamiliesAndReloadsInTheChosenSet) {
  TViewerWorld world;
  QMenu menu;
  world.Frame->BuildEncodingMenu(menu);
  const QList<QAction*> items = menu.actions();
  ASSERT_GE(items.size(), 5);
  EXPECT_EQ(items[0]->text(), "Auto Detect");
  EXPECT_EQ(items[1]->text(), "Right To Left");
  EXPECT_EQ(items[2]->text(), "Left to Right");
  EXPECT_TRUE(items[3]->isSeparator()) << "a separator before the first family";
  EXPECT_EQ(items[4]->data().toUInt(), kEncodingItemTag + 3609u);
  int separators = 0, position = 0;
  // Starts after the three fixed items. Separators are skipped without raising position, so the
  // item tags must run on without a gap: kEncodingItemTag + 3609 for the first encoding, + 3610
  // for the next, across family borders.
  for (int i = 3; i < items.size(); ++i) {
    if (items[i]->isSeparator()) {
      ++separators;
      continue;
    }
    EXPECT_EQ(items[i]->data().toUInt(), kEncodingItemTag + 3609u + uint32_t(position++));
    EXPECT_TRUE(items[i]->isCheckable());
  }
  EXPECT_GE(separators, 10);

  TBrowserTabSheet* tab = world.Open(world.Page("http://fake.test/a", "A"));
  auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
  QAction* shiftJis = nullptr;
  for (QAction* item : items)
    if (item->text().contains("Shift-JIS")) shiftJis = item;
  ASSERT_NE(shiftJis, nullptr);
  // The menu was built before the tab was opened, so the item has to find the current tab when it
  // is triggered and not when it is made.
  shiftJis->trigger();
  EXPECT_EQ(host.Encoding(), "Shift_JIS");
  items[0]->trigger();
  EXPECT_EQ(host.Encoding(), "") << "Auto Detect: the page's own";
}

// Right clicks through the frame's menu, answered by a test function.
struct MenuWorld : TViewerWorld {
  std::function<QAction*(QMenu&)> Choose;
  MenuWorld() {
    // Takes the place of the real popup, which would wait for a user. The returned action counts
    // as the chosen item and null as a dismissed menu. The function captures this, so a MenuWorld
    // must stay where it was built.
    Frame->PopupMenu = [this](QMenu& menu, const QPoint&) { return Choose ? Choose(menu) : nullptr; };
  }
  // Matches the whole text, including the "&" of a shortcut letter, and looks at one menu level
  // only; an item of a submenu needs a second call on that submenu. Gives null when nothing
  // matches.
  static QAction* Item(QMenu& menu, const QString& text) {
    for (QAction* item : menu.actions())
      if (item->text() == text) return item;
    return nullptr;
  }
};

TEST(ViewerEvents, RightClickOnALinkInAFrameOffersTheLinkItems) {
  MenuWorld world;
  TFakeFrame top;
  top.Title = "Frames";
  top.Frameset = true;
  TFakeFrame child;
  child.URL = world.Page("http://fake.test/child", "Child");
  child.LinkHref = "http://fake.test/target";
  child.LinkText = "The target";
  world.Engine.AddPage("http://fake.test/child", child);
  top.Children.push_back(child);
  world.Engine.AddPage("http://fake.test/frames", top);
  TBrowserTabSheet* tab = world.Open("http://fake.test/frames");
  // Frame 0 is the frameset and frame 1 its child. The child arrives on its own, so its index is
  // not valid until both are there.
  ASSERT_TRUE(ViewerWaitUntil([&] { return tab->Browser()->Host().Frames().size() == 2; }));
  std::vector<std::string> saved;
  world.Frame->OnSaveAsResource = [&](const std::string& url, const std::string& title) {
    saved = {url, title};
  };
  // Each flag starts as the opposite of what is expected, so the checks fail if the menu function
  // never ran.
  bool newWindowEnabled = false, targetVisible = false, pictureVisible = true;
  world.Choose = [&](QMenu& menu) {
    newWindowEnabled = MenuWorld::Item(menu, "Open in &New Window")->isEnabled();
    targetVisible = MenuWorld::Item(menu, "Save Target as Project &Resource...")->isVisible();
    pictureVisible = MenuWorld::Item(menu, "Show Picture")->isVisible();
    // The context tab is set only while the menu is up, so it has to be checked in here; after the
    // choice it is null again.
    EXPECT_EQ(world.Frame->ContextTab(), tab);
    return MenuWorld::Item(menu, "Save Target as Project &Resource...");
  };
  auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
  host.SimulateRightClick(host.Frames()[1].Id);
  ASSERT_TRUE(ViewerWaitUntil([&] { return !saved.empty(); }));
  EXPECT_TRUE(newWindowEnabled);
  EXPECT_TRUE(targetVisible);
  EXPECT_FALSE(pictureVisible);
  EXPECT_EQ(saved, (std::vector<std::string>{"http://fake.test/target", "The target"}));
  EXPECT_EQ(world.Frame->ContextTab(), nullptr) << "the context ends with the menu";

  // On plain text the link items go.
  world.Choose = [&](QMenu& menu) {
    newWindowEnabled = MenuWorld::Item(menu, "Open in &New Window")->isEnabled();
    targetVisible = MenuWorld::Item(menu, "Save Target as Project &Resource...")->isVisible();
    return nullptr;
  };
  bool asked = false;
  // A null link is how the frame reports a click that was not on a link.
  world.Frame->OnContextMenu = [&](const TContextInfo* link) { asked = link == nullptr; };
  host.SimulateRightClick(host.Frames()[0].Id);
  ASSERT_TRUE(ViewerWaitUntil([&] { return asked; }));
  EXPECT_FALSE(newWindowEnabled);
  EXPECT_FALSE(targetVisible);
}

// The reading direction cannot be changed here: its two items show in the
// page menu's Encoding list greyed, with the reason as their hint. The
// Encoding item's own hint sends the user to no Windows set-up.
TEST(ViewerEvents, TheReadingDirectionItemsShowGreyedWithTheirReason) {
  MenuWorld world;
  TBrowserTabSheet* tab = world.Open(world.Page("http://fake.test/a", "A"));
  ASSERT_NE(tab, nullptr);
  // The defaults for Enabled and Visible are the reverse of what the items must show, so an entry
  // that was never filled in cannot pass.
  struct TSeen {
    bool Visible = false, Enabled = true;
    QString Hint;
  };
  std::map<QString, TSeen> seen;
  QString encodingHint;
  bool shown = false;
  world.Choose = [&](QMenu& menu) {
    QAction* encoding = MenuWorld::Item(menu, "Encoding");
    if (encoding) encodingHint = encoding->statusTip();
    QMenu* list = encoding ? encoding->menu() : nullptr;
    // The cast gives each return the same type, which the lambda needs to deduce its result; a
    // bare nullptr would not compile beside it.
    if (!list) return static_cast<QAction*>(nullptr);
    list->popup(QPoint(0, 0));  // as its item opens it: the items are set as it shows
    for (QAction* item : list->actions())
      if (item->objectName() == "miEncodingRightToLeft" || item->objectName() == "miEncodingLeftToRight")
        seen[item->text()] = {item->isVisible(), item->isEnabled(), item->toolTip()};
    list->hide();
    shown = true;
    return static_cast<QAction*>(nullptr);
  };
  auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
  host.SimulateRightClick(host.Frames()[0].Id);
  ASSERT_TRUE(ViewerWaitUntil([&] { return shown; }));
  // Entries are keyed by text, so two of them means both items were found under their object names
  // and carry different captions.
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [text, item] : seen) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(item.Visible);
    EXPECT_FALSE(item.Enabled);
    EXPECT_FALSE(item.Hint.isEmpty());
  }
  EXPECT_FALSE(encodingHint.isEmpty());
  EXPECT_FALSE(encodingHint.contains("Windows")) << encodingHint.toStdString();
}

// Over a link the task items take the link, for the window's handler.
TEST(ViewerEvents, RightClickOnALinkOffersATaskForTheLink) {
  MenuWorld world;
  TFakeFrame page;
  page.Title = "Links";
  page.LinkHref = "http://fake.test/target";
  page.LinkText = "The target";
  world.Engine.AddPage("http://fake.test/links", page);
  TBrowserTabSheet* tab = world.Open("http://fake.test/links");
  ASSERT_NE(tab, nullptr);
  std::vector<std::string> commands;
  world.Frame->OnContextCommand = [&](const std::string& item, const std::string& url, const std::string&) {
    commands.push_back(item + " " + url);
  };
  bool taskEnabled = false;
  world.Choose = [&](QMenu& menu) -> QAction* {
    QAction* task = MenuWorld::Item(menu, "Add To-Do Task");
    if (!task || !task->menu()) return nullptr;
    taskEnabled = task->isEnabled();
    // The wanted item is in the task item's submenu, so it is looked up there and not in the page
    // menu.
    return MenuWorld::Item(*task->menu(), "&Any User/Workgroup...");
  };
  auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
  host.SimulateRightClick(host.Frames()[0].Id);
  ASSERT_TRUE(ViewerWaitUntil([&] { return !commands.empty(); }));
  EXPECT_TRUE(taskEnabled);
  // The handler is given the item's internal name, not its caption, together with the address of
  // the link.
  EXPECT_EQ(commands, std::vector<std::string>{"miContextTaskAnyUserWorkgrp http://fake.test/target"});
}

// "Copy Background" answers for the frame under the click, whatever the
// other frames show: offered there only when that frame has a background
// picture, and chosen, it puts that picture on the clipboard.
TEST(ViewerEvents, CopyBackgroundFollowsTheFrameUnderTheClick) {
  struct TCase {
    const char* Name;
    const char* TopBackground;
    const char* ChildBackground;
    size_t Clicked;  // 0: the page, 1: its frame
    const char* Copied;  // the picture's address, null when greyed
  };
  const TCase cases[] = {
      {"the page's own", "paper.png", "", 0, "http://fake.test/paper.png"},
      {"a plain frame in a page with one", "paper.png", "", 1, nullptr},
      {"a frame's own in a plain page", "", "inner/cloth.png", 1, "http://fake.test/inner/cloth.png"},
      {"a plain page whose frame has one", "", "inner/cloth.png", 0, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MenuWorld world;
    // Each picture is a colour of its own.
    for (const auto& [url, colour] : {std::pair{"http://fake.test/paper.png", qRgb(240, 240, 200)},
                                      std::pair{"http://fake.test/inner/cloth.png", qRgb(20, 90, 160)}}) {
      QImage picture(8, 8, QImage::Format_RGB32);
      picture.fill(colour);
      QBuffer png;
      png.open(QIODevice::WriteOnly);
      picture.save(&png, "PNG");
      TFakeDownload file;
      file.Bytes = png.data().toStdString();
      file.MimeType = "image/png";
      world.Engine.AddDownload(url, file);
    }
    TFakeFrame top;
    top.Title = "Frames";
    top.Background = c.TopBackground;
    TFakeFrame child;
    child.URL = world.Page("http://fake.test/child", "Child");
    child.Background = c.ChildBackground;
    world.Engine.AddPage("http://fake.test/child", child);
    top.Children.push_back(child);
    world.Engine.AddPage("http://fake.test/frames", top);
    TBrowserTabSheet* tab = world.Open("http://fake.test/frames");
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(ViewerWaitUntil([&] { return tab->Browser()->Host().Frames().size() == 2; }));

    // The clipboard is shared by all the cases. Putting text on it removes the picture of the case
    // before, so the wait for an image below cannot be met by an old one.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    bool shown = false, offered = false;
    world.Choose = [&](QMenu& menu) -> QAction* {
      QAction* item = MenuWorld::Item(menu, "Copy Background");
      // A greyed item is still visible, so waiting on shown works for the cases that offer nothing
      // as well.
      shown = item && item->isVisible();
      offered = item && item->isEnabled();
      return offered ? item : nullptr;
    };
    auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
    host.SimulateRightClick(host.Frames()[c.Clicked].Id);
    ASSERT_TRUE(ViewerWaitUntil([&] { return shown; }));
    EXPECT_EQ(offered, c.Copied != nullptr);
    if (!c.Copied) continue;
    ASSERT_TRUE(ViewerWaitUntil([] { return !QApplication::clipboard()->image().isNull(); }));
    const TFakeDownload* file = world.Engine.DownloadAt(c.Copied);
    ASSERT_NE(file, nullptr);
    // PNG keeps colours exactly and each picture is a single colour, so one pixel is enough to
    // tell which picture was copied.
    EXPECT_EQ(QApplication::clipboard()->image().pixel(4, 4),
              QImage::fromData(QByteArray::fromStdString(file->Bytes)).pixel(4, 4));
  }
}

TEST(ViewerEvents, RightClickOnAMapAreaTakesItsHrefAndAlt) {
  MenuWorld world;
  TFakeFrame page;
  page.Title = "Map";
  page.AreaHref = "http://fake.test/area";
  page.AreaAlt = "An area";
  world.Engine.AddPage("http://fake.test/map", page);
  TBrowserTabSheet* tab = world.Open("http://fake.test/map");
  ASSERT_NE(tab, nullptr);
  std::vector<std::string> saved;
  world.Frame->OnSaveAsResource = [&](const std::string& url, const std::string& title) {
    saved.push_back(url + " | " + title);
  };
  bool imageItems = false;
  int step = 0;
  world.Choose = [&](QMenu& menu) {
    imageItems = MenuWorld::Item(menu, "Save Image as Project &Resource...")->isVisible() &&
                 MenuWorld::Item(menu, "Show Picture")->isVisible();
    // The first click chooses the link's item and the second the image's. The test waits for each
    // save before it clicks again, so step stays matched to the click.
    return MenuWorld::Item(menu, step++ == 0 ? "Save Target as Project &Resource..." : "Save Image as Project &Resource...");
  };
  auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
  host.SimulateRightClick(host.Frames()[0].Id);
  ASSERT_TRUE(ViewerWaitUntil([&] { return saved.size() == 1; }));
  host.SimulateRightClick(host.Frames()[0].Id);
  ASSERT_TRUE(ViewerWaitUntil([&] { return saved.size() == 2; }));
  EXPECT_TRUE(imageItems);
  EXPECT_EQ(saved[0], "http://fake.test/area | An area");
  // The image item passes the picture's address as the title too, not the area's alt text.
  EXPECT_EQ(saved[1], std::string(kFakeImage) + " | " + kFakeImage);
}

TEST(ViewerEvents, ShortcutAndFavoriteFilesGetSafeNames) {
  TViewerWorld world;
  // The variable has to be set before this runs, because a std::string cannot be built from the
  // null that getenv gives for an unset name.
  const std::string home = getenv("CORVALLUMEN_HOME");
  world.Frame->FavoritesFolder = home + "/Favorites";
  world.Frame->DesktopFolder = home + "/Desktop";
  // The offered title is confirmed as it is.
  AnswerNextModal(QDialog::Accepted);
  // In the title the leading "../../" is dropped and ":" becomes a space, giving "A  page" with
  // two spaces. In the address CR and LF each become a space, so the text after them stays on the
  // URL line and cannot become a key of its own.
  ASSERT_TRUE(world.Frame->AddToFavorites("http://fake.test/a\r\nIconFile=/etc/passwd", "../../A: page"));
  AnswerNextModal(QDialog::Accepted);
  ASSERT_TRUE(world.Frame->AddToFavorites("http://fake.test/b", "../../A: page"));
  QFile first(QString::fromStdString(home + "/Favorites/A  page.url"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly)) << "no way out of the folder";
  EXPECT_EQ(first.readAll().toStdString(), "[InternetShortcut]\r\nURL=http://fake.test/a  IconFile=/etc/passwd\r\n");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(home + "/Favorites/A  page (2).url"))) << "nothing overwritten";
  // With no title the name is made from the address: ":", "/" and "/" become three spaces and the
  // last "/" one, giving "http   fake.test c".
  ASSERT_TRUE(world.Frame->CreateDesktopLink("http://fake.test/c", ""));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(home + "/Desktop/http   fake.test c.desktop")));
  // A name made only of dots leaves nothing usable, so "Untitled" stands in; longer names are cut
  // to 100 characters.
  EXPECT_EQ(SafeBaseName("..."), "Untitled");
  EXPECT_EQ(SafeBaseName(std::string(120, 'x')).size(), 100u);
}

TEST(ViewerEvents, AFavoriteIsNamedAsTheUserConfirmed) {
  TViewerWorld world;
  const QString folder = QString::fromStdString(std::string(getenv("CORVALLUMEN_HOME")) + "/Favorites named");
  world.Frame->FavoritesFolder = folder.toStdString();
  struct TCase {
    const char* title;    // the page's
    const char* offered;  // what the dialog shows first
    const char* typed;    // null: OK on the offered name; "": cancel
    const char* file;     // the file written, null: none
  };
  // What the user types is cleaned like a page title: "Coatings: claims 1/4" loses ":" and "/" to
  // spaces, and "../../../outside" keeps only "outside". With an empty title the dialog offers the
  // last part of the address.
  const TCase cases[] = {
      {"Lens coatings", "Lens coatings", nullptr, "Lens coatings.url"},
      {"Lens coatings", "Lens coatings", "Coatings: claims 1/4", "Coatings  claims 1 4.url"},
      {"", "startkvr.htm", nullptr, "startkvr.htm.url"},
      {"Kept out", "Kept out", "", nullptr},
      {"Climbing out", "Climbing out", "../../../outside", "outside.url"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.offered);
    // The first two cases offer the same name, and each case compares the folder's full listing,
    // so files from the case before must be gone.
    QDir(folder).removeRecursively();
    std::string offered;
    AnswerNextModal([&](QDialog& form) {
      auto& dialog = dynamic_cast<TFavoriteNameForm&>(form);
      offered = dialog.Name();
      // The empty string is tested first because it means cancel; only other non-null texts are
      // typed into the edit field.
      if (c.typed && !*c.typed) return static_cast<int>(QDialog::Rejected);
      if (c.typed) dialog.NameEdit()->setText(QString::fromUtf8(c.typed));
      return static_cast<int>(QDialog::Accepted);
    });
    const bool added = world.Frame->AddToFavorites("http://fake.test/dir/startkvr.htm", c.title);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(added, c.file != nullptr);
    const QStringList written = QDir(folder).entryList(QDir::Files);
    EXPECT_EQ(written, c.file ? QStringList{QString::fromUtf8(c.file)} : QStringList{}) << written.join("|").toStdString();
    // No answer left over means the dialog was shown in every case, the cancelled one included.
    EXPECT_EQ(ClearModalAnswers(), 0u);
  }
}

}  // namespace
