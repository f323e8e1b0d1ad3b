// The new-document dialog: the stored name and the checks of its fields,
// the dialog driven by keys and clicks over a project of the server on
// loopback, and its template box following the project's resources.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "documents/DocTemplates.h"
#include "documents/FNewDocument.h"
#include "documents/NewDocumentRules.h"
#include "exchange/EditResourceLiveFixture.h"
#include "server/PackedIds.h"
#include "ui/adapters/ProjectCategoryProxies.h"

using namespace editrestest;

// The first two tests call the naming and field-check functions directly with tables of inputs.
// The NewDocumentLive tests store documents on a test server, then run the form inside RunModal
// with a handler queued beforehand. That handler types and clicks while the form is open, and
// message boxes are answered by further handlers queued just before the click that raises them.
// What the form hands back is read after it closes. The last test drives the template box's proxy
// with a list and hub of its own, without a server.
TEST(NewDocumentRules, TheNameIsStoredAsADocumentFile) {
  const struct {
    const char* Typed;
    const char* Stored;
  } cases[] = {
      {"report.TXW", "report.txw"}, {"report.txw", "report.txw"}, {"report", "report.txw"},
      {"report.doc", "report.txw"}, {"  report  ", "report.txw"}, {"a.b.c", "a.b.txw"},
      {"report.txw.doc", "report.txw.txw"},
  };
  // The name is trimmed and its last extension gives way to .txw, in lower case. Earlier dots
  // stay, so "a.b.c" becomes "a.b.txw" and "report.txw.doc" becomes "report.txw.txw"; with no dot
  // the extension is added.
  for (const auto& c : cases) EXPECT_EQ(NewDocumentFileName(c.Typed), c.Stored) << c.Typed;
}

// The check stops at the first bad field: name, then description, then category. The "a:b" row has
// an empty description and category too, yet the name is what gets reported. Blanks and the
// untouched prompt texts count as empty, and the type changes only the wording about a missing
// name. Reserved categories match whatever their case and surrounding spaces, but only as a whole,
// so "Unknowns" passes.
TEST(NewDocumentRules, FieldsAreCheckedInTurn) {
  const std::string forbidden = "Filenames cannot contain the following characters: /\\|<>*?\":[]";
  const struct {
    const char *Name, *Description, *Category;
    int Type;
    TNewDocumentField Field;
    std::string Text;
  } cases[] = {
      {"", "d", "c", kNewTypeTemplate, TNewDocumentField::FileName, "Enter a file name for the new template"},
      {"  ", "d", "c", kNewTypeDocument, TNewDocumentField::FileName, "Enter a file name for the new document"},
      {kFileNamePrompt, "d", "c", kNewTypeNone, TNewDocumentField::FileName, "Enter a file name"},
      {"a/b", "d", "c", kNewTypeDocument, TNewDocumentField::FileName, forbidden},
      {"a[1]", "d", "c", kNewTypeDocument, TNewDocumentField::FileName, forbidden},
      {"a:b", "", "", kNewTypeDocument, TNewDocumentField::FileName, forbidden},
      {"a", " ", "c", kNewTypeDocument, TNewDocumentField::Description, "Enter a description"},
      {"a", kDescriptionPrompt, "c", kNewTypeDocument, TNewDocumentField::Description, "Enter a description"},
      {"a", "d", "", kNewTypeDocument, TNewDocumentField::Category,
       "Choose an existing category, or type a new category name"},
      {"a", "d", "< select or type a category >", kNewTypeDocument, TNewDocumentField::Category,
       "Choose an existing category, or type a new category name"},
      {"a", "d", "UNKNOWN", kNewTypeDocument, TNewDocumentField::Category,
       "Category name 'UNKNOWN' is reserved - choose another"},
      {"a", "d", " unbookmarked NAVIGATION list ", kNewTypeDocument, TNewDocumentField::Category,
       "Category name 'unbookmarked NAVIGATION list' is reserved - choose another"},
      {"a", "d", "Unknowns", kNewTypeDocument, TNewDocumentField::None, ""},
      {"report.doc", "Plans", "Drafts", kNewTypeNone, TNewDocumentField::None, ""},
  };
  for (const auto& c : cases) {
    // The three inputs name the failing row, since every row runs through the same two
    // expectations.
    SCOPED_TRACE(std::string(c.Name) + "|" + c.Description + "|" + c.Category);
    const TNewDocumentCheck check = CheckNewDocumentFields(c.Name, c.Description, c.Category, c.Type);
    EXPECT_EQ(check.Field, c.Field);
    EXPECT_EQ(check.Text, c.Text);
  }
}

