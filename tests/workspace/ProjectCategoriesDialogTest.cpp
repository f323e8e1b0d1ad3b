// The project categories and transfer-to-category dialogs offscreen. A
// edits a project's categories on the project server in this process; each
// change is checked where it lands: in the categories replica of B, another
// client of the server, and in the server's own record. Names are typed,
// rows and buttons clicked through QTest; boxes are answered by the
// scripted answerer.
#include "workspace/FProjectCategories.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "HistoryLiveServer.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/ProjectCategories.h"
#include "rpc/ReplicasProject.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "ui/controls/EllipsisLabel.h"

namespace {

using testsupport::Pump;
using testsupport::TLiveClient;
using TNames = std::vector<std::string>;

// The names of the categories above the two built-in ones, sorted.
TNames CustomCategoryNames(const TProjectCategories& categories) {
  TNames names;
  // Ids 0 and 1 belong to the built-in categories, so a list holding ids 0, 1 and 2 yields just
  // the name of id 2.
  for (int i = 0; i < categories.Count(); ++i)
    if (categories.GetItem(i)->Id > 1) names.push_back(categories.GetItem(i)->Name);
  // B's replica and the server's record may hold the categories in different orders; sorting lets
  // one expected list serve for both.
  std::sort(names.begin(), names.end());
  return names;
}

// The rows are taken in the order shown, unsorted, so comparing them with {"Lasers", "Optics"}
// checks the dialog's own order too.
TNames CategoryRows(const QListWidget* list) {
  TNames rows;
  for (int row = 0; row < list->count(); ++row) rows.push_back(list->item(row)->text().toStdString());
  return rows;
}

// A message box as the user saw it.
struct TCategoryBox {
  std::string Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  // Compares text and icon, so that EXPECT_EQ on a vector of boxes checks how many boxes came, in
  // which order, and how each looked.
  friend bool operator==(const TCategoryBox&, const TCategoryBox&) = default;
};

// Two clients of one server share the project made once for the suite: A drives the dialogs, B
// shows what other users would see. SetUp waits for exactly Lasers and Optics, so each test must
// leave the server with these two or the next one fails in its set-up.
class ProjectCategoriesDialog : public historylive::THistoryLiveServer {
 protected:
  static void SetUpTestSuite() {
    THistoryLiveServer::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    Project = admin.NewProject("Optics study");
    ASSERT_GT(Project, 0);
    // The record gets a name and no id, which asks the server for a new category.
    for (const char* name : {"Optics", "Lasers"}) {
      TProjectCategoryRec category;
      category.Name = name;
      admin.Api.CategoryUpdate(Project, CategoryToStr(category));
    }
    // The admin client ends with this function, so its requests must have gone through before it
    // does.
    ASSERT_TRUE(admin.Sync());
  }

  void SetUp() override {
    ASSERT_TRUE(A.ConnectAndLogon(Address(), "admin", "secret"));
    A.Api.User.Id = A.UserId;
    // The main hub is a global pointer to a member of this fixture; TearDown sets it back to null
    // so that it does not outlive A.
    SetMainHub(&A.Hub());
    A.Api.Folders.SetActive(true);
    A.Api.OpenProject(Project, 0x02);
    // B watches the project's categories in a replica of its own.
    ASSERT_TRUE(B.ConnectAndLogon(Address(), "admin", "secret"));
    B.Api.OpenProject(Project, 0x02);
    // The replica holds pointers into B's Api and hub, so it must be destroyed before B goes.
    fWatched = std::make_unique<TProjectCategories2>(
        TReplicaContext{&B.Api, &B.Hub(), &B.Api.Transfers, &B.Api.Folders});
    fWatched->SetProject(Project);
    // Both the folder tree of A and the categories of B arrive from the server in their own time.
    // The tests read the project's path and look up ids at once, so they start only when both are
    // there.
    ASSERT_TRUE(Pump([&] { return A.Api.Folders.FindById(Project) && BSees({"Lasers", "Optics"}); }));
  }
  void TearDown() override {
    // A count above zero means that a dialog or box a test had prepared an answer for never
    // opened.
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
    // The replica goes first, while the client that it points into is still connected.
    fWatched.reset();
    B.Disconnect();
    A.Disconnect();
    SetMainHub(nullptr);
  }

