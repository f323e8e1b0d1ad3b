// The insert link dialog, and the editor's project links, against the
// project server in this process over loopback: "bob" may change the
// project "Linked" and only see "Lens"; the dialog is filled in with keys
// and clicks, its boxes answered by script and their texts kept.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>
#include <memory>

#include "EditorHost.h"
#include "core/RegistryLists.h"
#include "documents/FInsertLink.h"
#include "exchange/ExchangeLive.h"

namespace {

using exchangelive::Pump;
using exchangelive::TLiveClient;

// The exchange dialogs' server: "bob" sees "Lens" and may change "Linked".
class InsertLinkLive : public exchangelive::TExchangeLive {
 protected:
  // The base set-up comes first because Address() is used right after it. The project and bob's
  // right are made once, by the administrator, and every test of the suite shares them. An ASSERT
  // that fails here leaves the function early.
  static void SetUpTestSuite() {
    TExchangeLive::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
    Linked = admin.NewProject("Linked");
    ASSERT_GT(Linked, 0);
    // View and modify together are what put "Linked" on bob's list of link targets. "Lens" stays
    // off that list because he has no modify right there.
    ASSERT_TRUE(admin.Grant(BobId, Linked, pcProjectAccess, prView | prModify));
  }

  // The folder and the right are waited for together. The project test reads the dialog's list
  // straight after SetLinkKind, so both must have reached the client by then.
  void SetUp() override {
    ASSERT_TRUE(LogOn("bob", "bobpw"));
    ASSERT_TRUE(Pump([&] {
      return Api().Folders.FindById(Linked) &&
             Api().Permissions.HasRight(Client->UserId, Linked, pcProjectAccess, prModify);
    }));
  }

  // Clicks OK of the shown dialog; a box that comes is kept. Whether the
  // dialog closed.
  bool PressOk(TInsertLinkForm& form) {
    // The number of boxes kept so far tells afterwards whether the click raised a new one.
    const size_t before = Boxes.size();
    KeepBox();
    ClickOn(form.btnOK);
    // When no box came, the answer queued by KeepBox is still waiting and would be taken by the
    // next modal dialog. Clearing drops every queued answer, so queue nothing else before calling
    // PressOk.
    if (Boxes.size() == before) ClearModalAnswers();
    return !form.isVisible();
  }

  // Set once by SetUpTestSuite and static for that reason; the suite set-up fails unless the
  // server gave an id above 0.
  static inline int32_t Linked = 0;
};

// Gives 0 when no row is current, and also when the row's data is no number, so 0 never stands for
// a chosen project.
int32_t ChosenId(const TInsertLinkForm& form) {
  return form.cboLink->currentIndex() < 0 ? 0 : form.cboLink->currentData().toInt();
}

// Steps through the project list with the arrow keys until `id` is chosen.
bool ArrowTo(TInsertLinkForm& form, int32_t id) {
  form.cboLink->setFocus();
  // Up runs first to reach the top, then Down passes every row. With 3 rows and row 1 current, Up
  // looks at rows 1, 0, 0, 0 and Down at 0, 1, 2, 2. One key more than there are rows is harmless,
  // as the choice stays at the end.
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down})
    for (int i = 0; i <= form.cboLink->count(); ++i) {
      if (ChosenId(form) == id) return true;
      QTest::keyClick(form.cboLink, key);
    }
  // The loop looks before each key, so the effect of the very last key is only seen here.
  return ChosenId(form) == id;
}

std::vector<int32_t> Listed(const TInsertLinkForm& form) {
  std::vector<int32_t> ids;
  for (int row = 0; row < form.cboLink->count(); ++row) ids.push_back(form.cboLink->itemData(row).toInt());
  return ids;
}

}  // namespace

TEST_F(InsertLinkLive, EveryModeAsksForTheLinkedText) {
  for (int mode : {5, 8, 9, 10, 11, 12}) {
    TInsertLinkForm form(&Api());
    form.SetLinkKind(mode);
    form.SetLinkText("");
    bool stayed = false;
    std::string focused;
    // The handler is queued before RunModal, which runs the dialog and returns only when the
    // handler has ended it. The box raised by OK is a second modal dialog inside the first,
    // answered by what PressOk queues.
    AnswerNextModal([&](QDialog&) {
      stayed = !PressOk(form);
      focused = form.focusWidget() ? form.focusWidget()->objectName().toStdString() : "";
      // OK was refused and the dialog is still open, so the handler itself has to end it.
      return int(QDialog::Rejected);
    });
    RunModal(&form);
    EXPECT_TRUE(stayed) << mode;
    EXPECT_EQ(focused, "editText") << mode;
    ASSERT_EQ(Boxes.size(), 1u) << mode;
    EXPECT_EQ(Boxes[0], "Enter hyperlink text") << mode;
    // The check above expects exactly one box for each mode, so the box of this mode must not be
    // counted with the next.
    Boxes.clear();
  }
}

