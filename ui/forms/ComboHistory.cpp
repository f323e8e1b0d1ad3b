/*
 * Keeps a most-recent-first list in memory and moves it between the registry and a combo box. Load
 * comes first: Save writes the whole list, so saving without loading would replace the stored
 * entries.
 */
#include "ui/forms/ComboHistory.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "core/RegistryLists.h"

bool TComboHistory::Load() {
  const bool found = LoadMRUList(HKEY_CURRENT_USER, fKey, fEntries);
  if (fEntries.size() > static_cast<size_t>(kMaxEntries)) fEntries.resize(kMaxEntries);
  return found;
}

int TComboHistory::Add(const std::string& text) { return AddToMRU(text, fEntries, kMaxEntries); }

bool TComboHistory::Save() const { return SaveMRUList(HKEY_CURRENT_USER, fKey, fEntries); }

void TComboHistory::ShowIn(QComboBox* box) const {
  // Refilling an editable combo box would put its first item into the edit.
  const QSignalBlocker quiet(box);
  const QString typed = box->currentText();
  box->clear();
  for (const std::string& entry : fEntries) box->addItem(QString::fromStdString(entry));
  // Deselecting can clear the edit text, so the typed text is put back afterwards.
  box->setCurrentIndex(-1);
  box->setEditText(typed);
}

bool TComboHistory::Remember(QComboBox* box) {
  const int index = Add(box->currentText().toStdString());
  if (index < 0) return false;
  // A failed save still leaves the new entry in the box; only the return value tells.
  const bool saved = Save();
  ShowIn(box);
  box->setCurrentIndex(index);
  return saved;
}