  bool BSees(const TNames& names) { return CustomCategoryNames(*fWatched) == names; }
  // Gives -1 for a name B does not have. Callers wait with BSees first, because an id of -1
  // narrowed to the record's 16 bits would turn into 65535.
  int32_t BIdOf(const std::string& name) {
    const TProjectCategoryRec* rec = fWatched->FindByName(name);
    return rec ? rec->Id : -1;
  }
  static TNames ServerCategories() {
    // The server runs in this process, so its record is read under its lock. The guard is declared
    // before the held project and is thus released after it. A project that cannot be held gives
    // an empty list, which fails the comparisons with Lasers and Optics.
    std::lock_guard guard(fServer->ServerLock());
    THeldProject project(*fServer, Project);
    return project ? CustomCategoryNames(project->Categories) : TNames{};
  }

  static void ClickRow(QListWidget* list, const std::string& text) {
    const QList<QListWidgetItem*> found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    // A failed ASSERT leaves only this helper, and the calling test goes on without the click. The
    // match minds the case: "Patents" does not find a row "PATENTS".
    ASSERT_EQ(found.size(), 1) << text;
    // The row must be scrolled into view before its rectangle is taken, or the click could land
    // outside the viewport. The rectangle is in the viewport's coordinates, hence the click goes
    // to the viewport and not to the list.
    list->scrollToItem(found[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
  }
  static void TypeName(TProjectCategoriesForm& form, const std::string& text) {
    // Clears by keys and not by setText, so that the form gets the same edit signals as from a
    // user. Without the clearing, the typed letters would join the name that a chosen row has put
    // there.
    form.editCategoryName->selectAll();
    QTest::keyClick(form.editCategoryName, Qt::Key_Delete);
    QTest::keyClicks(form.editCategoryName, QString::fromStdString(text));
  }
  // Call this before the click that opens the box: the click returns only when the box has been
  // answered. The vector is held by reference and must live until then; the cast relies on the
  // next modal being a message box.
  static void KeepBox(std::vector<TCategoryBox>& boxes, int answer = QMessageBox::Ok) {
    AnswerNextModal([&boxes, answer](QDialog& box) {
      auto& shown = static_cast<QMessageBox&>(box);
      boxes.push_back({shown.text().toStdString(), shown.icon()});
      return answer;
    });
  }
  // The enabled state of Add, Update and Delete.
  static std::vector<bool> Buttons(const TProjectCategoriesForm& form) {
    return {form.btnAdd->isEnabled(), form.btnUpdate->isEnabled(), form.btnDelete->isEnabled()};
  }

  static inline int32_t Project = 0;
  TLiveClient A, B;
  std::unique_ptr<TProjectCategories2> fWatched;
};

TEST_F(ProjectCategoriesDialog, EachChangeGoesToTheServerAndTheListFollowsIt) {
  std::vector<TCategoryBox> boxes;
  std::vector<std::string> failures;
  // Checks inside the running dialog are collected instead of asserted, so that a failed one does
  // not leave the dialog half used; the list is compared after the dialog has closed.
  auto expect = [&failures](bool ok, const char* what) {
    if (!ok) failures.push_back(what);
  };
  // This only queues the steps. They run inside ShowForProject below, once the dialog shows, and
  // so may use the locals of the test by reference.
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TProjectCategoriesForm&>(dialog);
    expect(Pump([&] { return CategoryRows(form.lbCategories) == TNames{"Lasers", "Optics"}; }), "the list fills");
    expect(form.txtProjectName->Caption().toStdString() == A.Api.Folders.GetPath(Project), "the project's path");
    expect(Buttons(form) == std::vector<bool>{false, false, false}, "nothing to do yet");

    // Add: {0, name}.
    TypeName(form, "Prior art");
    expect(Buttons(form) == std::vector<bool>{true, false, false}, "a name typed: Add");
    QTest::mouseClick(form.btnAdd, Qt::LeftButton);
    // Looked at without a wait: the form clears the name and the choice (-1 for none) on the click
    // itself, before the server's answer.
    expect(form.editCategoryName->text().isEmpty() && form.SelectedId() == -1, "Add clears the choice");
    expect(Pump([&] { return BSees({"Lasers", "Optics", "Prior art"}); }), "B sees the new category");
    expect(Pump([&] { return CategoryRows(form.lbCategories) == TNames{"Lasers", "Optics", "Prior art"}; }),
           "the list shows the server's change");
    // Kept to prove that the updates below rename this category: a delete followed by an add would
    // show the same names under another id.
    const int32_t priorArt = BIdOf("Prior art");

    // Update: {id, name}; a name of its own in another case is no duplicate.
    ClickRow(form.lbCategories, "Prior art");
    expect(form.SelectedId() == priorArt && form.editCategoryName->text() == "Prior art", "a click chooses");
    // With the name unchanged there is nothing to add or update, so only Delete is lit; typing
    // another name lights the other two.
    expect(Buttons(form) == std::vector<bool>{false, false, true}, "a chosen row: Delete");
    TypeName(form, "Patents");
    expect(Buttons(form) == std::vector<bool>{true, true, true}, "a chosen row renamed: all three");
    QTest::mouseClick(form.btnUpdate, Qt::LeftButton);
    expect(Pump([&] { return BSees({"Lasers", "Optics", "Patents"}) && BIdOf("Patents") == priorArt; }),
           "B sees the rename");
    ClickRow(form.lbCategories, "Patents");
    TypeName(form, "PATENTS");
    // "PATENTS" equals "Patents" but for the case, so a duplicate check that did not leave out the
    // chosen category itself would refuse it.
    QTest::mouseClick(form.btnUpdate, Qt::LeftButton);
    expect(Pump([&] { return BSees({"Lasers", "Optics", "PATENTS"}) && BIdOf("PATENTS") == priorArt; }),
           "another case of its own name");

    // Delete: {id, ""}, after the question; Cancel keeps it.
    expect(Pump([&] { return !form.lbCategories->findItems("PATENTS", Qt::MatchExactly).isEmpty(); }), "renamed row");
    ClickRow(form.lbCategories, "PATENTS");
    KeepBox(boxes, QMessageBox::Cancel);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    expect(A.Sync() && BSees({"Lasers", "Optics", "PATENTS"}), "Cancel keeps it");
    KeepBox(boxes, QMessageBox::Ok);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    expect(Pump([&] { return BSees({"Lasers", "Optics"}); }), "B no longer sees it");
    expect(Pump([&] { return CategoryRows(form.lbCategories) == TNames{"Lasers", "Optics"}; }), "nor does the list");
    // Taking the chosen row away chooses anew, whatever the list then selects.
    const QList<QListWidgetItem*> chosen = form.lbCategories->selectedItems();
    // Both outcomes are allowed. With no row selected, the id must be -1, the name empty and
    // Delete off; with a neighbour selected, say Optics, the name must read "Optics" and Delete be
    // on.
    expect(chosen.isEmpty() ? form.SelectedId() == -1 && form.editCategoryName->text().isEmpty() &&
                                  !form.btnDelete->isEnabled()
                            : form.editCategoryName->text() == chosen[0]->text() && form.btnDelete->isEnabled(),
           "the row taken away leaves no stale choice");
    QTest::keyClick(&form, Qt::Key_Escape);
    return int(QDialog::Accepted);  // not used: Esc closed it
  });
  TProjectCategoriesForm::ShowForProject(A.Api, nullptr, Project);
  EXPECT_EQ(failures, std::vector<std::string>{});
  const TCategoryBox question{"Delete category \"PATENTS\"?", QMessageBox::Question};
  // The same question twice: once for the Delete that was cancelled and once for the one
  // confirmed.
  EXPECT_EQ(boxes, (std::vector<TCategoryBox>{question, question}));
  EXPECT_EQ(ServerCategories(), (TNames{"Lasers", "Optics"}));
  EXPECT_EQ(A.Api.Categories.References(Project), 0) << "the dialog let its list go";
}

// Another user deletes the chosen category while its Delete asks: the
// dialog finds it gone after the answer and says so, sending nothing.
TEST_F(ProjectCategoriesDialog, ACategoryDeletedElsewhereWhileItsDeleteAsksIsToldGone) {
  // B makes the category, so that B also stands for the other user who deletes it later.
  TProjectCategoryRec mirrors;
  mirrors.Name = "Mirrors";
  B.Api.CategoryUpdate(Project, CategoryToStr(mirrors));
  ASSERT_TRUE(Pump([&] { return BSees({"Lasers", "Mirrors", "Optics"}); }));
  const int32_t id = BIdOf("Mirrors");
  std::vector<TCategoryBox> boxes;
  bool gone = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TProjectCategoriesForm&>(dialog);
    // Without the row there is nothing to click, so the dialog is closed here; gone stays false
    // and the test fails below.
    if (!Pump([&] { return !form.lbCategories->findItems("Mirrors", Qt::MatchExactly).isEmpty(); })) {
      QTest::keyClick(&form, Qt::Key_Escape);
      return int(QDialog::Rejected);
    }
    ClickRow(form.lbCategories, "Mirrors");
    // Answers are used in the order queued: this one takes the question, the KeepBox after it
    // takes the notice that follows. Both must be queued before Delete is clicked.
    AnswerNextModal([&](QDialog& box) {
      auto& shown = static_cast<QMessageBox&>(box);
      boxes.push_back({shown.text().toStdString(), shown.icon()});
      // A record with an id and an empty name asks for the deletion of that category.
      TProjectCategoryRec deleted;
      deleted.Id = static_cast<uint16_t>(id);
      B.Api.CategoryUpdate(Project, CategoryToStr(deleted));
      // B.Sync alone is not enough: the dialog looks at A's list, so the question is answered only
      // after the deletion has arrived there. Peek may give null, hence the test before FindById.
      gone = B.Sync() && Pump([&] { return A.Api.Categories.Peek(Project) && !A.Api.Categories.Peek(Project)->FindById(id); });
      return int(QMessageBox::Ok);
    });
    KeepBox(boxes);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    QTest::keyClick(&form, Qt::Key_Escape);
    return int(QDialog::Accepted);  // not used: Esc closed it
  });
  TProjectCategoriesForm::ShowForProject(A.Api, nullptr, Project);
  EXPECT_TRUE(gone) << "the deletion reached the dialog's list while the question was open";
  EXPECT_EQ(boxes, (std::vector<TCategoryBox>{{"Delete category \"Mirrors\"?", QMessageBox::Question},
                                              {"'Mirrors' was deleted by another user", QMessageBox::Information}}));
  EXPECT_EQ(ServerCategories(), (TNames{"Lasers", "Optics"}));
}

