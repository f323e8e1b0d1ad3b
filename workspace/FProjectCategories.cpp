/*
 * Runs two modal dialogs on a project's category list: one edits the list, the other picks a
 * category for a transfer. The editor has two modes, told apart by the project id: with -1 its
 * buttons change a caller's list in place, otherwise they send an update and leave the list alone
 * until it changes by itself. In both modes a proxy links the list box to the list, and has to let
 * go of it before the list is released. The picker guards its combo box against a chosen row that
 * vanishes, and settles its results when OK is pressed.
 */
#include "workspace/FProjectCategories.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/records/ProjectCategories.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/IdRows.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/DialogButtons.h"
#include "ui/forms/WindowHelpers.h"

namespace {

void CategoryError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

QPushButton* NewCategoryButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setToolTip(QString::fromUtf8(hint));
  return button;
}

// The adapters append rows as the categories come: the list is sorted again
// once they are in (and after a rename).
void KeepCategoriesSorted(QAbstractItemModel* model, QObject* context) {
  // The sort is queued, so it runs from the event loop once the insert or change is complete. Run
  // inside the signal, it would move rows while other listeners still use the row numbers just
  // announced.
  auto sort = [model] { model->sort(0); };
  // Tying the connections to the context object drops a sort still waiting when the dialog is
  // destroyed.
  QObject::connect(model, &QAbstractItemModel::rowsInserted, context, sort, Qt::QueuedConnection);
  QObject::connect(model, &QAbstractItemModel::dataChanged, context, sort, Qt::QueuedConnection);
}

}  // namespace

std::string CategoryNameProblem(const std::string& text) {
  if (!IsValidFileName(text)) return "Category cannot include the following characters: / \\ | < > * ? \" :";
  // Counts code points, not QString's UTF-16 units: 15 characters outside the basic plane are 30
  // units, yet count as 15 here and pass.
  if (QString::fromStdString(text).toUcs4().size() > kCategoryNameMax) return "Category name exceeds 20 characters";
  return {};
}

// ---- the categories dialog ----------------------------------------------------------

TProjectCategoriesForm::TProjectCategoriesForm(TBrowserClient& client, QWidget* owner)
    : TBaseForm(owner), fClient(client) {
  setObjectName("ProjectCategoriesForm");
  setWindowTitle(QStringLiteral("Project Categories"));
  setToolTip(QStringLiteral(
      "Review or edit project categories (categories are not listed at the Project Corehall tab if they contain no "
      "items)"));
  SetHelpContext(kProjectCategoriesHelp);
  // The controls must exist before the proxy and the connections below, which take their pointers.
  BuildControls();
  fProxy = std::make_unique<TProjectCategoryLBProxy>(lbCategories);
  lbCategories->setSelectionMode(QAbstractItemView::SingleSelection);
  KeepCategoriesSorted(lbCategories->model(), this);
  // A click, a key or a change of the list (a row the server took away)
  // all choose anew.
  connect(lbCategories, &QListWidget::itemSelectionChanged, this, &TProjectCategoriesForm::CategoryChosen);
  connect(editCategoryName, &QLineEdit::textChanged, this, &TProjectCategoriesForm::NameChanged);
  connect(btnAdd, &QPushButton::clicked, this, &TProjectCategoriesForm::AddClicked);
  connect(btnUpdate, &QPushButton::clicked, this, &TProjectCategoriesForm::UpdateClicked);
  connect(btnDelete, &QPushButton::clicked, this, &TProjectCategoriesForm::DeleteClicked);
  // Nothing is selected yet, so this starts the dialog with an empty name, id -1 and the three
  // edit buttons disabled.
  CategoryChosen();
}

TProjectCategoriesForm::~TProjectCategoriesForm() {
  // The proxy goes first, since it was given both the list that is released next and the list box
  // that the base class deletes later.
  fProxy.reset();
  ReleaseProjectList();
}

