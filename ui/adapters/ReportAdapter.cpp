/*
 * Connects a record collection to a report view through a model the adapter owns. Construct()
 * makes the fields and then the columns; every column change after that goes through BuildView,
 * which replaces the model's view definition as a whole. Hub steps such as ItemAdded, Loaded and
 * CategoryDeleted turn into model changes, while the derived adapter supplies texts, categories
 * and the walk over the records. Selection, clipboard text and drop targets are answered from the
 * view's lines, or from the collection when every record counts.
 */
#include "ui/adapters/ReportAdapter.h"

#include <QHeaderView>
#include <QRandomGenerator>
#include <algorithm>
#include <QStyle>

#include <cmath>

#include <fmt/format.h>

#include "core/TextCase.h"
#include "core/records/EnumUser.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/TurnQueue.h"

// Only wires callbacks. Fields and columns wait for Construct(), because FieldTable() and
// DefaultColumns() are pure virtual here and can't be reached until the derived constructor runs.
TReportAdapter::TReportAdapter(TReportView* view, THooks* hub)
    : THubAdapter(hub), fView(view), fModel(std::make_unique<TReportModel>(*this)) {
  Columns.OnChange = [this](const TColumnChange&) { BuildView(); };
  FindHelper.View = view;
  FindHelper.Find.OnMatch = [this](TListFind&, void* item, bool& found) { found = Matches(item); };
}

TReportAdapter::~TReportAdapter() {
  // A regroup still queued holds this adapter's pointer, so it has to be withdrawn before the
  // members go.
  TTurnQueue::Gui().Cancel(&fRegroupTurn);
  Shutdown();
  // The view isn't owned and may outlive the adapter. It is detached only while it still shows
  // this model, so a model set by someone else stays.
  if (fView && fView->ReportModel() == fModel.get()) fView->SetReportModel(nullptr);
}

void TReportAdapter::Construct() {
  // The order matters: SetDefaultColumns indexes the field table that CreateFields fills, and then
  // builds the first view from it.
  CreateFields();
  fView->SetReportModel(fModel.get());
  SetDefaultColumns();
}

// --- structure ----------------------------------------------------------------

void TReportAdapter::CreateFields() {
  const std::string control = fView->Name();
  auto& fields = fModel->Fields;
  fields.clear();
  TReportFieldDef icon;
  icon.Name = fmt::format("{}Field0", control);
  icon.DefaultWidth = IconFieldWidth();
  icon.CanSort = false;
  icon.CanExpandCollapse = true;
  fields.push_back(icon);
  for (const TFieldSpec& column : FieldTable()) {
    TReportFieldDef f;
    f.Name = fmt::format("{}Field{}", control, fields.size());
    f.Caption = column.Caption;
    f.DefaultWidth = column.Width;
    fields.push_back(f);
  }
}

void TReportAdapter::SetDefaultColumns() {
  // The callback is set aside while the columns are refilled; otherwise each Clear or Add could
  // build a view from a half-filled list. One BuildView at the end covers them all.
  auto notify = std::move(Columns.OnChange);
  Columns.Clear();
  for (int field : DefaultColumns()) {
    const TReportFieldDef& f = fModel->Fields[static_cast<size_t>(field)];
    Columns.Add(f.Caption, f.DefaultWidth, true, field);
  }
  Columns.OnChange = std::move(notify);
  BuildView();
}

// A column is at least as wide as its caption, with the header's margins
// and room for the sort mark: a caption cut short ("Time (mi") cannot be
// read, and the column's width says nothing of its texts.
void TReportAdapter::FitCaptions(TReportViewDef& view) const {
  const QHeaderView& header = *fView->header();
  const int margins = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header) * 3 +
                      header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header);
  for (TReportViewField& field : view.ViewFields) {
    // The icon field and the group field keep their fixed widths.
    if (field.FieldIndex <= 0 || field.GroupBy) continue;
    const QString caption = QString::fromStdString(fModel->Fields[static_cast<size_t>(field.FieldIndex)].Caption);
    // Only ever widens: with a caption of 60 pixels and margins of 20, a width of 50 becomes 80
    // and a width of 120 stays.
    field.Width = std::max(field.Width, header.fontMetrics().horizontalAdvance(caption) + margins);
  }
}