// Each case opens a dialog of its own, tries one name, and then checks the box, the focus and that
// neither B nor the server has changed.
TEST_F(ProjectCategoriesDialog, RefusedNamesSendNothing) {
  struct TCase {
    const char* Name;
    const char* Row;  // null: Add, else Update of this row
    std::string Typed;
    TCategoryBox Box;
  } const cases[] = {
      {"reserved on Add", nullptr, "unknown", {"Category name 'unknown' is reserved - choose another", QMessageBox::Critical}},
      {"reserved, trimmed, any case", nullptr, "  UNKNOWN ",
       {"Category name 'UNKNOWN' is reserved - choose another", QMessageBox::Critical}},
      {"a name taken, on Add", nullptr, "optics", {"Category optics already exists", QMessageBox::Information}},
      {"a file name's forbidden letter", nullptr, "a|b",
       {"Category cannot include the following characters: / \\ | < > * ? \" :", QMessageBox::Critical}},
      {"a name taken, on Update", "Optics", "lasers", {"Category lasers already exists", QMessageBox::Information}},
      {"a forbidden letter, on Update", "Optics", "x*y",
       {"Category cannot include the following characters: / \\ | < > * ? \" :", QMessageBox::Critical}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TCategoryBox> boxes;
    bool nameFocused = false;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = dynamic_cast<TProjectCategoriesForm&>(dialog);
      // The rows must be there first: "optics" can only be found taken once Optics is loaded, and
      // the Update cases click a row.
      Pump([&] { return form.lbCategories->count() == 2; });
      if (c.Row) ClickRow(form.lbCategories, c.Row);
      TypeName(form, c.Typed);
      KeepBox(boxes);
      QTest::mouseClick(c.Row ? form.btnUpdate : form.btnAdd, Qt::LeftButton);
      // Read after the box has closed and before the dialog does, as the focus is of no use once
      // the form is gone.
      nameFocused = form.focusWidget() == form.editCategoryName;
      QTest::mouseClick(form.btnClose, Qt::LeftButton);
      return int(QDialog::Accepted);
    });
    TProjectCategoriesForm::ShowForProject(A.Api, nullptr, Project);
    EXPECT_EQ(boxes, std::vector<TCategoryBox>{c.Box});
    // The focus is checked for the names already taken, which are the cases with an Information
    // box; for the Critical ones nothing is claimed about it.
    if (c.Box.Icon == QMessageBox::Information) {
      EXPECT_TRUE(nameFocused);
    }
    // A first, so that anything the dialog had sent reaches the server, then B, so that the
    // resulting change would reach the replica. Only then does an unchanged list prove that
    // nothing was sent.
    ASSERT_TRUE(A.Sync());
    ASSERT_TRUE(B.Sync());
    EXPECT_TRUE(BSees({"Lasers", "Optics"}));
    EXPECT_EQ(ServerCategories(), (TNames{"Lasers", "Optics"}));
  }
}

