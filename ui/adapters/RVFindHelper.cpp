/*
 * Collects the view's rows anew on every search, points Find next to the focused row and lets it
 * walk that list. Find's callbacks come back here: a hit is turned into a row of the view, and a
 * wrap asks the user.
 */
#include "ui/adapters/RVFindHelper.h"

#include <algorithm>

#include "ui/adapters/ReportView.h"
#include "ui/forms/FBase.h"

TRVFindHelper::TRVFindHelper() : Find(&Rows, this) {
  Find.OnFound = [this](TListFind&, int index) { ShowFound(index); };
  Find.OnWrap = [](void*, bool& restart) {
    restart = MessageDlg("Finished searching - reset?", TMsgDlgType::Confirmation,
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
}

bool TRVFindHelper::FindNext() { return Search(true); }
bool TRVFindHelper::FindPrevious() { return Search(false); }

bool TRVFindHelper::Search(bool forward) {
  Rows.clear();
  if (View && View->ReportModel())
    for (const void* rec : View->ReportModel()->Enumerate()) Rows.push_back(const_cast<void*>(rec));
  const void* current = View ? View->CurrentRecord() : nullptr;
  if (current && Rows.size() > 1) {
    auto it = std::find(Rows.begin(), Rows.end(), current);
    // Starts beside the focused row: with index 4 focused, forward gives 5 and backward 3. A
    // focused record that isn't among the rows gives 0.
    int position = it == Rows.end() ? 0 : static_cast<int>(it - Rows.begin()) + (forward ? 1 : -1);
    if (position >= 0 && position < static_cast<int>(Rows.size())) Find.SetPosition(position);
  }
  return forward ? Find.FindNext() : Find.FindPrevious();
}

void TRVFindHelper::ShowFound(int index) {
  if (!View || index < 0 || index >= static_cast<int>(Rows.size())) return;
  View->ShowRecord(Rows[static_cast<size_t>(index)]);
}