void TReportAdapter::BuildView() {
  const std::string control = fView->Name();
  const TReportViewDef* active = fModel->ActiveViewDef();
  std::string name;
  // The name must differ from the active view's, since the clean-up at the end tells old views
  // from the new one by name alone.
  do {
    name = fmt::format("{}View{}", control, QRandomGenerator::global()->bounded(1000));
  } while (active && name == active->Name);

  TReportViewDef view;
  view.Name = name;
  view.ShowGroupCounts = false;
  auto add = [&](TReportViewField f) {
    f.FieldName = fModel->Fields[static_cast<size_t>(f.FieldIndex)].Name;
    view.ViewFields.push_back(std::move(f));
  };
  // Group field first, then icon, then the visible columns. GetHeaderText relies on this order
  // when it skips position 0.
  if (const int group = GroupField(); group >= 0) add({.FieldIndex = group, .Width = 24, .GroupBy = true, .AllowResize = false});
  add({.FieldIndex = 0, .Width = 20, .OwnerDraw = true, .AllowResize = false});
  for (int i = 0; i < Columns.Count(); ++i) {
    const TColumnProp* c = Columns.Items(i);
    // A column whose field index is 0 or lies outside the field table gets no view field.
    if (c && c->Visible && c->FieldIndex > 0 && c->FieldIndex < static_cast<int>(fModel->Fields.size()))
      add({.FieldIndex = c->FieldIndex, .Width = c->Width});
  }
  // Names carry the final position, so they are given once all fields are in place.
  for (size_t i = 0; i < view.ViewFields.size(); ++i) view.ViewFields[i].Name = fmt::format("{}Field{}", name, i);
  SetupView(view);
  FitCaptions(view);

  fModel->Views.push_back(std::move(view));
  fModel->SetActiveView(name);
  // The new view is already active when the others are deleted. Counting down keeps the indexes
  // still to be visited valid after each deletion.
  for (int i = static_cast<int>(fModel->Views.size()) - 1; i >= 0; --i)
    if (fModel->Views[static_cast<size_t>(i)].Name != name) fModel->DeleteView(i);
}

// The default columns make a new view, which replaces the active one.
void TReportAdapter::ResetColumns() { SetDefaultColumns(); }

// --- clipboard text -----------------------------------------------------------

std::string TReportAdapter::GetHeaderText() const {
  std::string out;
  const TReportViewDef* v = fModel->ActiveViewDef();
  if (!v) return out;
  // Position 0 is the group field, or the icon field in an ungrouped view. In a grouped view the
  // icon field follows at position 1 and drops out because its caption is empty.
  for (size_t i = 1; i < v->ViewFields.size(); ++i) {
    const std::string& caption = fModel->Fields[static_cast<size_t>(v->ViewFields[i].FieldIndex)].Caption;
    if (!caption.empty()) out += caption + "\t";
  }
  return out;
}

std::string TReportAdapter::GetRowText(const void* rec) const {
  std::string out;
  bool first = true;
  for (int i = 0; i < Columns.Count(); ++i) {
    const TColumnProp* c = Columns.Items(i);
    if (!c || !c->Visible) continue;
    if (!first) out += '\t';
    first = false;
    out += FieldText(rec, c->FieldIndex);
  }
  return out;
}

std::string TReportAdapter::GetSelectionText() const {
  std::string out = GetHeaderText() + "\r\n";
  std::vector<const void*> rows = GetSelectedRecords();
  // Adapters that show their rows last first get the selected rows turned round before they are
  // written out.
  if (RowsLastFirst()) std::reverse(rows.begin(), rows.end());
  for (const void* rec : rows) out += GetRowText(rec) + "\r\n";
  return out;
}

std::string TReportAdapter::GetRecordText(int32_t id) const {
  std::string out;
  ForEachRecord([&](const void* rec) {
    // The first record with the id wins; the walk can't be stopped early, so a filled result makes
    // the remaining calls do nothing.
    if (out.empty() && RecordId(rec) == id) out = GetHeaderText() + "\r\n" + GetRowText(rec) + "\r\n";
  });
  return out;
}

// --- selection and positions --------------------------------------------------

int32_t TReportAdapter::GetSelectedId() const {
  const void* rec = GetSelectedRecord();
  return rec ? RecordId(rec) : -1;
}

void TReportAdapter::SelectAll() {
  fView->ClearSelection();
  std::vector<const void*> take;
  // Walks the collection, not the view's lines.
  ForEachRecord([&](const void* rec) {
    if (SelectAllTakes(rec)) take.push_back(rec);
  });
  fView->SelectRecords(take);
  fModel->Invalidate();
}

int32_t TReportAdapter::CategoryAtPos(const QPoint& screenPoint) const {
  const QPoint p = fView->viewport()->mapFromGlobal(screenPoint);
  if (p.y() < 0) return -1;  // over the header
  const QModelIndex line = fView->LineAt(p);
  if (!line.isValid()) return 0;
  // A group line answers with the category of its first record, so dropping on a group heading
  // works like dropping on a row in it.
  const void* rec = fModel->IsGroupRow(line) ? fModel->GroupFirst(line) : fModel->RecordAt(line);
  return rec ? RecordCategory(rec) : 0;
}