TEST_F(ProjectCategoriesDialog, LocalModeEditsTheListItself) {
  // A list as a new project's starts: the two built-in categories, then its own.
  TProjectCategories list;
  list.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
  list.AddWithId("General", 1);
  int32_t id = 0;
  list.FindOrAdd("Optics", id);
  std::vector<TCategoryBox> boxes;
  TNames afterAdd, afterRename, rowsAfterRename;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TProjectCategoriesForm&>(dialog);
    // A project id of -1 marks a dialog that edits a plain list and no project.
    EXPECT_EQ(form.ProjectId(), -1);
    TypeName(form, "Prior art");
    QTest::mouseClick(form.btnAdd, Qt::LeftButton);
    // Read straight after the click, with no wait: in this mode the form writes to the list
    // directly. The copy is needed because the list changes again before the checks.
    afterAdd = CustomCategoryNames(list);
    TypeName(form, "unknown");
    KeepBox(boxes);
    QTest::mouseClick(form.btnAdd, Qt::LeftButton);
    // Renaming to a reserved name is not refused.
    Pump([&] { return form.lbCategories->count() == 2; });
    ClickRow(form.lbCategories, "Prior art");
    TypeName(form, "Unknown");
    QTest::mouseClick(form.btnUpdate, Qt::LeftButton);
    afterRename = CustomCategoryNames(list);
    Pump([&] { return CategoryRows(form.lbCategories) == TNames{"Optics", "Unknown"}; });
    rowsAfterRename = CategoryRows(form.lbCategories);
    ClickRow(form.lbCategories, "Optics");
    // Answered with Ok, KeepBox's default, so the deletion goes through and Unknown alone is left.
    KeepBox(boxes);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    QTest::mouseClick(form.btnClose, Qt::LeftButton);
    return int(QDialog::Accepted);
  });
  TProjectCategoriesForm::EditList(A.Api, nullptr, list);
  EXPECT_EQ(afterAdd, (TNames{"Optics", "Prior art"}));
  EXPECT_EQ(afterRename, (TNames{"Optics", "Unknown"}));
  EXPECT_EQ(rowsAfterRename, (TNames{"Optics", "Unknown"}));
  EXPECT_EQ(CustomCategoryNames(list), (TNames{"Unknown"}));
  EXPECT_EQ(boxes, (std::vector<TCategoryBox>{
                       {"Category name 'unknown' is reserved - choose another", QMessageBox::Critical},
                       {"Delete category \"Optics\"?", QMessageBox::Question}}));
  // Gives a request sent by mistake the time to arrive before the server's record is read.
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(ServerCategories(), (TNames{"Lasers", "Optics"})) << "nothing went to the server";
}

