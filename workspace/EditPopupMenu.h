// The popup menu of a dialog's text box: "&Undo", "Cu&t", "&Copy",
// "&Paste", "&Delete", "Select &All" with their keys. Copy, Cut and Delete
// need a selection, Undo something to undo, Paste text on the clipboard;
// Select All may be made to need text in the box. The states are set each
// time the menu pops up (UpdateItems).
//
// A paste filter, when given, turns the clipboard's text before it goes in,
// from the menu and from the paste key alike.
#pragma once

#include <QMenu>
#include <QPointer>
#include <functional>

class QLineEdit;
class QTextEdit;

class TEditPopupMenu : public QMenu {
  Q_OBJECT

 public:
  using TPasteFilter = std::function<QString(const QString&)>;

  TEditPopupMenu(QLineEdit* edit, bool selectAllNeedsText, TPasteFilter pasteFilter = {});
  explicit TEditPopupMenu(QTextEdit* edit);

  void UpdateItems();

  QAction* Undo = nullptr;
  QAction* Cut = nullptr;
  QAction* Copy = nullptr;
  QAction* Paste = nullptr;
  QAction* Delete = nullptr;
  QAction* SelectAll = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build(QWidget* box);
  void PasteFiltered();

  QPointer<QLineEdit> fLine;
  QPointer<QTextEdit> fText;
  bool fSelectAllNeedsText = false;
  TPasteFilter fPasteFilter;
};