namespace {

class NewDocumentLive : public EditResourceLive {
 protected:
  void SetUp() override {
    EditResourceLive::SetUp();
    // A skip or a fatal failure in the base SetUp returns here normally, so it has to be asked
    // about before the hub and the folder tree are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The client's lists announce on the main hub, as the program's do.
    SetMainHub(&A.Hub());
    LoadFolderTree();
  }
  // A record as the dialog gets it for something new: the Id stays 0 and no category is chosen.
  // The flag 0x40 is there so that the tests can see it survive, alone for a document and as 0x50
  // for a template.
  TEnumResource NewRecord() const {
    TEnumResource record;
    record.FileName = "untitled";
    record.Flags = 0x40;
    record.CategoryId = -1;
    return record;
  }
  // Returns the new resource's id. The flags decide whether the template box lists it, so the
  // callers choose them with care.
  int32_t StoreDocument(const std::string& description, const std::string& fileName, uint8_t flags) {
    return UploadResource(A, Project, description, fileName, Compressed("text"), flags);
  }
  // Each box the dialog opens is answered with `button`, its text kept.
  void AnswerBox(int button) {
    // The handler must be queued before the click that opens the box, because that click does not
    // return until the box is closed. A dialog that is not a message box adds nothing to Said, so
    // the comparison with the expected text then fails.
    AnswerNextModal([this, button](QDialog& dialog) {
      if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) Said.push_back(box->text().toStdString());
      return button;
    });
  }
  // Replaces the whole content by keys, as a user would, so the field's own focus and edit
  // handling runs. An empty text just leaves the field empty.
  static void TypeInto(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);  // focused: a prompt gives way
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // On the button's circle, where a click always lands.
  static void Pick(QRadioButton* radio) { QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2)); }
  static QStringList Rows(const QComboBox* combo) {
    QStringList rows;
    for (int i = 0; i < combo->count(); ++i) rows << combo->itemText(i);
    return rows;
  }
  // Texts of the boxes met so far, in order. It only grows, so a test clears it before each click
  // whose boxes it wants to compare.
  std::vector<std::string> Said;
};

}  // namespace

