/*
 * Mirrors a project's category list into two Qt controls through their item models, with rows
 * found by category id. SetData attaches the adapter, and events then arrive in the step
 * overrides: an add, rename or delete touches one row, while Loaded rebuilds the control from the
 * whole list. The combo box also carries a pending id, which SelectCategory sets and Loaded tries
 * to satisfy.
 */
#include "ui/adapters/ProjectCategoryProxies.h"

#include <QLineEdit>

#include "ui/adapters/IdRows.h"

namespace {

// Categories 0 (unbookmarked) and 1 (the default) are built in.
bool Listed(int32_t id) { return id > 1; }

QString NameOf(const TProjectCategoryRec& rec) { return QString::fromStdString(rec.Name); }

void AddCategory(QAbstractItemModel& model, intptr_t data) {
  const auto* rec = reinterpret_cast<const TProjectCategoryRec*>(data);
  if (rec && Listed(rec->Id)) AppendIdRow(model, NameOf(*rec), rec->Id);
}

void RenameCategory(QAbstractItemModel& model, intptr_t data) {
  if (const auto* rec = reinterpret_cast<const TProjectCategoryRec*>(data)) SetIdRowText(model, rec->Id, NameOf(*rec));
}

void AddAll(QAbstractItemModel& model, const TProjectCategories* categories) {
  for (int i = 0; categories && i < categories->Count(); ++i) {
    const TProjectCategoryRec* rec = categories->GetItem(i);
    if (Listed(rec->Id)) AppendIdRow(model, NameOf(*rec), rec->Id);
  }
}

}  // namespace

// ---- combo box ----------------------------------------------------------------

TProjectCategoryCBProxy::TProjectCategoryCBProxy(QComboBox* combo) : fCombo(combo) {
  // The prompt also keeps a newly filled combo from choosing its first row.
  fCombo->setEditable(true);
  fCombo->setPlaceholderText(QString::fromLatin1(kCategoryPrompt));
  fCombo->lineEdit()->setPlaceholderText(QString::fromLatin1(kCategoryPrompt));
}

TProjectCategoryCBProxy::~TProjectCategoryCBProxy() { Shutdown(); }

void TProjectCategoryCBProxy::SetData(TProjectCategories* categories) {
  // Text, wish and list are all set before Attach, because its replay runs Loaded, which reads
  // them. A text left from the old project could otherwise select a category of the same name in
  // the new one.
  fCombo->clear();
  fCombo->setEditText({});
  fPending = -1;
  fCategories = categories;
  Attach(categories, hidCategories);
}

int32_t TProjectCategoryCBProxy::GetSelectedId() const {
  // The text decides, not the current row, so a typed name counts without a selection.
  const std::string text = fCombo->currentText().trimmed().toStdString();
  if (text.empty() || text == kCategoryPrompt || !fCategories) return -1;
  const TProjectCategoryRec* rec = fCategories->FindByName(text);
  return rec ? rec->Id : -1;
}

void TProjectCategoryCBProxy::SelectCategory(int32_t id) {
  const int row = IdRow(*fCombo->model(), id);
  if (row >= 0) {
    fCombo->setCurrentIndex(row);
    fPending = -1;
  } else {
    // The selection shown now stays until Loaded finds a row for this id.
    fPending = id;
  }
}

void TProjectCategoryCBProxy::ItemAdded(intptr_t data) { AddCategory(*fCombo->model(), data); }
void TProjectCategoryCBProxy::ItemUpdated(intptr_t data) { RenameCategory(*fCombo->model(), data); }
// Here data is the category's id itself, not a record's address as in the two steps above.
void TProjectCategoryCBProxy::ItemDeleted(intptr_t data) { RemoveIdRow(*fCombo->model(), data); }

void TProjectCategoryCBProxy::Loaded() {
  // Both values are read before clear(), since emptying the combo can change its text. With 7
  // pending, 7 is wanted even if the text names category 3; with neither a wish nor a known name
  // it is -1, which matches no row.
  const int32_t taken = fPending >= 0 ? fPending : GetSelectedId();
  const QString typed = fCombo->currentText();
  fCombo->clear();
  AddAll(*fCombo->model(), fCategories);
  if (IdRow(*fCombo->model(), taken) >= 0) {
    SelectCategory(taken);
  } else {
    // A wish that is still not listed stays; a typed text stays as typed.
    fCombo->setCurrentIndex(-1);
    if (fCombo->isEditable()) fCombo->setEditText(typed);
  }
}

// ---- list box -------------------------------------------------------------------

TProjectCategoryLBProxy::TProjectCategoryLBProxy(QListWidget* list) : fList(list) {
  fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

TProjectCategoryLBProxy::~TProjectCategoryLBProxy() { Shutdown(); }

void TProjectCategoryLBProxy::SetData(TProjectCategories* categories) {
  fCategories = categories;
  Attach(categories, hidCategories);
}

int32_t TProjectCategoryLBProxy::GetSelectedId() const {
  // The focused row can differ from the selected ones, which GetSelectedList gathers.
  const int row = fList->currentRow();
  return row >= 0 ? static_cast<int32_t>(RowId(*fList->model(), row)) : -1;
}

const std::vector<int32_t>& TProjectCategoryLBProxy::GetSelectedList() {
  fSelected.clear();
  for (int row = 0; row < fList->count(); ++row)
    if (fList->item(row)->isSelected()) fSelected.push_back(static_cast<int32_t>(RowId(*fList->model(), row)));
  return fSelected;
}

void TProjectCategoryLBProxy::ItemAdded(intptr_t data) { AddCategory(*fList->model(), data); }
void TProjectCategoryLBProxy::ItemUpdated(intptr_t data) { RenameCategory(*fList->model(), data); }
void TProjectCategoryLBProxy::ItemDeleted(intptr_t data) { RemoveIdRow(*fList->model(), data); }

void TProjectCategoryLBProxy::Loaded() {
  fList->clear();
  fList->setUpdatesEnabled(false);
  AddAll(*fList->model(), fCategories);
  // Inside a bracket painting stays off; EndUpdate switches it on again after the outermost 0x500.
  fList->setUpdatesEnabled(!InUpdate());
}