// Lays the controls out on a grid of three columns, with the list in row 2 beside the edit
// buttons. Column 1 and row 2 take the spare room, so the list grows with the window. The edit
// buttons are connected by the constructor, not here.
void TProjectCategoriesForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  auto* projectLabel = new QLabel(QStringLiteral("Project"), this);
  projectLabel->setObjectName("lblProjectName");
  txtProjectName = new TEllipsisLabel(this);
  txtProjectName->setObjectName("txtProjectName");
  txtProjectName->setToolTip(QStringLiteral("Lists the current project name"));
  txtProjectName->ShowAccelChar = false;
  txtProjectName->SetShowPathEllipsis(false);
  txtProjectName->AutoTextHint = true;
  grid->addWidget(projectLabel, 0, 0);
  grid->addWidget(txtProjectName, 0, 1, 1, 2);

  auto* listLabel = new QLabel(QStringLiteral("Categories"), this);
  lbCategories = new QListWidget(this);
  lbCategories->setObjectName("lbCategories");
  lbCategories->setToolTip(QStringLiteral("Select an item to delete or edit below"));
  listLabel->setBuddy(lbCategories);
  grid->addWidget(listLabel, 1, 0, 1, 3);
  grid->addWidget(lbCategories, 2, 0, 1, 2);

  btnAdd = NewCategoryButton(this, "btnAdd", "&Add", "Click to add the new name above, to the current category list");
  btnUpdate = NewCategoryButton(this, "btnUpdate", "&Update",
                                "Click to update the selected category item with the new name above");
  btnDelete = NewCategoryButton(this, "btnDelete", "&Delete...",
                                "Click to delete the selected category above (existing category items can be "
                                "re-assigned to other categories)");
  auto* side = new QVBoxLayout;
  side->addWidget(btnAdd);
  side->addWidget(btnUpdate);
  side->addWidget(btnDelete);
  side->addStretch();
  grid->addLayout(side, 2, 2);

  auto* nameLabel = new QLabel(QStringLiteral("Name"), this);
  editCategoryName = new QLineEdit(this);
  editCategoryName->setObjectName("editCategoryName");
  editCategoryName->setToolTip(QStringLiteral("Edit the selected category, or type a new name to add above"));
  // The field stops at 20 UTF-16 units, which can't be more than 20 code points, so text from this
  // field passes the length check in CategoryNameProblem.
  editCategoryName->setMaxLength(kCategoryNameMax);
  nameLabel->setBuddy(editCategoryName);
  grid->addWidget(nameLabel, 3, 0);
  grid->addWidget(editCategoryName, 3, 1);

  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName("btnClose");
  // Close accepts because there is nothing left to confirm: each change was made or sent when its
  // button was clicked.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName("btnHelp");
  BindHelpButton(btnHelp);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  buttons->addWidget(btnHelp);
  grid->addLayout(buttons, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  resize(360, 320);
}

void TProjectCategoriesForm::ReleaseProjectList() {
  // Clearing the pointer makes a second call harmless, and in local mode nothing was acquired, so
  // nothing is released. Callers detach the proxy first, or it would be left with a list already
  // given back.
  if (fAcquired) fClient.Categories.Release(fAcquired);
  fAcquired = nullptr;
}

void TProjectCategoriesForm::SetProject(int32_t projectId) {
  // The order matters when the dialog changes project: the proxy drops the old list, that list is
  // released, and then the new one is acquired and shown.
  fProxy->SetData(nullptr);
  ReleaseProjectList();
  fProjectId = projectId;
  fClient.Categories.Acquire(projectId, fAcquired);
  // The same object seen through its base type. The button handlers work on fCategories alone, so
  // they need not know which mode supplied it.
  fCategories = fAcquired;
  fProxy->SetData(fCategories);
  txtProjectName->SetCaption(QString::fromStdString(fClient.Folders.GetPath(projectId)));
  // Called directly, because swapping lists need not change the selection and so need not raise
  // the signal that normally leads here.
  CategoryChosen();
}