TEST_F(InsertLinkLive, WindowModesShowTheirTargetAndNeedNone) {
  struct TCase {
    int Mode;
    const char* Target;
  } cases[] = {{9, "Project Tours"}, {10, "Project Contents"}, {11, "Project Snippets"}, {12, "Project Resources"}};
  for (const TCase& c : cases) {
    TInsertLinkForm form(&Api());
    form.SetLinkKind(c.Mode);
    form.SetLinkText("Tours here");
    bool closed = false;
    // Both start as the opposite of what is expected, so a handler that never ran fails the test.
    bool comboShown = true, labelShown = false;
    QString label;
    AnswerNextModal([&](QDialog&) {
      // Visibility is read while the dialog is open, because a child of a hidden dialog counts as
      // not visible.
      comboShown = form.cboLink->isVisible();
      labelShown = form.lblLink->isVisible();
      label = form.lblLink->text();
      closed = PressOk(form);
      // Passes on the result the OK click gave the dialog, so RunModal returns Accepted only if
      // the form accepted itself.
      return int(form.result());
    });
    EXPECT_EQ(RunModal(&form), QDialog::Accepted) << c.Mode;
    EXPECT_TRUE(closed);
    EXPECT_FALSE(comboShown);
    EXPECT_TRUE(labelShown);
    EXPECT_EQ(label, c.Target);
    EXPECT_EQ(form.TargetId(), 0);
    EXPECT_EQ(form.LinkText(), "Tours here");
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(InsertLinkLive, ProjectModeListsOnlyModifiableProjectsAndRefusesAFolder) {
  TInsertLinkForm form(&Api());
  form.SetLinkKind(5);
  form.SetLinkText("");
  const std::vector<int32_t> listed = Listed(form);
  EXPECT_NE(std::find(listed.begin(), listed.end(), Linked), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), Lens), listed.end()) << "view right only";

  int32_t target = 0;
  AnswerNextModal([&](QDialog&) {
    // Without a text, OK would ask for the text instead, and the refusal of the folder would not
    // be reached.
    TypeInto(form.editText, "Go there");
    // The work folder above the projects is no project.
    EXPECT_TRUE(ArrowTo(form, testsupport::kWorkFolder));
    EXPECT_FALSE(PressOk(form));
    EXPECT_TRUE(ArrowTo(form, Linked));
    EXPECT_TRUE(PressOk(form));
    target = form.TargetId();
    return int(form.result());
  });
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
  // Exactly one box: the folder was refused and "Linked" was then taken without a question.
  EXPECT_EQ(Boxes, std::vector<std::string>({"Select a project to link to"}));
  EXPECT_EQ(target, Linked);
  EXPECT_EQ(form.LinkText(), "Go there");
}