// Walks one dialog from a missing name to a successful OK. The steps build on each other: each
// mends what the last box complained of, so the next check in turn is reached.
TEST_F(NewDocumentLive, OkChecksEachFieldWhereTheUserTypes) {
  TNewDocumentForm form(A.Api);
  form.SetData(Project, NewRecord());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("New Document or Template"));
  EXPECT_EQ(form.txtProject->text().toStdString(), A.Api.Folders.GetName(Project));
  EXPECT_EQ(form.editFilename->text(), QStringLiteral("untitled"));
  EXPECT_EQ(form.editDescription->text(), QString::fromLatin1(kDescriptionPrompt));
  EXPECT_EQ(form.cbCategory->currentText(), QString::fromLatin1(kCategoryPrompt));

  // Each step: what the user changes, then OK; the box it meets and where
  // the caret is put.
  struct TStep {
    std::function<void()> Change;
    std::string Said;  // empty: the dialog closes
    // The field expected to hold the focus after the box; null for the step that closes the
    // dialog.
    QWidget* Focus;
  };
  // Noted while the dialog is open and asserted afterwards, since a closed form's fields no longer
  // count as visible.
  bool shownAsDocument = false, passwordShown = false;
  // Runs inside RunModal below, so the locals it captures by reference are still alive.
  AnswerNextModal([&](QDialog&) {
    // Qt gives keyboard focus only within the active window, and both the prompts and the focus
    // checks depend on it.
    QApplication::setActiveWindow(&form);
    shownAsDocument = form.radioDocument->isChecked() && form.GetDocumentType() == kNewTypeDocument;
    passwordShown = form.editPassword->isVisible();
    // The second step leaves the name empty and changes only the type, so the same complaint must
    // come back with "document" in place of "template".
    const TStep steps[] = {
        {[&] {
           Pick(form.radioTemplate);
           TypeInto(form.editFilename, {});
         },
         "Enter a file name for the new template", form.editFilename},
        {[&] { Pick(form.radioDocument); }, "Enter a file name for the new document",
         form.editFilename},
        {[&] { TypeInto(form.editFilename, QStringLiteral("a/b")); },
         "Filenames cannot contain the following characters: /\\|<>*?\":[]", form.editFilename},
        {[&] { TypeInto(form.editFilename, QStringLiteral("report.TXW")); }, "Enter a description",
         form.editDescription},
        {[&] { TypeInto(form.editDescription, QStringLiteral("Quarterly report")); },
         "Choose an existing category, or type a new category name", form.cbCategory},
        {[&] { TypeInto(form.cbCategory->lineEdit(), QStringLiteral("UNKNOWN")); },
         "Category name 'UNKNOWN' is reserved - choose another", form.cbCategory},
        {[&] {
           TypeInto(form.cbCategory->lineEdit(), QStringLiteral("Drafts"));
           TypeInto(form.editPassword, QStringLiteral("s3cret"));
         },
         "", nullptr},
    };
    for (const TStep& step : steps) {
      SCOPED_TRACE(step.Said);
      step.Change();
      Said.clear();
      // The last step expects no box, so no answer is queued for it; one left over would be
      // waiting for some later dialog.
      if (!step.Said.empty()) AnswerBox(QMessageBox::Ok);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      // The closing step has no box and no focus to compare; the outcome is judged after RunModal.
      if (step.Said.empty()) break;
      // Comparing the whole vector also proves that one click raised exactly one box, not one for
      // each bad field.
      EXPECT_EQ(Said, std::vector<std::string>{step.Said});
      EXPECT_TRUE(form.isVisible());
      // An editable combo box may pass the focus to its inner line edit, whose parent is the
      // combo, so either widget is accepted.
      EXPECT_TRUE(form.focusWidget() == step.Focus || form.focusWidget()->parentWidget() == step.Focus);
    }
    return int(QDialog::Rejected);  // only when OK failed to close it
  });
  // The handler itself returns Rejected, so Accepted can only come from the OK click having closed
  // the form.
  ASSERT_EQ(RunModal(&form), QDialog::Accepted);
  EXPECT_TRUE(shownAsDocument);
  EXPECT_TRUE(passwordShown);
  const TEnumResource& record = form.Resource();
  // Typed as "report.TXW"; the record carries the normalised name.
  EXPECT_EQ(AddedFileName(record), "report.txw");
  EXPECT_EQ(StoredFileName(record), "report.txw");
  EXPECT_EQ(record.Description, "Quarterly report");
  EXPECT_EQ(record.TypeText, "Internal Project Document");
  EXPECT_EQ(record.Application, "Inbuilt document editor");
  // A document keeps the flags it came with, and the Id stays 0, which marks it as not yet stored.
  EXPECT_EQ(record.Flags, 0x40);
  EXPECT_EQ(record.Id, 0);
  // The category text, the password and the type are asked of the form itself, beside the record.
  EXPECT_EQ(form.CategoryText(), "Drafts");
  EXPECT_EQ(form.Password(), "s3cret");
  EXPECT_EQ(form.GetDocumentType(), kNewTypeDocument);
  EXPECT_EQ(form.GetSelectedTemplate(), nullptr);
}