void TProjectCategoriesForm::SetCategories(TProjectCategories* categories) {
  fProxy->SetData(nullptr);
  ReleaseProjectList();
  // -1 marks local mode. Add, Update and Delete test it to decide between changing the list and
  // sending to the server.
  fProjectId = -1;
  fCategories = categories;
  // The list box follows the list's announcements: a list made for the
  // dialog that announces nothing yet announces as a project's does.
  if (fCategories && fCategories->HookId == 0) fCategories->HookId = hidCategories;
  fProxy->SetData(fCategories);
  CategoryChosen();
}

void TProjectCategoriesForm::ShowForProject(TBrowserClient& client, QWidget* owner, int32_t projectId) {
  // The form lives on the stack for the modal run, so its destructor hands the project's list back
  // when this returns.
  TProjectCategoriesForm form(client, owner);
  form.SetProject(projectId);
  RunModal(&form);
}

void TProjectCategoriesForm::EditList(TBrowserClient& client, QWidget* owner, TProjectCategories& categories) {
  TProjectCategoriesForm form(client, owner);
  form.SetCategories(&categories);
  RunModal(&form);
}

// ---- choosing and typing ----------------------------------------------------------------

void TProjectCategoriesForm::CategoryChosen() {
  if (lbCategories->selectedItems().isEmpty()) {
    editCategoryName->clear();
    btnDelete->setEnabled(false);
    fSelectedId = -1;
  } else {
    fSelectedId = fProxy->GetSelectedId();
    // A row whose record can't be found leaves the name empty; the null check keeps the lookup
    // from being read through.
    const TProjectCategoryRec* rec = fCategories ? fCategories->ItemById(fSelectedId) : nullptr;
    editCategoryName->setText(rec ? QString::fromStdString(rec->Name) : QString());
    btnDelete->setEnabled(true);
  }
  // These two come last on purpose. Clearing or setting the name above raises textChanged, and
  // NameChanged then enables the buttons; disabling them here leaves them off until the text
  // changes again.
  btnUpdate->setEnabled(false);
  btnAdd->setEnabled(false);
}

void TProjectCategoriesForm::NameChanged() {
  btnAdd->setEnabled(true);
  // A rename needs a selected row to act on, while an add needs just the text.
  btnUpdate->setEnabled(!lbCategories->selectedItems().isEmpty());
}

bool TProjectCategoriesForm::ValidateName() {
  const std::string problem = CategoryNameProblem(editCategoryName->text().toStdString());
  if (problem.empty()) return true;
  CategoryError(problem);
  return false;
}

void TProjectCategoriesForm::SendCategory(int32_t id, const std::string& name) {
  TProjectCategoryRec category;
  // The record holds a 16-bit id. 0 and ids taken from a record pass unchanged, but -1 would
  // become 65535, so callers must not pass the "nothing selected" value.
  category.Id = static_cast<uint16_t>(id);
  category.Name = name;
  fClient.CategoryUpdate(fProjectId, CategoryToStr(category));
}

// ---- the buttons ----------------------------------------------------------------------

void TProjectCategoriesForm::AddClicked() {
  if (!fCategories || !ValidateName()) return;
  const std::string name = Trim(editCategoryName->text().toStdString());
  // The built-in names are tested before the duplicate search, so the user reads that the name is
  // reserved rather than that it exists.
  if (SameText(name, TProjectCategories::kUnknownName) || SameText(name, TProjectCategories::kUnbookmarkedName)) {
    CategoryError(fmt::sprintf("Category name '%s' is reserved - choose another", name));
    return;
  }
  if (fCategories->FindByName(name)) {
    MessageDlg(fmt::sprintf("Category %s already exists", name), TMsgDlgType::Information, QMessageBox::Ok);
    editCategoryName->setFocus();
    return;
  }
  // The name has been copied by now, so emptying the field along with the selection loses nothing.
  lbCategories->clearSelection();
  // clearSelection raises no signal when no row was selected, which is the usual case for an add.
  // Without this call the typed name would stay and Add would remain enabled.
  CategoryChosen();
  if (fProjectId == -1) {
    int32_t id = 0;
    // The id handed back is not needed, as the new row reaches the list box through the list's own
    // announcement.
    fCategories->FindOrAdd(name, id);
  } else {
    SendCategory(0, name);
  }
}