int64_t TReportAdapter::GroupRef(const void* rec, int) const {
  const int32_t id = RecordCategory(rec);
  const TProjectCategories* c = Categories();
  // With category 7 gone from the list and category 1 present, a record of category 7 goes to
  // group 1. Id 0 is kept as it is, and so is 7 when there is no category 1 to fall back on.
  if (id != 0 && c && !c->ItemById(id) && c->ItemById(1)) return 1;
  return id;
}

// --- shared texts -------------------------------------------------------------

std::string TReportAdapter::UserName(int32_t id) const { return Users ? Users->FullNameOf(id) : "??"; }

std::string TReportAdapter::CategoryName(int32_t id) const {
  const TProjectCategories* c = Categories();
  return c ? c->NameOf(id) : TProjectCategories::kUnknownName;
}

std::string TReportAdapter::DateText(double utc) { return utc == 0 ? std::string() : FormatLocalDateTime("ddMMMyyyy hh:nn", utc); }

TReportSortKey TReportAdapter::TextKey(const std::string& text) { return {0, UpperCase(text)}; }

TReportSortKey TReportAdapter::NewestFirstKey(double utc) {
  // Days become whole milliseconds with the sign turned: day 2 gives -172800000 and day 1 gives
  // -86400000, so the later date has the smaller key and comes first in ascending order.
  return {-static_cast<int64_t>(std::llround(utc * 86400000.0)), {}};
}

bool TReportAdapter::IsOpenProjectList(const void* list) const {
  return OpenProject && OpenProject->Categories && list && list == Collection();
}

const TProjectCategoryRec* TReportAdapter::OpenProjectCategory(int32_t id) const {
  return OpenProject && OpenProject->Categories ? OpenProject->Categories->ItemOrDefault(id) : nullptr;
}

// --- hub steps ----------------------------------------------------------------

void TReportAdapter::ItemAdded(intptr_t data) { fModel->AddItem(reinterpret_cast<const void*>(data)); }
void TReportAdapter::ItemUpdated(intptr_t data) { fModel->ItemChanged(reinterpret_cast<const void*>(data)); }
void TReportAdapter::ItemDeleted(intptr_t data) { fModel->RemoveItem(reinterpret_cast<const void*>(data)); }

void TReportAdapter::Cleared() {
  fView->ClearSelection();
  fModel->RemoveAll();
}

void TReportAdapter::BeginUpdate() { fModel->BeginUpdate(); }
void TReportAdapter::EndUpdate() { fModel->EndUpdate(); }

void TReportAdapter::Loaded() {
  // Selected records are remembered by id: a record that went may have
  // left its address to a new one.
  std::vector<int32_t> ids;
  if (KeepsSelectionOnLoad())
    for (const void* rec : GetSelectedRecords()) ids.push_back(RecordId(rec));
  // Clearing comes after the ids are collected, which need the selection, and before the model
  // swaps its rows.
  fView->ClearSelection();
  std::vector<const void*> all, reselect;
  ForEachRecord([&](const void* rec) {
    all.push_back(rec);
    if (!ids.empty() && std::find(ids.begin(), ids.end(), RecordId(rec)) != ids.end()) reselect.push_back(rec);
  });
  fModel->ReplaceAll(all);
  // A large list is laid out in slices: the rows are placed only then.
  if (!reselect.empty() && !fModel->UpdateDepth())
    fModel->WhenSettled([view = fView, reselect] { view->SelectRecords(reselect); });
  fModel->Invalidate();
  // The rows are new, so a search position from the old ones no longer means anything.
  FindHelper.Reset();
}

void TReportAdapter::CategoryRenamed(intptr_t) {
  // Group order follows the names, so the groups are laid out again: once
  // on the next turn for a burst of renames (a project's categories arrive
  // one by one), not once for each over the whole list.
  TTurnQueue::Gui().Request(&fRegroupTurn, [this] { fModel->Refresh(); });
}

void TReportAdapter::CategoryDeleted(int32_t id) {
  fModel->BeginUpdate();
  ForEachRecord([&](const void* rec) {
    // Reporting the record as changed lets the model ask for its group again; GroupRef then moves
    // it to category 1 if the list has dropped this id. The bracket around the loop holds all
    // these changes together.
    if (RecordCategory(rec) == id) fModel->ItemChanged(rec);
  });
  fModel->EndUpdate();
}