TEST_F(ProjectCategoriesDialog, TheNameCheckTakesLettersNotBytes) {
  const std::string badLetters = "Category cannot include the following characters: / \\ | < > * ? \" :";
  const std::string tooLong = "Category name exceeds 20 characters";
  struct TCase {
    // An empty Problem means the name is accepted. Empty and blank names get the text about
    // forbidden letters, not one of their own.
    std::string Name, Problem;
  } const cases[] = {
      {"Optics", ""},
      {"", badLetters},
      {"   ", badLetters},
      {"a/b", badLetters},
      {"a\\b", badLetters},
      {"what?", badLetters},
      {"a:b", badLetters},
      {std::string(20, 'x'), ""},
      {std::string(21, 'x'), tooLong},
      {std::string(21, 'x').replace(0, 1, "/"), badLetters},  // the letters first
      {[] {
         std::string s;
         // Each letter takes two bytes in UTF-8, so a limit of 20 counted in bytes would refuse
         // this name from its eleventh letter on.
         for (int i = 0; i < 20; ++i) s += "\xC3\xA9";  // twenty "é": 40 bytes
         return s;
       }(),
       ""},
      {[] {
         std::string s;
         // One letter more, 21 letters in 42 bytes, is over the limit.
         for (int i = 0; i < 21; ++i) s += "\xC3\xA9";
         return s;
       }(),
       tooLong},
  };
  for (const TCase& c : cases) EXPECT_EQ(CategoryNameProblem(c.Name), c.Problem) << c.Name;
}