void TProjectCategoriesForm::UpdateClicked() {
  const TProjectCategoryRec* rec = fCategories ? fCategories->ItemById(fSelectedId) : nullptr;
  // ValidateName opens a message box just when it fails, and then this returns. So rec is still
  // the record found above when its fields are read below.
  if (!rec || !ValidateName()) return;
  const int32_t id = rec->Id;
  const std::string name = Trim(editCategoryName->text().toStdString());
  // A name that SameText holds equal to the current one skips the search, which would find this
  // very category and refuse the rename.
  if (!SameText(name, rec->Name) && fCategories->FindByName(name)) {
    MessageDlg(fmt::sprintf("Category %s already exists", name), TMsgDlgType::Information, QMessageBox::Ok);
    editCategoryName->setFocus();
    return;
  }
  if (fProjectId == -1) {
    fCategories->Rename(id, name);
  } else {
    SendCategory(id, name);
  }
}

void TProjectCategoriesForm::DeleteClicked() {
  const TProjectCategoryRec* rec = fCategories ? fCategories->ItemById(fSelectedId) : nullptr;
  if (!rec) return;
  // The question lets the server's messages in: the entry is found again
  // by its id after it, and what went meanwhile is told, not sent.
  const int32_t id = rec->Id;
  // Copied because rec may no longer point at an entry after the question, while TellGone still
  // needs the name.
  const std::string name = rec->Name;
  // Taken before the question opens, so that it can tell afterwards whether the same session still
  // lasts.
  const TSessionMark session(fClient);
  if (MessageDlg(fmt::sprintf("Delete category \"%s\"?", name), TMsgDlgType::Confirmation,
                 QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  // Local mode has no session to check. Otherwise the session is tested before FindById, so the
  // list is searched only while the session it belongs to lasts.
  if (fProjectId == -1) {
    fCategories->DeleteId(id);
  } else if (!session.Lasts() || !fCategories->FindById(id)) {
    TellGone(session, name);
  } else {
    SendCategory(id, {});
  }
}

// ---- the transfer dialog -------------------------------------------------------------

TTransferToCategoryForm::TTransferToCategoryForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("TransferToCategoryForm");
  setWindowTitle(QStringLiteral("Transfer to Category"));
  setToolTip(QStringLiteral("Type a new category for this bookmark, or select from the existing list for this project"));
  SetHelpContext(kTransferToCategoryHelp);
  auto* grid = new QGridLayout(this);
  lblCategory = new QLabel(QStringLiteral("Category"), this);
  lblCategory->setObjectName("lblCategory");
  cbCategory = new QComboBox(this);
  cbCategory->setObjectName("cbCategory");
  // Must come before lineEdit() is used: a plain combo box has no line edit, so it is the proxy
  // that has to make this one editable.
  fProxy = std::make_unique<TProjectCategoryCBProxy>(cbCategory);
  cbCategory->lineEdit()->setMaxLength(kCategoryNameMax);
  // Without this, Enter would add the typed text as a row of its own, with no category behind it.
  cbCategory->setInsertPolicy(QComboBox::NoInsert);
  KeepCategoriesSorted(cbCategory->model(), this);
  // Connected after the combo box's own handlers, so that these run once it
  // has moved its choice.
  connect(cbCategory->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { ChosenRowLeaving(first, last); });
  // Two signals are needed. The row's id and text can be read only before the removal, and the box
  // can be corrected only after it has moved to a neighbour.
  connect(cbCategory->model(), &QAbstractItemModel::rowsRemoved, this, [this] { KeepGoneChoiceShown(); });
  lblCategory->setBuddy(cbCategory);
  grid->addWidget(lblCategory, 0, 0);
  grid->addWidget(cbCategory, 0, 1);
  grid->addLayout(NewOkCancelRow(this, btnOk, btnCancel), 1, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  resize(300, 90);
}

// The combo box is a child widget, deleted by the base class after this body, so the proxy ends
// while its box still exists.
TTransferToCategoryForm::~TTransferToCategoryForm() { fProxy.reset(); }

void TTransferToCategoryForm::SetCategories(TProjectCategories* categories) {
  fProxy->SetData(categories);
}

// Another user's delete removes the chosen row while the dialog is open. The
// combo box would then show a neighbour, and OK would move the items there
// without the user having chosen it.
void TTransferToCategoryForm::ChosenRowLeaving(int first, int last) {
  const int row = cbCategory->currentIndex();
  // With row 2 chosen, the removal of rows 0 to 1 stops here and that of rows 2 to 4 goes on. With
  // no choice the row is -1, which is below any first row.
  if (row < first || row > last) return;
  const QString shown = cbCategory->currentText();
  if (shown != cbCategory->itemText(row)) return;  // the user has typed since
  // Read now, as after the removal this row number belongs to another category or to none.
  fGoneId = static_cast<int32_t>(RowId(*cbCategory->model(), row));
  fGoneName = shown;
  fGoneToShow = true;
}

void TTransferToCategoryForm::KeepGoneChoiceShown() {
  // This runs after each removal, but acts only when ChosenRowLeaving has just marked the chosen
  // row, and once for each mark.
  if (!fGoneToShow) return;
  fGoneToShow = false;
  // Keeps the combo box from reporting this correction as a new choice.
  const QSignalBlocker quiet(cbCategory);
  // The index is reset before the text is set, because setting it to -1 empties the edit field.
  cbCategory->setCurrentIndex(-1);
  cbCategory->setEditText(fGoneName);
}

void TTransferToCategoryForm::done(int result) {
  if (result == QDialog::Accepted) {
    const std::string typed = Trim(cbCategory->currentText().toStdString());
    if (typed.empty()) {
      CategoryError("Select or type a category");
      return;
    }
    fChosenName = typed;
    fCategoryId = fProxy->GetSelectedId();
    // The name of the category that went stands for it, not for a new one.
    if (fCategoryId <= 0 && fGoneId > 1 && SameText(typed, Trim(fGoneName.toStdString()))) fCategoryId = fGoneId;
    // Typing "Patents" with no such category gives an id of 0 or less and the new name "Patents".
    // If category 7 of that name was chosen and then removed, the id is 7 and the new name is
    // empty.
    fNewCategoryName = fCategoryId > 0 ? std::string() : typed;
  }
  TBaseForm::done(result);
}

namespace {

bool RunTransferForm(QWidget* owner, TProjectCategories* categories, int32_t& categoryId, std::string& categoryName,
                     std::string& chosenName) {
  TTransferToCategoryForm form(owner ? owner : DialogOwner());
  form.SetCategories(categories);
  // The caller's variables are written after OK only; on Cancel they keep their values.
  if (RunModal(&form) != QDialog::Accepted) return false;
  categoryId = form.CategoryId();
  categoryName = form.NewCategoryName();
  chosenName = form.ChosenName();
  return true;
}

}  // namespace

bool SelectTransferCategory(QWidget* owner, TProjectCategories* categories, int32_t& categoryId,
                            std::string& categoryName) {
  // The shown name is dropped here, since this variant makes no second lookup and has no message
  // to put it in.
  std::string chosen;
  return RunTransferForm(owner, categories, categoryId, categoryName, chosen);
}

bool SelectProjectTransferCategory(QWidget* owner, const TBrowserClient& client, int32_t projectId,
                                   int32_t& categoryId, std::string& categoryName) {
  // The mark has to predate the dialog, or a session that ended while it was open would go
  // unnoticed.
  const TSessionMark session(client);
  // A project whose list this client does not follow offers no categories:
  // the user can still type a new one.
  std::string chosen;
  if (!RunTransferForm(owner, client.Categories.Peek(projectId), categoryId, categoryName, chosen)) return false;
  // A new category travels by its name; the built-in ones are never deleted.
  if (categoryId <= 1 && session.Lasts()) return true;
  // Reached with an id above 1, or with any id once the session has ended. If category 7 was
  // deleted while the dialog was open, the lookup finds nothing and the user is told. The out
  // values are already written by then, so the caller must go by the return value.
  if (SessionRecord(session, client.Categories, projectId, categoryId).Get()) return true;
  TellGone(session, chosen);
  return false;
}
