// The frame's list of the document's fields: kept ascending by id as the
// control creates, changes and deletes fields, read whole again after a
// load, and asked for the fields a selection touches.
#include <fmt/printf.h>

#include <algorithm>

#include "documents/EditForm.h"
#include "documents/wp/TXTextControl.h"
#include "rpc/BrowserClient.h"

namespace {

// Lets std::lower_bound compare an entry with a bare id; the search works only while fFields stays
// ascending by Id.
bool IdBefore(const TDocField& field, int id) { return field.Id < id; }

// The tips of the window links by link kind.
QString WindowLinkTip(int kind) {
  switch (kind) {
    case lkTours: return "Click to view project tours";
    case lkContents: return "Click to view project contents";
    case lkSnippets: return "Click to view project snippets";
    case lkResources: return "Click to view project resources";
    default: return {};
  }
}

}  // namespace

// lower_bound stops at the first entry whose id is not smaller, so a near miss must be told from a
// hit: with ids 2, 5 and 9, asking for 5 gives 1, while 6 lands on 9 and gives -1.
int TEditForm::FieldIndex(int id) const {
  const auto at = std::lower_bound(fFields.begin(), fFields.end(), id, IdBefore);
  return at != fFields.end() && at->Id == id ? static_cast<int>(at - fFields.begin()) : -1;
}

void TEditForm::RebuildFieldList() {
  fFields.clear();
  // Each field is made current because AddCurrentField reads the current one; the field that was
  // current before is not put back.
  for (int id = TX->FieldNext(0); id > 0; id = TX->FieldNext(id)) {
    TX->SetFieldCurrent(id);
    AddCurrentField();
  }
}

void TEditForm::AddCurrentField() {
  const int id = TX->FieldCurrent();
  // A field already listed keeps its old range and tip here; UpdateField refreshes them.
  if (id <= 0 || FieldIndex(id) >= 0) return;
  const auto at = std::lower_bound(fFields.begin(), fFields.end(), id, IdBefore);
  fFields.insert(at, TDocField{id, TX->FieldStart(), TX->FieldEnd(), GetCurrentFieldText()});
}

void TEditForm::UpdateField(int id) {
  const int index = FieldIndex(id);
  if (index < 0) return;
  TX->SetFieldCurrent(id);
  TDocField& field = fFields[index];
  field.Start = TX->FieldStart();
  field.End = TX->FieldEnd();
  field.TipText = GetCurrentFieldText();
}

void TEditForm::RemoveField(int id) {
  const int index = FieldIndex(id);
  if (index >= 0) fFields.erase(fFields.begin() + index);
}

QString TEditForm::GetFieldText(int id) const {
  const int index = FieldIndex(id);
  return index >= 0 ? fFields[index].TipText : QString();
}

int TEditForm::FieldsInRange(int start, int end, std::vector<TDocField>& list) const {
  list.clear();
  for (const TDocField& field : fFields) {
    // Both ends of the range count as inside: for 10 to 20, a field at 18 to 25 is taken by its
    // start and one at 5 to 10 by its end.
    const bool startsInside = field.Start >= start && field.Start <= end;
    const bool endsInside = field.End >= start && field.End <= end;
    if (startsInside || endsInside) list.push_back(field);
  }
  // ExtendSelectionToFields takes the front as the first field in the text and the back as the
  // last, so id order will not do.
  std::stable_sort(list.begin(), list.end(), [](const TDocField& a, const TDocField& b) { return a.Start < b.Start; });
  return static_cast<int>(list.size());
}

void TEditForm::ExtendSelectionToFields(const std::vector<TDocField>& list) {
  if (list.empty()) return;
  const int selStart = TX->SelStart();
  // Fields count from 1, the selection from 0. Selection start 10, length 5 and a field from 8
  // give start 7 and length 8, so the end stays at 15.
  const int firstStart = list.front().Start - 1;
  if (firstStart < selStart) {
    const int length = TX->SelLength();
    TX->SetSelStart(firstStart);
    TX->SetSelLength(length + selStart - firstStart);
  }
  const int selEnd = TX->SelStart() + TX->SelLength();
  if (selEnd < list.back().End) TX->SetSelLength(list.back().End - TX->SelStart());
}

void TEditForm::RemoveFieldsKeepText(const std::vector<TDocField>& list) {
  for (const TDocField& field : list) {
    TX->SetFieldCurrent(field.Id);
    TX->FieldDelete(true);
  }
}

QString TEditForm::ProjectName(int32_t id) const {
  if (!fClient || id <= 0) return {};
  const TEnumFolder* project = fClient->Folders.FindById(id);
  return project ? QString::fromStdString(project->Name) : QString();
}

QString TEditForm::GetCurrentFieldText() const {
  const int id = TX->FieldCurrent();
  switch (TX->FieldType(id)) {
    case kFieldHyperlink:
      return TX->FieldData(id);
    case kFieldProjectLink: {
      // Data that is no number gives 0, which is no link kind, so the tip stays empty.
      const int kind = TX->FieldData(id).toInt();
      if (kind == lkProject)
        return QString::fromStdString(fmt::sprintf("Click to open project '%s'",
                                                   ProjectName(TX->FieldTarget(id).toInt()).toStdString()));
      return WindowLinkTip(kind);
    }
    default:
      return {};
  }
}