// Choosing the template type adds 0x10 to the record's flags, so 0x40 becomes 0x50. The second
// half opens the form on a record that already has an Id, where the password field is hidden.
TEST_F(NewDocumentLive, ATemplateGetsTheTemplateFlagsAndAStoredOneNoPassword) {
  TNewDocumentForm form(A.Api);
  form.SetData(Project, NewRecord());
  AnswerNextModal([&](QDialog&) {
    QApplication::setActiveWindow(&form);
    Pick(form.radioTemplate);
    TypeInto(form.editFilename, QStringLiteral("minutes"));
    TypeInto(form.editDescription, QStringLiteral("Minutes"));
    TypeInto(form.cbCategory->lineEdit(), QStringLiteral("Meetings"));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  ASSERT_EQ(RunModal(&form), QDialog::Accepted);
  EXPECT_EQ(form.Resource().Flags, 0x50);
  EXPECT_EQ(AddedFileName(form.Resource()), "minutes.txw");
  EXPECT_EQ(form.GetDocumentType(), kNewTypeTemplate);

  TEnumResource stored = NewRecord();
  // Any Id other than 0 will do here; nothing is looked up on the server by it.
  stored.Id = 77;
  TNewDocumentForm again(A.Api);
  again.SetData(Project, stored);
  // The form has to be shown, since isVisible is false for every child of a hidden window and the
  // next check would prove nothing.
  again.show();
  EXPECT_FALSE(again.editPassword->isVisible());
  EXPECT_EQ(again.editFilename->text(), QStringLiteral("untitled"));
}

// The stored "existing.txw" is met by typing "Existing.TXW", so the clash is found regardless of
// case. No and Cancel both keep the dialog open, and Yes turns the new record into a replacement
// of the stored one.
TEST_F(NewDocumentLive, ANameTheProjectHasIsAskedAbout) {
  const int32_t existing = StoreDocument("Old notes", "existing.txw", 0);
  const TEnumResource listed = Listed(A, existing);  // the form's list holds it
  TNewDocumentForm form(A.Api);
  form.SetData(Project, NewRecord());
  AnswerNextModal([&](QDialog&) {
    QApplication::setActiveWindow(&form);
    TypeInto(form.editFilename, QStringLiteral("Existing.TXW"));
    TypeInto(form.editDescription, QStringLiteral("New notes"));
    TypeInto(form.cbCategory->lineEdit(), QStringLiteral("Notes"));
    // The question quotes the name after normalising: the typed capital stays and only the
    // extension is lowered.
    const std::string question = "Document 'Existing.txw' already exists - overwrite?";
    // No: back to the name; Cancel: the dialog stays as it is.
    for (int button : {int(QMessageBox::No), int(QMessageBox::Cancel)}) {
      SCOPED_TRACE(button);
      Said.clear();
      // Moves the focus off the name first, so that finding it there after No shows that the
      // dialog put it back.
      QTest::mouseClick(form.editDescription, Qt::LeftButton);
      AnswerBox(button);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      EXPECT_EQ(Said, std::vector<std::string>{question});
      EXPECT_TRUE(form.isVisible());
      // Only No promises a place for the caret; after Cancel just the open dialog is checked.
      if (button == QMessageBox::No) EXPECT_EQ(form.focusWidget(), form.editFilename);
    }
    Said.clear();
    AnswerBox(QMessageBox::Yes);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    EXPECT_EQ(Said, std::vector<std::string>{question});
    return int(QDialog::Rejected);
  });
  ASSERT_EQ(RunModal(&form), QDialog::Accepted);
  // Yes: the stored record, to be replaced, with what the dialog says.
  EXPECT_EQ(form.Resource().Id, existing);
  // The Id comes from the stored record while the description and the added name come from the
  // fields. The stored file name stays that of the listed record, so the two names differ here.
  EXPECT_EQ(form.Resource().Description, "New notes");
  EXPECT_EQ(AddedFileName(form.Resource()), "Existing.txw");
  EXPECT_EQ(StoredFileName(form.Resource()), StoredFileName(listed));
}

// Only usable templates are listed. Of the five, 0x10 and 0x50 appear; 0x00 lacks the template bit
// 0x10, and 0x12 and 0x90 have it but are kept out by their extra bits 0x02 and 0x80.
TEST_F(NewDocumentLive, TheTemplateBoxFollowsTheProjectsResources) {
  const int32_t monthly = StoreDocument("Monthly report", "monthly.txw", 0x10);
  StoreDocument("Marked template", "marked.txw", 0x12);
  StoreDocument("Hidden template", "hidden.txw", 0x90);
  StoreDocument("Plain document", "plain.txw", 0x00);
  const int32_t weekly = StoreDocument("Weekly", "weekly.txw", 0x50);
  Listed(A, weekly);

  TNewDocumentForm form(A.Api);
  form.SetData(Project, NewRecord());
  form.show();
  QApplication::setActiveWindow(&form);
  const QStringList first = {"Blank Document", "Monthly report", "Weekly"};
  // The rows can arrive after the form is shown, so the test pumps until they match. It is an
  // ASSERT because the key press below relies on this order.
  ASSERT_TRUE(Pump([&] { return Rows(form.cbTemplates) == first; })) << Rows(form.cbTemplates).join('|').toStdString();
  EXPECT_FALSE(form.cbTemplates->isEditable());
  EXPECT_EQ(form.cbTemplates->currentIndex(), 0);
  EXPECT_EQ(form.GetSelectedTemplate(), nullptr) << "Blank Document stands for none";

  form.cbTemplates->setFocus();
  // One step down from "Blank Document" at row 0 reaches "Monthly report" at row 1, the first row
  // that stands for a real resource.
  QTest::keyClick(form.cbTemplates, Qt::Key_Down);
  ASSERT_NE(form.GetSelectedTemplate(), nullptr);
  EXPECT_EQ(form.GetSelectedTemplate()->Id, monthly);

  // A template stored meanwhile comes; the chosen one, marked deleted, goes
  // and leaves no choice; one removed goes too.
  StoreDocument("Later", "later.txw", 0x10);
  ASSERT_TRUE(Pump([&] { return Rows(form.cbTemplates).contains("Later"); }));
  // The last argument tells the two deletions apart: 1 marks the resource deleted, 2 further down
  // removes it. The box must drop the row either way.
  A.Api.ResourceDeletePend(Project, PackIds({monthly}), 1);
  ASSERT_TRUE(Pump([&] { return !Rows(form.cbTemplates).contains("Monthly report"); }));
  EXPECT_EQ(form.GetSelectedTemplate(), nullptr);
  A.Api.ResourceDeletePend(Project, PackIds({weekly}), 2);
  // The whole list is compared, so "Blank Document" must have stayed and no hidden entry may have
  // slipped in.
  ASSERT_TRUE(Pump([&] { return Rows(form.cbTemplates) == QStringList({"Blank Document", "Later"}); }))
      << Rows(form.cbTemplates).join('|').toStdString();
  EXPECT_TRUE(Errors.empty());
}

// Checks the proxy without a form: it fills the box from the list, follows the list's
// announcements over the hub, and restores the box's editable state when destroyed.
TEST(DocTemplateBox, TakesTheBoxOverAndGivesItBack) {
  TEnumResources list;
  // The list announces its changes under this hook, and the hub has to be the main one before the
  // proxy is made for them to reach it.
  list.HookId = hidResources;
  THooks hub(MainHubFirst, MainHubLast);
  SetMainHub(&hub);
  QComboBox combo;
  // Starts editable so that both the proxy's change and its undoing can be seen.
  combo.setEditable(true);
  // Merging an id the list already holds updates that entry, which is how the later calls turn 4
  // into a template and 3 into a plain document.
  auto add = [&](int32_t id, const char* description, uint8_t flags) {
    auto r = std::make_unique<TEnumResource>();
    r->Id = id;
    r->Description = description;
    r->Flags = flags;
    list.Merge(std::move(r));
  };
  // Added before the proxy exists, so it shows up only if the proxy also reads what the list
  // already holds.
  add(3, "Three", 0x10);
  {
    TDocTemplateCBProxy proxy(&list, &combo);
    EXPECT_FALSE(combo.isEditable());
    add(5, "Five", 0x10);
    add(4, "Four", 0x00);
    // "Blank Document", "Three" and "Five"; "Four" has no template bit yet.
    EXPECT_EQ(combo.count(), 3);
    // An update that makes it a template lists it; one that ends it removes it.
    add(4, "Four", 0x10);
    add(3, "Three", 0x00);
    QStringList rows;
    for (int i = 0; i < combo.count(); ++i) rows << combo.itemText(i);
    EXPECT_EQ(rows, QStringList({"Blank Document", "Five", "Four"}));
    // The index counts the box's rows, "Blank Document" at 0 included, so "Four" is at 2. An id
    // that is not listed gives -1.
    EXPECT_EQ(proxy.IndexOfId(4), 2);
    EXPECT_EQ(proxy.IndexOfId(3), -1);
    list.Clear();
    EXPECT_EQ(combo.count(), 0) << "cleared, Blank Document too";
  }
  EXPECT_TRUE(combo.isEditable());
  // The hub is a local, so it is taken out of use before it is destroyed.
  SetMainHub(nullptr);
}
