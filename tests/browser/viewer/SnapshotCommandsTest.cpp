// The snapshot menus and commands and the autosave of the resume point, on
// the client API (detached, every request recorded) and a recording view
// frame; questions and dialogs answered by the scripted answerer.
#include "browser/viewer/SnapshotCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include "FakeOpenTabsPort.h"
#include "ProjectTestFakes.h"
#include "browser/viewer/FNewSnapshot.h"
#include "browser/viewer/OpenTabs.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "server/RecordBlobs.h"
#include "ui/forms/FBase.h"
#include "ui/pictures/images.h"

namespace {

using opentabstest::TFakeOpenTabsPort;

// The fixture makes this the client's current project and its writer sends it; Sent() compares the
// recorded id with it.
constexpr int32_t kSnapshotProject = 4711;

// Sets only the address, so an entry's kind keeps its default. An empty `urls` gives a snapshot
// with a title but no entries, which the menus show as unused.
TUrlSnapshot SnapshotOf(const std::string& title, const std::vector<std::string>& urls) {
  TUrlSnapshot s;
  s.Title = title;
  for (const std::string& url : urls) s.AddEntry()->Url = url;
  return s;
}

// Separators become "-" so that positions in the result match the indexes of the menu's actions.
std::vector<std::string> SnapshotMenuCaptions(QMenu* menu) {
  std::vector<std::string> out;
  for (QAction* item : menu->actions()) out.push_back(item->isSeparator() ? "-" : item->text().toStdString());
  return out;
}

// Members are built in declaration order, and Commands takes references to Tabs, Port, Client and
// Settings, so it has to stay below them. Tests put a state into Client.UserProject, queue the
// dialog answers, call a command and then read what Client and Port recorded.
class SnapshotCommandsTest : public testing::Test {
 protected:
  SnapshotCommandsTest() {
    Client.CurrentProjectId = kSnapshotProject;
    // With pacing callbacks that do nothing, the pages after the first open when a test calls
    // TimerTick, not after a real delay.
    Tabs.SetPacing([](int) {}, [] {});
    Settings.AutosaveResumeInterval = 10;
  }
  // The answer queue is shared by the whole program; answers left by a failed test would otherwise
  // reply to dialogs of the next one.
  ~SnapshotCommandsTest() override { ClearModalAnswers(); }

