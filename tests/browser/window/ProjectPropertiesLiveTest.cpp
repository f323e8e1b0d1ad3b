// "Project Properties..." of the whole main window, logged on against its
// own server and chosen from the Project menu with the mouse and the keys:
// the dialog shows the open project, and its OK reaches the server as the
// project's update, the keywords announced on the window's hub.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <set>
#include <string>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/MainMenu.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "workspace/FProjectProps.h"

namespace {

// Drives the properties dialog of a logged-on window through its real widgets and checks what
// comes back from the server. In both tests the answer to the dialog is registered before the menu
// item is chosen, and effects are then polled with RunUntil, because they arrive after the dialog
// has closed. One test follows an edit to the hook and the server's project record; the other
// opens the dialog twice to see new codes offered again.
class ProjectPropertiesLive : public TLoggedOnWindowTest {
 protected:
  // The base keeps only a pointer, so it is set in the body, once the FakeEngine member has been
  // constructed.
  ProjectPropertiesLive() : TLoggedOnWindowTest("project-properties") { Engine = &FakeEngine; }

  static QMenu* ActiveMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

TEST_F(ProjectPropertiesLive, TheProjectMenuEditsTheOpenProjectAndTheServerTakesIt) {
  OpenLoggedOnWindow();
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  const int32_t project = Window->CurrentProjectId();
  ASSERT_GT(project, 0);
  ASSERT_TRUE(Window->MainMenu().Item("miProjectProperties")->isEnabled());

  std::string keywordsHeard;
  // Its address, together with the fixture, identifies the hook, so the removal below can rebuild
  // the same key with a null function.
  static const char kTag = 0;
  Window->Hooks().AddHook(hkProjectKeywords, MakeHookFn(this, &kTag, [&](int32_t, intptr_t, const std::string& text) {
                            keywordsHeard = text;
                          }));
  std::string shownTitle;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TProjectPropertiesForm&>(dialog);
    // Waiting for OK to become enabled comes first, so the title is not read, nor text typed,
    // before the form is ready.
    ProcessMessagesUntil([&] { return form.btnOk->isEnabled(); }, kLoggedOnWaitMs);
    shownTitle = form.editProjectName->text().toStdString();
    form.editDescription->setFocus();
    // Selecting everything makes the keystrokes replace the old description instead of adding to
    // it.
    form.editDescription->selectAll();
    QTest::keyClicks(form.editDescription, "Edited from the menu");
    form.memoKeywords->setFocus();
    form.memoKeywords->selectAll();
    QTest::keyClicks(form.memoKeywords, "prism,mirror");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.result();
  });
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectProperties"));
  ASSERT_TRUE(RunUntil([&] { return !keywordsHeard.empty(); }));
  Window->Hooks().RemoveHook(MakeHookFn(this, &kTag, nullptr).Key);
  // Typed without a space but heard with one, so the text is the normalised list and not an echo
  // of the keystrokes.
  EXPECT_EQ(keywordsHeard, "prism, mirror");

  std::string name, description;
  ASSERT_TRUE(RunUntil([&] {
    // The record is read on the server's thread and its strings are copied out while it is held;
    // the comparison then uses only the copies.
    Window->Server()->RunInThread([&] {
      THeldProject held(*Window->Server(), project);
      if (held) {
        name = held->Name;
        description = held->Description;
      }
      return 0;
    });
    return description == "Edited from the menu";
  })) << description;
  // The name was not edited, so the title shown before OK must still match the server's name after
  // the update.
  EXPECT_EQ(shownTitle, name);
}


TEST_F(ProjectPropertiesLive, ANewFolioOrBillingReferenceIsOfferedAgainInItsOwnList) {
  OpenLoggedOnWindow();
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  auto typeInto = [](QComboBox* box, const char* text) {
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
  };
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TProjectPropertiesForm&>(dialog);
    ProcessMessagesUntil([&] { return form.btnOk->isEnabled(); }, kLoggedOnWaitMs);
    typeInto(form.cbFolioRef, "F-207");
    typeInto(form.cbBillingRef, "B-118");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return form.result();
  });
  // The references are read afresh on each poll below, so codes that arrive later are seen.
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectProperties"));
  // The server announces each new code to every session, this one included.
  const TFolioBillRead& codes = Window->Client()->FolioBilling;
  auto listed = [](const std::vector<std::string>& list, const char* code) {
    return std::find(list.begin(), list.end(), code) != list.end();
  };
  ASSERT_TRUE(RunUntil([&] {
    // Each hit counts one: F-207 in one list and B-118 in one list make 2. A swapped pair would
    // also make 2; the expectations at the end tell them apart.
    const size_t heard = listed(codes.FolioCodes(), "F-207") + listed(codes.BillingCodes(), "F-207") +
                         listed(codes.FolioCodes(), "B-118") + listed(codes.BillingCodes(), "B-118");
    return heard == 2;
  }));

  // Sets drop duplicates, so a count of 1 below means the code is offered, not that it is listed
  // just once.
  std::set<std::string> folio, billing;
  bool shown = false;
  AnswerNextModal([&](QDialog& dialog) {
    shown = true;
    auto& form = dynamic_cast<TProjectPropertiesForm&>(dialog);
    for (int i = 0; i < form.cbFolioRef->count(); ++i) folio.insert(form.cbFolioRef->itemText(i).toStdString());
    for (int i = 0; i < form.cbBillingRef->count(); ++i) billing.insert(form.cbBillingRef->itemText(i).toStdString());
    // Rejecting closes the second dialog without pressing OK; this visit only reads the lists.
    dialog.reject();
    return dialog.result();
  });
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectProperties"));
  ASSERT_TRUE(RunUntil([&] { return shown; }));
  EXPECT_EQ(folio.count("F-207"), 1u);
  // The zero counts prove that a code stays out of the other box's list.
  EXPECT_EQ(folio.count("B-118"), 0u);
  EXPECT_EQ(billing.count("B-118"), 1u);
  EXPECT_EQ(billing.count("F-207"), 0u);
}

}  // namespace