TEST_F(ProjectCategoriesDialog, TheTransferChoiceIsAnIdOrANewName) {
  TProjectCategories2* categories = nullptr;
  // Acquire hands out a shared list that is released at the end of the test. It fills from the
  // server later, so the ids below are read after the wait; before it, FindByName could give null.
  A.Api.Categories.Acquire(Project, categories);
  ASSERT_TRUE(Pump([&] { return CustomCategoryNames(*categories) == TNames{"Lasers", "Optics"}; }));
  const int32_t optics = categories->FindByName("Optics")->Id;
  const int32_t lasers = categories->FindByName("Lasers")->Id;
  struct TCase {
    const char* Name;
    std::string Typed;  // empty: the first row by the arrow key
    bool Ok;
    int32_t Id;
    std::string NewName;
  } const cases[] = {
      {"an existing one typed, any case and blanks", " optics ", true, optics, ""},
      {"the first row by the arrow key", "", true, lasers, ""},
      {"a new one, trimmed", "  Prior art ", true, -1, "Prior art"},
      {"cancelled", "Optics", false, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TNames rows;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = dynamic_cast<TTransferToCategoryForm&>(dialog);
      for (int i = 0; i < form.cbCategory->count(); ++i) rows.push_back(form.cbCategory->itemText(i).toStdString());
      form.cbCategory->setFocus();
      // No row is chosen when the dialog opens, so one press of Down lands on the first, Lasers.
      if (c.Typed.empty())
        QTest::keyClick(form.cbCategory, Qt::Key_Down);
      else
        QTest::keyClicks(form.cbCategory->lineEdit(), QString::fromStdString(c.Typed));
      QTest::mouseClick(c.Ok ? form.btnOk : form.btnCancel, Qt::LeftButton);
      return int(QDialog::Rejected);  // only when a check kept it open
    });
    // The start values show what is written. Cancel must leave 0 and "untouched"; an existing
    // category sets its id and empties the name; a new one gives -1 and the trimmed name.
    int32_t id = 0;
    std::string name = "untouched";
    EXPECT_EQ(SelectTransferCategory(nullptr, categories, id, name), c.Ok);
    EXPECT_EQ(rows, (TNames{"Lasers", "Optics"})) << "sorted, built-in categories left out";
    EXPECT_EQ(id, c.Id);
    EXPECT_EQ(name, c.Ok ? c.NewName : "untouched");
  }
  A.Api.Categories.Release(categories);
}

