/*
 * Keeps the URL box's recent list. Entering a URL updates the list first, so the listener already
 * finds it on top.
 */
#include "browser/viewer/UrlBoxHistory.h"

void AddUrlToHistory(QComboBox& box, const std::string& url) {
  const QString text = QString::fromStdString(url).trimmed();
  if (text.isEmpty()) return;
  const QString shown = box.currentText();
  const int present = box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (present >= 0) {
    // Removing the old entry makes the room: a full list goes from 16 to 15, and the insert
    // restores 16.
    box.removeItem(present);
  } else {
    while (box.count() >= kUrlHistoryMax) box.removeItem(box.count() - 1);
  }
  box.insertItem(0, text);
  // Moving items must not change what the user typed.
  if (box.isEditable()) box.setEditText(shown);
}

void UrlBoxSelectChange(QComboBox& box, const std::function<void(const std::string& url)>& onUrlEntered) {
  const std::string text = box.currentText().trimmed().toStdString();
  if (text.empty() || !onUrlEntered) return;
  AddUrlToHistory(box, text);
  onUrlEntered(text);
}
