/*
 * Builds an editing menu whose actions call straight into one rich-text editor, and applies a font
 * dialog's choice to that editor's selection. The two functions are joined only by the caller,
 * whose fontClick may run ChooseSelectionFont.
 */
#include "collab/RichNotesMenu.h"

#include <QMenu>
#include <QTextCursor>
#include <QTimer>

#include "collab/FontColorDialog.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/FBase.h"
#include "ui/forms/LiveRef.h"

TRichNotesMenu MakeRichNotesMenu(QWidget* owner, TURLRichEdit* edit, const char* objectName,
                                 std::function<void()> fontClick) {
  TRichNotesMenu made;
  made.Menu = new QMenu(owner);
  made.Menu->setObjectName(QString::fromUtf8(objectName));
  made.Menu->setToolTipsVisible(true);
  // `owner` is the context of each connection, so the actions stop with it. The editor is captured
  // as a plain pointer and must last as long as the menu can be used.
  auto add = [&made, owner](const char* caption, QKeySequence keys, const char* hint, auto run) {
    QAction* action = made.Menu->addAction(QObject::tr(caption), owner, run);
    action->setShortcut(keys);
    action->setToolTip(QObject::tr(hint));
    return action;
  };
  made.Cut = add("Cu&t", QKeySequence::Cut, "Delete the selected text, saving a copy in the clipboard",
                 [edit] { edit->cut(); });
  made.Copy = add("&Copy", QKeySequence::Copy, "Copy the selection to the Windows clipboard", [edit] { edit->copy(); });
  made.Paste = add("&Paste", QKeySequence::Paste, "Paste in the current clipboard contents", [edit] { edit->paste(); });
  made.SelectAll =
      add("Se&lect All", QKeySequence::SelectAll, "Select all items on this page", [edit] { edit->selectAll(); });
  made.Menu->addSeparator();
  made.Font = add("&Font...", QKeySequence(), "Review and modify selected text appearance",
                  [owner, fontClick = std::move(fontClick)] {
                    // The dialog runs once the menu has closed.
                    QTimer::singleShot(0, owner, fontClick);
                  });
  return made;
}

bool ChooseSelectionFont(TURLRichEdit* edit, QWidget* owner) {
  // This is the format at the cursor's position alone, so a selection of mixed formats presets the
  // dialog from one place in it.
  const QTextCharFormat current = edit->textCursor().charFormat();
  // Taken before the modal loop, in which events run that can delete the editor.
  const TLiveRef<TURLRichEdit> editor = Guarded(edit);
  TFontColorDialog dialog(owner);
  dialog.SetChosenFont(current.font());
  dialog.SetChosenColor(current.foreground().color());
  if (RunModal(&dialog) != QDialog::Accepted) return false;
  // The editor may have gone, or stopped taking changes, while the dialog ran.
  if (!editor.Alive() || edit->isReadOnly()) return false;
  QTextCursor cursor = edit->textCursor();
  const QFont chosen = dialog.ChosenFont();
  // Only the properties set here are merged; others the text has, such as a background, stay.
  QTextCharFormat format;
  format.setFontFamilies({chosen.family()});
  format.setFontPointSize(chosen.pointSizeF());
  format.setFontWeight(chosen.weight());
  format.setFontItalic(chosen.italic());
  format.setFontUnderline(chosen.underline());
  format.setFontStrikeOut(chosen.strikeOut());
  format.setForeground(dialog.ChosenColor());
  cursor.mergeCharFormat(format);
  // textCursor() gave a copy, so the editor has to be handed the changed cursor.
  edit->setTextCursor(cursor);
  return true;
}