  // The state the last UserProjectSave sent.
  TUserProjectBlob Sent() {
    TUserProjectBlob state;
    const projtest::TApiCall* call = Client.Last("UserProjectSave");
    EXPECT_NE(call, nullptr);
    if (call) {
      EXPECT_EQ(call->A, kSnapshotProject);
      // 0x78 is 120, low byte first. The length 2 keeps the zero byte, which a plain literal would
      // lose.
      EXPECT_EQ(call->Text.substr(0, 2), std::string("\x78\x00", 2)) << "version 120";
      EXPECT_TRUE(LoadRecordText(call->Text, state));
    }
    return state;
  }
  // Answers the next question with `button`, keeping its text.
  void AnswerQuestion(int button) {
    // The lambda runs later, inside the command that opens the question, so `button` is captured
    // by value. The cast holds only for a message box: answers must be queued in the order the
    // dialogs appear.
    AnswerNextModal([this, button](QDialog& form) {
      Questions.push_back(static_cast<QMessageBox&>(form).text().toStdString());
      return button;
    });
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TFakeOpenTabsPort Port;
  TOpenTabs Tabs{Port, Hub, nullptr};
  projtest::TRecordingBrowserClient Client;
  TSettings Settings;
  // The window's writer: it refuses while the state has not been received.
  bool StateReceived = true;
  // The writer sends the whole of Client.UserProject, so a command has to put its change there
  // before calling it, and has to take the change back when it returns false. StateReceived is
  // read at each call, so a test can set it after construction.
  TSnapshotCommands Commands{Tabs, Port, Client, Settings, [this] {
                               if (!StateReceived) return false;
                               Client.UserProjectSave(kSnapshotProject, RecordText(Client.UserProject));
                               return true;
                             }};
  std::vector<std::string> Questions;
};

}  // namespace

TEST_F(SnapshotCommandsTest, MenusOfferFiveSlotsUnusedOnesDisabledForRestore) {
  // Two of the five slots exist at first. The first title is trimmed and its ampersand doubled for
  // the menu; the second is blank but has a page, so it reads "(Empty)" and stays restorable,
  // unlike "<Unused>".
  Client.UserProject.Snapshots.Items = {SnapshotOf(" News & Co ", {"https://news.example/"}),
                                        SnapshotOf("  ", {"https://a.example/"})};
  Commands.SnapshotsMenu()->aboutToShow();
  Commands.IconMenu()->aboutToShow();  // a second opening replaces the slots
  const std::vector<std::string> slots{"1 - News && Co", "2 - (Empty)", "3 - <Unused>", "4 - <Unused>",
                                       "5 - <Unused>"};
  EXPECT_EQ(SnapshotMenuCaptions(Commands.SaveMenu()), slots);
  std::vector<std::string> restore{"Project AutoResume", "-"};
  restore.insert(restore.end(), slots.begin(), slots.end());
  EXPECT_EQ(SnapshotMenuCaptions(Commands.RestoreMenu()), restore);
  const QList<QAction*> saveItems = Commands.SaveMenu()->actions();
  const QList<QAction*> restoreItems = Commands.RestoreMenu()->actions();
  for (int slot = 0; slot < 5; ++slot) {
    EXPECT_TRUE(saveItems[slot]->isEnabled()) << slot;
    // The resume item and the separator come first, so slot 1 is action 3, with caption "2 -
    // (Empty)" and data 1: captions count from one, data from zero.
    EXPECT_EQ(restoreItems[slot + 2]->isEnabled(), slot < 2) << slot;
    EXPECT_EQ(restoreItems[slot + 2]->data().toInt(), slot);
  }
  EXPECT_EQ(Client.UserProject.Snapshots.Count(), 5) << "the empty slots go with the next state sent";

  // The menu bar's icon: image 64, the same three items, usable with a project.
  QMenu* icon = Commands.IconMenu();
  // Both menus hold the same action objects, not copies, so a change to an item shows in both.
  EXPECT_EQ(icon->actions(), Commands.SnapshotsMenu()->actions());
  EXPECT_EQ(SnapshotMenuCaptions(Commands.SnapshotsMenu()),
            (std::vector<std::string>{"&Save Spotkeeper Snapshot", "&Restore  Spotkeeper Snapshot",
                                      "Autosave Project Resume"}));
  EXPECT_EQ(icon->menuAction()->statusTip().toStdString(), "Review your Spotkeeper Snapshot options for this project");
  // QIcon has no equality operator, so the rendered pictures are compared.
  EXPECT_EQ(icon->menuAction()->icon().pixmap(16, 16).toImage(),
            ProjectImages().Icon(kSnapshotIconImage).pixmap(16, 16).toImage());
  EXPECT_FALSE(icon->menuAction()->isEnabled());
  Commands.SetProjectOpen(true);
  EXPECT_TRUE(icon->menuAction()->isEnabled());
}

// Whether a slot is used depends on its entries, not its title. Each ampersand is doubled, so "&&"
// becomes "&&&&", and slot 9 reads "10": the caption function itself has no limit of five.
TEST(SnapshotCaption, TitlesAsTheMenuShowsThem) {
  const struct {
    TUrlSnapshot Snapshot;
    int Slot;
    const char* Caption;
  } cases[] = {
      {SnapshotOf("R&D && more", {"u"}), 0, "1 - R&&D &&&& more"},
      {SnapshotOf("Titled but empty", {}), 2, "3 - <Unused>"},
      {SnapshotOf("\t", {"u"}), 9, "10 - (Empty)"},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapshotSlotCaption(c.Slot, c.Snapshot), c.Caption);
}

TEST_F(SnapshotCommandsTest, SavingIntoAUsedSlotAsksFirst) {
  Client.UserProject.Snapshots.Items = {SnapshotOf("A&B", {"https://old.example/"})};
  Port.AddTab("https://a.example/");
  Port.AddTab("corvallumen://start");

  AnswerQuestion(QMessageBox::No);
  Commands.SaveSnapshotClick(0);
  // The question doubles the ampersand as the captions do, but the title box must be preset with
  // the plain "A&B"; otherwise each overwrite would double it again.
  EXPECT_EQ(Questions, std::vector<std::string>{"A snapshot titled \"A&&B\" already exists in this slot - overwrite it?"});
  EXPECT_EQ(ClearModalAnswers(), 0u) << "no title dialog after No";
  EXPECT_EQ(Client.Count("UserProjectSave"), 0);

  AnswerQuestion(QMessageBox::Yes);
  std::string preset;
  // Queued after the Yes, because the title dialog opens only once overwriting is confirmed.
  AnswerNextModal([&preset](QDialog& form) {
    auto& dialog = static_cast<TNewSnapshotForm&>(form);
    preset = dialog.TitleEdit()->text().toStdString();
    dialog.SetTitle("  Reading list ");
    return static_cast<int>(QDialog::Accepted);
  });
  Commands.SaveSnapshotClick(0);
  EXPECT_EQ(preset, "A&B");
  const TUserProjectBlob sent = Sent();
  ASSERT_EQ(sent.Snapshots.Count(), 1);
  const TUrlSnapshot& saved = sent.Snapshots.Items[0];
  EXPECT_EQ(saved.Title, "Reading list");
  // Two entries, not three: the old page is replaced, not added to. The start page's address is
  // recognised and saved under a kind of its own.
  ASSERT_EQ(saved.Count(), 2);
  EXPECT_EQ(saved.Entries[0], (TURLSnapshotRec{otPage, "https://a.example/"}));
  EXPECT_EQ(saved.Entries[1], (TURLSnapshotRec{otStartPage, "corvallumen://start"}));
  EXPECT_EQ(Client.UserProject, sent) << "the client keeps what it sent";
}

TEST_F(SnapshotCommandsTest, AnUnusedSlotAsksNothingAndCancelSendsNothing) {
  // Filling the menus pads the list to five slots. Without it slot 3 would not exist, and saving
  // would end in the missing-slot error.
  Commands.FillSnapshotMenus();
  Port.AddTab("https://a.example/");
  AnswerNextModal(QDialog::Rejected);
  Commands.SaveSnapshotClick(3);
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(Client.Count("UserProjectSave"), 0);
  EXPECT_EQ(Client.UserProject.Snapshots.Items[3].Count(), 0);

  // Through the menu item: the slot's title dialog, then the state sent.
  AnswerNextModal([](QDialog& form) {
    static_cast<TNewSnapshotForm&>(form).SetTitle("Fourth");
    return static_cast<int>(QDialog::Accepted);
  });
  // The save menu has no leading items, so action 3 is slot 3, without the offset of two in the
  // restore menu.
  Commands.SaveMenu()->actions()[3]->trigger();
  EXPECT_EQ(Sent().Snapshots.Items[3].Title, "Fourth");
  EXPECT_TRUE(Questions.empty());
}

// A refused write: the user who saved a snapshot is told, and the slot
// shows what it held before; the autosave, which nobody asked for at that
// moment, says nothing.
TEST_F(SnapshotCommandsTest, AStateThatCannotBeWrittenBackLeavesTheSlotAndTellsTheUserWhoSaved) {
  StateReceived = false;
  Client.UserProject.Snapshots.Items = {SnapshotOf("Kept", {"https://kept.example/"})};
  Port.AddTab("https://a.example/");
  // Three answers in the order of the dialogs: overwrite, title, then the notice that the snapshot
  // was not saved.
  AnswerQuestion(QMessageBox::Yes);
  AnswerNextModal([](QDialog& form) {
    static_cast<TNewSnapshotForm&>(form).SetTitle("Lost");
    return static_cast<int>(QDialog::Accepted);
  });
  AnswerQuestion(QMessageBox::Ok);
  Commands.SaveSnapshotClick(0);
  ASSERT_EQ(Questions.size(), 2u);
  EXPECT_EQ(Questions[1], kSnapshotNotSaved);
  // The new title and page must be gone again; if they stayed, the menu would offer a snapshot
  // that was never stored, and the next successful write would send it.
  EXPECT_EQ(Client.UserProject.Snapshots.Items[0], SnapshotOf("Kept", {"https://kept.example/"}));

  Questions.clear();
  // Set before the start, which loads the countdown from the setting; with 1 a single tick already
  // attempts a save.
  Settings.AutosaveResumeInterval = 1;
  Commands.StartAutoResume();
  Commands.AutosaveTick();
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(Client.Count("UserProjectSave"), 0);
}

TEST_F(SnapshotCommandsTest, AMissingSlotIsAnErrorAndNothingHappens) {
  for (bool save : {true, false}) {
    // Restoring asks for confirmation before it looks for the slot, so it needs a Yes ahead of the
    // error's Ok. Saving reports the missing slot at once.
    if (!save) AnswerQuestion(QMessageBox::Yes);
    AnswerQuestion(QMessageBox::Ok);
    if (save) {
      Commands.SaveSnapshotClick(7);
    } else {
      Commands.RestoreSnapshotClick(7);
    }
    ASSERT_FALSE(Questions.empty());
    // The message carries the index as passed, 7, not the menu's number 8.
    EXPECT_EQ(Questions.back(), "7 snapshot does not exist.");
    Questions.clear();
  }
  EXPECT_TRUE(Client.Calls.empty());
  // Although the restore was confirmed, the open tabs must not be closed when there is nothing to
  // put in their place.
  EXPECT_TRUE(Port.Calls.empty());
}

TEST_F(SnapshotCommandsTest, RestoringClosesTheTabsAndReopensTheSlot) {
  Client.UserProject.Snapshots.Items = {SnapshotOf("Sources", {"https://s1.example/", "https://s2.example/"}),
                                        SnapshotOf("", {})};
  Port.AddTab("https://current.example/");

  AnswerQuestion(QMessageBox::No);
  Commands.RestoreSnapshotClick(0);
  EXPECT_EQ(Questions, std::vector<std::string>{"Close current windows and restore snapshot?"});
  EXPECT_TRUE(Port.Calls.empty());

  AnswerQuestion(QMessageBox::Yes);
  Commands.RestoreSnapshotClick(0);
  // Only the first page opens during the click; the second follows with the TimerTick below.
  EXPECT_EQ(Port.Calls, (std::vector<std::string>{"CloseBrowsers", "GoUrl https://s1.example/ 18", "ActivatePage 1"}));
  Tabs.TimerTick();
  EXPECT_EQ(Port.Urls(), (std::vector<std::string>{"https://s1.example/", "https://s2.example/"}));

  // A slot with no pages: the home page, so that a page is open.
  Port.Calls.clear();
  AnswerQuestion(QMessageBox::Yes);
  // The menu would show this slot disabled, so the direct call is what reaches the fallback.
  Commands.RestoreSnapshotClick(1);
  EXPECT_EQ(Port.Calls, (std::vector<std::string>{"CloseBrowsers", "GoHome 2", "ActivatePage 1"}));
  EXPECT_EQ(Client.Count("UserProjectSave"), 0);
}

TEST_F(SnapshotCommandsTest, ProjectAutoResumeReopensTheResumePoint) {
  std::string resume;
  // ResumeState holds a tab list in the form WriteOpenTabs produces; the autosave test reads the
  // same form back with ReadOpenTabs.
  ASSERT_TRUE(WriteOpenTabs({{otPage, "https://resume.example/"}}, resume));
  Client.UserProject.ResumeState = resume;
  Port.AddTab("https://current.example/");

  AnswerQuestion(QMessageBox::No);
  // The menu item and the direct call below must lead to the same question and the same restore.
  Commands.ProjectAutoResumeAction()->trigger();
  EXPECT_EQ(Questions, std::vector<std::string>{"Close current windows and restore project resume?"});
  EXPECT_TRUE(Port.Calls.empty());

  AnswerQuestion(QMessageBox::Yes);
  Commands.RestoreProjectAutoResume();
  EXPECT_EQ(Port.Calls,
            (std::vector<std::string>{"CloseBrowsers", "GoUrl https://resume.example/ 18", "ActivatePage 1"}));

  // No resume point yet.
  Client.UserProject.ResumeState.clear();
  Port.Calls.clear();
  AnswerQuestion(QMessageBox::Yes);
  Commands.RestoreProjectAutoResume();
  EXPECT_EQ(Port.Calls, (std::vector<std::string>{"CloseBrowsers", "GoHome 2", "ActivatePage 1"}));
}

TEST_F(SnapshotCommandsTest, AutosaveSendsTheResumePointEveryIntervalTicks) {
  Port.AddTab("https://a.example/");
  EXPECT_FALSE(Commands.AutosaveRunning()) << "off until a project opens";
  Commands.StartAutoResume();
  EXPECT_TRUE(Commands.AutosaveRunning());
  // The interval is 10, so ticks 1 to 9 send nothing and the tenth sends.
  for (int tick = 1; tick <= 9; ++tick) Commands.AutosaveTick();
  EXPECT_EQ(Client.Count("UserProjectSave"), 0);
  Commands.AutosaveTick();
  ASSERT_EQ(Client.Count("UserProjectSave"), 1);
  std::vector<TOpenTabEntry> saved;
  ASSERT_TRUE(ReadOpenTabs(Sent().ResumeState, saved));
  EXPECT_EQ(saved, (std::vector<TOpenTabEntry>{{otPage, "https://a.example/"}}));

  Port.AddTab("https://b.example/");
  // The countdown starts again after a save: the next one comes on tick 20 overall, and it holds
  // the tabs open at that moment, now two.
  for (int tick = 1; tick <= 9; ++tick) Commands.AutosaveTick();
  EXPECT_EQ(Client.Count("UserProjectSave"), 1);
  Commands.AutosaveTick();
  EXPECT_EQ(Client.Count("UserProjectSave"), 2);
  saved.clear();
  ASSERT_TRUE(ReadOpenTabs(Sent().ResumeState, saved));
  EXPECT_EQ(saved.size(), 2u);

  // "Off" stops it; the project's close stops it too.
  QList<QAction*> intervals = Commands.AutosaveMenu()->actions();
  ASSERT_EQ(intervals.size(), 5);
  intervals[0]->trigger();
  EXPECT_EQ(Settings.AutosaveResumeInterval, 0);
  EXPECT_FALSE(Commands.AutosaveRunning());
  // Picking an interval does more than store it: it loads the countdown with 5 and restarts the
  // autosave that "Off" had stopped.
  intervals[1]->trigger();
  EXPECT_EQ(Settings.AutosaveResumeInterval, 5);
  EXPECT_EQ(Commands.AutoResumeCountdown(), 5);
  EXPECT_TRUE(Commands.AutosaveRunning());
  Commands.StopAutoResume();
  EXPECT_FALSE(Commands.AutosaveRunning());
}

TEST_F(SnapshotCommandsTest, TheIntervalMenuChecksTheSetting) {
  const std::vector<std::string> captions{"Off", "5 minutes", "10 minutes", "30 minutes", "60 minutes"};
  EXPECT_EQ(SnapshotMenuCaptions(Commands.AutosaveMenu()), captions);
  for (int index : {1, 4, 0}) {
    Commands.AutosaveMenu()->actions()[index]->trigger();
    // setChecked does not emit triggered, so the setting keeps the value just picked while the
    // menu shows a wrong mark. CheckAutosaveInterval has to derive the marks from the setting and
    // leave exactly one.
    Commands.AutosaveMenu()->actions()[2]->setChecked(true);             // a stale mark
    Commands.CheckAutosaveInterval();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Commands.AutosaveMenu()->actions()[i]->isChecked(), i == index) << index;
  }
  // Changed behind the menu's back; opening the menu brings the mark into line, and 30 minutes is
  // item 3.
  Settings.AutosaveResumeInterval = 30;
  Commands.AutosaveMenu()->aboutToShow();
  EXPECT_TRUE(Commands.AutosaveMenu()->actions()[3]->isChecked());
}
