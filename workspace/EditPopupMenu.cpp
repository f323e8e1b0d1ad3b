/*
 * Fills a menu with edit commands for one text box and runs them on it. A constructor sets either
 * fLine or fText and leaves the other null, and the handlers pick the box by that. Build wires the
 * items and replaces the box's standard context menu; pasting goes through PasteFiltered, whether
 * it comes from the menu or, with a filter set, from the event filter.
 */
#include "workspace/EditPopupMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextEdit>

TEditPopupMenu::TEditPopupMenu(QLineEdit* edit, bool selectAllNeedsText, TPasteFilter pasteFilter)
    : QMenu(edit), fLine(edit), fSelectAllNeedsText(selectAllNeedsText), fPasteFilter(std::move(pasteFilter)) {
  Build(edit);
  // Without a filter the line's own paste key already does the right thing, so no key needs
  // catching.
  if (fPasteFilter) edit->installEventFilter(this);
}

TEditPopupMenu::TEditPopupMenu(QTextEdit* edit) : QMenu(edit), fText(edit) { Build(edit); }

void TEditPopupMenu::Build(QWidget* box) {
  auto add = [this](const char* caption, const QKeySequence& keys, auto handler) {
    QAction* action = addAction(QString::fromUtf8(caption));
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  Undo = add("&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { fLine ? fLine->undo() : fText->undo(); });
  addSeparator();
  Cut = add("Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { fLine ? fLine->cut() : fText->cut(); });
  Copy = add("&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { fLine ? fLine->copy() : fText->copy(); });
  Paste = add("&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { PasteFiltered(); });
  Delete = add("&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] {
    // textCursor() returns a copy, but removing through it edits the document itself, so it need
    // not be set back.
    if (fLine)
      fLine->del();
    else
      fText->textCursor().removeSelectedText();
  });
  addSeparator();
  SelectAll = add("Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { fLine ? fLine->selectAll() : fText->selectAll(); });
  connect(this, &QMenu::aboutToShow, this, &TEditPopupMenu::UpdateItems);
  // With this policy the box emits the request connected below instead of opening Qt's standard
  // menu.
  box->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(box, &QWidget::customContextMenuRequested, this,
          [this, box](const QPoint& at) { popup(box->mapToGlobal(at)); });
}

void TEditPopupMenu::UpdateItems() {
  const bool selected = fLine ? fLine->hasSelectedText() : fText->textCursor().hasSelection();
  const bool canUndo = fLine ? fLine->isUndoAvailable() : fText->document()->isUndoAvailable();
  const bool readOnly = fLine ? fLine->isReadOnly() : fText->isReadOnly();
  const QMimeData* clipboard = QApplication::clipboard()->mimeData();
  Undo->setEnabled(canUndo && !readOnly);
  Cut->setEnabled(selected && !readOnly);
  Copy->setEnabled(selected);
  Delete->setEnabled(selected && !readOnly);
  Paste->setEnabled(clipboard && clipboard->hasText() && !readOnly);
  const bool hasText = fLine ? !fLine->text().isEmpty() : !fText->document()->isEmpty();
  // Without fSelectAllNeedsText the item stays enabled for an empty box too; a QTextEdit menu
  // keeps that default.
  SelectAll->setEnabled(!fSelectAllNeedsText || hasText);
}

void TEditPopupMenu::PasteFiltered() {
  if (fText) {
    fText->paste();
    return;
  }
  // insert() below would write even into a read-only line, so the check has to stand here.
  if (!fLine || fLine->isReadOnly()) return;
  if (!fPasteFilter) {
    fLine->paste();
    return;
  }
  // insert() replaces the selection, as a normal paste does.
  fLine->insert(fPasteFilter(QApplication::clipboard()->text()));
}

bool TEditPopupMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fLine && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
    PasteFiltered();
    // Eating the key keeps the line edit from pasting the raw text as well.
    return true;
  }
  return QMenu::eventFilter(watched, event);
}
