#include "workspace/SearchTextHistory.h"

#include <fmt/printf.h>

#include <QComboBox>
#include <QSignalBlocker>

#include "core/OSettings.h"
#include "core/RegistryLists.h"

std::string SearchTextHistoryKey(const TGuid& server, int32_t userId) {
  return fmt::sprintf("%s\\MRU\\%s%d\\SearchText", kSettingsKey, GuidToString(server), userId);
}

TSearchTextHistory::TSearchTextHistory(const TGuid& server, int32_t userId)
    : fKey(SearchTextHistoryKey(server, userId)) {}

bool TSearchTextHistory::Load() {
  const bool found = LoadMRUList(HKEY_CURRENT_USER, fKey, fEntries);
  if (fEntries.size() > static_cast<size_t>(kMaxEntries)) fEntries.resize(kMaxEntries);
  return found;
}

int TSearchTextHistory::Add(const std::string& text) { return AddToMRU(text, fEntries, kMaxEntries); }

bool TSearchTextHistory::Save() const { return SaveMRUList(HKEY_CURRENT_USER, fKey, fEntries); }

void TSearchTextHistory::ShowIn(QComboBox* box) const {
  // Refilling an editable combo box would put its first item into the edit.
  const QSignalBlocker quiet(box);
  const QString typed = box->currentText();
  box->clear();
  for (const std::string& entry : fEntries) box->addItem(QString::fromStdString(entry));
  box->setCurrentIndex(-1);
  box->setEditText(typed);
}

bool TSearchTextHistory::Remember(QComboBox* box) {
  const int index = Add(box->currentText().toStdString());
  if (index < 0) return false;
  const bool saved = Save();
  ShowIn(box);
  box->setCurrentIndex(index);
  return saved;
}