// Another user deletes the category chosen in the transfer dialog while it
// is open. The combo box must not slide onto a neighbour that the user did
// not choose: OK tells the user the category went and chooses nothing,
// while a category chosen afresh is taken as usual.
TEST_F(ProjectCategoriesDialog, ATransferCategoryDeletedWhileChosenIsToldGoneNotSwapped) {
  struct TCase {
    const char* Name;
    int ChooseAfter;  // Down presses after the deletion; 0 to keep the choice
    bool Ok;
    std::string Chosen;
    std::vector<TCategoryBox> Boxes;
  } const cases[] = {
      {"kept and confirmed", 0, false, "", {{"'Mirrors' was deleted by another user", QMessageBox::Information}}},
      {"another chosen afresh", 1, true, "Lasers", {}},
  };
  TProjectCategories2* followed = nullptr;  // as the open project's panes do
  A.Api.Categories.Acquire(Project, followed);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The last case's delete must have reached B's list first: a Mirrors
    // still listed there is the old one, whose id the delete would name.
    ASSERT_TRUE(Pump([&] { return BSees({"Lasers", "Optics"}); }));
    TProjectCategoryRec mirrors;
    mirrors.Name = "Mirrors";
    B.Api.CategoryUpdate(Project, CategoryToStr(mirrors));
    ASSERT_TRUE(Pump([&] { return BSees({"Lasers", "Mirrors", "Optics"}); }));
    const int32_t id = BIdOf("Mirrors");
    std::string shownAfterDelete;
    std::string stuck;  // the wait that ran out, and the rows the box listed then
    std::vector<TCategoryBox> boxes;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = dynamic_cast<TTransferToCategoryForm&>(dialog);
      // Lists the rows for a failure message, such as "[Lasers][Optics]".
      const auto rows = [&form] {
        std::string listed;
        for (int row = 0; row < form.cbCategory->count(); ++row)
          listed += "[" + form.cbCategory->itemText(row).toStdString() + "]";
        return listed;
      };
      // Two presses of Down reach Mirrors only when all three rows are listed.
      if (!Pump([&] { return form.cbCategory->findText("Mirrors") >= 0; })) {
        stuck = "Mirrors never listed: " + rows();
        return int(QDialog::Rejected);
      }
      form.cbCategory->setFocus();
      QTest::keyClick(form.cbCategory, Qt::Key_Down);  // Lasers
      QTest::keyClick(form.cbCategory, Qt::Key_Down);  // Mirrors
      TProjectCategoryRec deleted;
      deleted.Id = static_cast<uint16_t>(id);
      B.Api.CategoryUpdate(Project, CategoryToStr(deleted));
      // The deletion has to reach the open combo box, otherwise OK would be clicked on a category
      // that still exists.
      if (!Pump([&] { return form.cbCategory->findText("Mirrors") < 0; })) {
        stuck = "Mirrors never left: " + rows();
        return int(QDialog::Rejected);
      }
      shownAfterDelete = form.cbCategory->currentText().toStdString();
      // After the deletion no row is chosen although the text still reads "Mirrors", so one press
      // starts from the top and takes Lasers.
      for (int i = 0; i < c.ChooseAfter; ++i) QTest::keyClick(form.cbCategory, Qt::Key_Down);
      // An answer is queued only where a box is expected; a spare one would fail the check in
      // TearDown.
      if (!c.Boxes.empty()) KeepBox(boxes);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);  // only when a check kept it open
    });
    int32_t chosen = 0;
    std::string name = "untouched";
    EXPECT_EQ(SelectProjectTransferCategory(nullptr, A.Api, Project, chosen, name), c.Ok);
    ASSERT_EQ(stuck, "");
    EXPECT_EQ(shownAfterDelete, "Mirrors") << "the box keeps the name of the choice that went";
    EXPECT_EQ(boxes, c.Boxes);
    if (c.Ok) {
      EXPECT_EQ(chosen, BIdOf(c.Chosen));
      EXPECT_EQ(name, "");
    }
    // A typed name that matches no row counts as a new category, so the leftover text "Mirrors"
    // could have been taken for one.
    EXPECT_EQ(ServerCategories(), (TNames{"Lasers", "Optics"})) << "nothing made anew of the name";
  }
  A.Api.Categories.Release(followed);
}

TEST_F(ProjectCategoriesDialog, AnEmptyTransferChoiceKeepsTheDialogOpen) {
  TProjectCategories list;
  std::vector<TCategoryBox> boxes;
  bool openAfterOk = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TTransferToCategoryForm&>(dialog);
    EXPECT_EQ(form.windowTitle(), "Transfer to Category");
    EXPECT_EQ(form.HelpContext(), 30800);
    EXPECT_EQ(form.cbCategory->lineEdit()->maxLength(), 20);
    QTest::keyClicks(form.cbCategory->lineEdit(), "   ");
    KeepBox(boxes);
    // Return in the edit field stands for OK. The box it brings up is answered before keyClick
    // returns, so the next line sees whether the dialog stayed open.
    QTest::keyClick(form.cbCategory->lineEdit(), Qt::Key_Return);
    openAfterOk = form.isVisible();
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return int(QDialog::Accepted);  // not used: Cancel closed it
  });
  // Any value but 0 or -1 would do; it must come back unchanged from the cancelled dialog.
  int32_t id = 5;
  std::string name;
  EXPECT_FALSE(SelectTransferCategory(nullptr, &list, id, name));
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(boxes, (std::vector<TCategoryBox>{{"Select or type a category", QMessageBox::Critical}}));
  EXPECT_EQ(id, 5);
}

}  // namespace