TEST_F(InsertLinkLive, AddressHistoryMovesAMatchUpAndDropsTheOldest) {
  const std::string key = DocHyperlinksKey(Api().ServerConfig.ServerId, Client->UserId);
  std::vector<std::string> stored;
  for (int i = 15; i >= 1; --i) stored.push_back("http://host" + std::to_string(i) + ".test/");
  // The list runs from newest to oldest: host15, host14, host13, a.test/x, host12 and so on down
  // to host1. That makes 16 entries, with the one to be matched at index 3.
  stored.insert(stored.begin() + 3, "http://a.test/x");
  ASSERT_EQ(stored.size(), 16u);
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, key, stored));

  // Each call opens a new dialog, so it shows the history as stored by the call before. The rows
  // are copied to `shown` before anything is typed; the address is read after the dialog has
  // ended.
  const auto enter = [&](const QString& url, QStringList* shown = nullptr) {
    TInsertLinkForm form(&Api());
    form.SetLinkKind(8);
    form.SetLinkText("text");
    AnswerNextModal([&](QDialog&) {
      if (shown)
        for (int row = 0; row < form.cboLink->count(); ++row) shown->push_back(form.cboLink->itemText(row));
      TypeInto(form.cboLink->lineEdit(), url);
      // What the list completes after the typed text is taken away.
      QTest::keyClick(form.cboLink->lineEdit(), Qt::Key_Delete);
      PressOk(form);
      return int(form.result());
    });
    RunModal(&form);
    return form.Url();
  };

  QStringList shown;
  EXPECT_EQ(enter("HTTP://A.TEST/x", &shown), "HTTP://A.TEST/x");
  EXPECT_EQ(shown.size(), 16);
  EXPECT_EQ(shown[3], "http://a.test/x");
  std::vector<std::string> after;
  ASSERT_TRUE(LoadMRUList(HKEY_CURRENT_USER, key, after));
  ASSERT_EQ(after.size(), 16u) << "moved up, not doubled";
  // The match ignores case, and the spelling just typed replaces the stored one. The entry leaves
  // index 3 for the front, so host15 moves to index 1.
  EXPECT_EQ(after[0], "HTTP://A.TEST/x");
  EXPECT_EQ(after[1], "http://host15.test/");

  EXPECT_EQ(enter("http://new.test/"), "http://new.test/");
  ASSERT_TRUE(LoadMRUList(HKEY_CURRENT_USER, key, after));
  ASSERT_EQ(after.size(), 16u);
  EXPECT_EQ(after[0], "http://new.test/");
  // The new address would make 17 entries with host1 last. The list stays at 16, so host1 goes and
  // host2 is now the oldest.
  EXPECT_EQ(after.back(), "http://host2.test/") << "the oldest dropped";

  // The address prompt alone gives no address and is not remembered.
  EXPECT_EQ(enter("http://"), "");
  ASSERT_TRUE(LoadMRUList(HKEY_CURRENT_USER, key, after));
  EXPECT_EQ(after[0], "http://new.test/");
  // The bare prompt raised no box either, unlike the empty address at the end of this test.
  EXPECT_TRUE(Boxes.empty());

  // Another user on this server has a list of his own.
  EXPECT_NE(DocHyperlinksKey(Api().ServerConfig.ServerId, Client->UserId + 1), key);
  // The server's GUID and the user id follow "MRU" with no separator. A change to any part of the
  // key would leave lists already stored unread.
  EXPECT_EQ(key, "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\MRU" + GuidToString(Api().ServerConfig.ServerId) +
                     std::to_string(Client->UserId) + "\\DocHyperlinks");

  // An empty address is asked for again.
  TInsertLinkForm form(&Api());
  form.SetLinkKind(8);
  form.SetLinkText("text");
  bool stayed = false;
  AnswerNextModal([&](QDialog&) {
    TypeInto(form.cboLink->lineEdit(), "");
    stayed = !PressOk(form);
    return int(QDialog::Rejected);
  });
  RunModal(&form);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Boxes, std::vector<std::string>({"Enter link url"}));
}

TEST_F(InsertLinkLive, ProjectLinkInTheEditorAndAStoredLinkToAProjectThatIsGone) {
  TEditorHost host(&Api());
  host.Type("Read ");
  QString caption;
  AnswerNextModal([&](QDialog& dialog) {
    // The cast is unchecked and holds because the menu command's first modal dialog is the link
    // form.
    auto& form = static_cast<TInsertLinkForm&>(dialog);
    caption = form.windowTitle();
    TypeInto(form.editText, "the lens work");
    EXPECT_TRUE(ArrowTo(form, Linked));
    PressOk(form);
    return int(form.result());
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Insert", "Project Link..."}));
  EXPECT_EQ(caption, "Insert Project Link");
  ASSERT_EQ(host.Frame->Fields().size(), 1u);
  // A copy, since its id and start are used again after later commands have worked on the
  // document.
  const TDocField field = host.Frame->Fields().front();
  EXPECT_EQ(host.TX().FieldType(field.Id), kFieldProjectLink);
  // The same number that SetLinkKind takes for a project link; the target is the project id as
  // decimal text.
  EXPECT_EQ(host.TX().FieldData(field.Id), "5");
  EXPECT_EQ(host.TX().FieldTarget(field.Id), QString::number(Linked));
  // The text names the project by its title, not by the link text typed.
  EXPECT_EQ(host.Frame->GetFieldText(field.Id), "Click to open project 'Linked'");

  // Its properties show the project chosen.
  host.TX().SetSelStart(field.Start);
  int32_t shownProject = 0;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TInsertLinkForm&>(dialog);
    caption = form.windowTitle();
    shownProject = ChosenId(form);
    ClickOn(form.btnCancel);
    return int(form.result());
  });
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Edit", "&Link Properties..."}));
  EXPECT_EQ(caption, "Edit Project Link Properties");
  EXPECT_EQ(shownProject, Linked);

  // A stored link whose project is not there: the question, and Cancel closes.
  host.TX().SetFieldTarget(field.Id, "987654");
  // The caret is put on the field so that Link Properties acts on this link.
  host.TX().SetSelStart(field.Start);
  // Only the box gets an answer; no form is expected after Cancel. Boxes was not cleared in this
  // test, so the single text below also shows that the earlier steps raised none.
  KeepBox(QMessageBox::Cancel);
  ASSERT_TRUE(ClickMenuPath(*host.Frame, {"&Edit", "&Link Properties..."}));
  EXPECT_EQ(Boxes, std::vector<std::string>({"Unable to locate linked project - project may have been deleted or is "
                                             "located on another server"}));
  EXPECT_EQ(host.TX().FieldTarget(field.Id), "987654") << "nothing changed";
}
