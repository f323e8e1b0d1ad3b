// Finding and replacing text in the part taking input.
#include <QTextDocument>

#include "documents/wp/FFindReplace.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/TXTextControl.h"

namespace {

QTextDocument::FindFlags FlagsOf(bool matchCase, bool wholeWord, bool backwards = false) {
  QTextDocument::FindFlags flags;
  if (matchCase) flags |= QTextDocument::FindCaseSensitively;
  if (wholeWord) flags |= QTextDocument::FindWholeWords;
  if (backwards) flags |= QTextDocument::FindBackward;
  return flags;
}

}  // namespace

bool TTXTextControl::FindText(const QString& text, bool matchCase, bool wholeWord, bool backwards) {
  if (text.isEmpty()) return false;
  QTextCursor from = TextCursor();
  QTextCursor found = InputDocument()->find(text, from, FlagsOf(matchCase, wholeWord, backwards));
  if (found.isNull()) {
    RaiseError(kWpErrFindEnd, QStringLiteral("The search reached the end of the document"));
    return false;
  }
  SetTextCursor(found);
  return true;
}

bool TTXTextControl::ReplaceSelection(const QString& text, const QString& with, bool matchCase) {
  QTextCursor cursor = TextCursor();
  if (editMode_ == 1 || !cursor.hasSelection()) return false;
  // Only a selection that is what was searched for is replaced.
  if (cursor.selectedText().compare(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0) return false;
  pendingKind_ = kWpUndoInput;
  cursor.insertText(with);
  pendingKind_ = 0;
  SetTextCursor(cursor);
  return true;
}

int TTXTextControl::ReplaceAll(const QString& text, const QString& with, bool matchCase, bool wholeWord) {
  if (editMode_ == 1 || text.isEmpty()) return 0;
  QTextDocument* document = InputDocument();
  QTextCursor edit(document);
  int count = 0;
  pendingKind_ = kWpUndoInput;
  edit.beginEditBlock();  // one undo step for all of them
  QTextCursor at(document);
  for (;;) {
    QTextCursor found = document->find(text, at, FlagsOf(matchCase, wholeWord));
    if (found.isNull()) break;
    found.insertText(with);
    at = found;  // on after the new text, so it is not searched again
    ++count;
  }
  edit.endEditBlock();
  pendingKind_ = 0;
  return count;
}

bool TTXTextControl::FindDialog(int mode) {
  if (mode != 1 && mode != 2) return false;
  // The form belongs to the control and goes with it (HeldForm.h).
  THeldForm<TFindReplaceForm> form(this, *this, mode == 2, this);
  // The search starts from the selection's text, as a user usually wants.
  QString selected = SelText();
  if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n'))) form->SetFindText(selected);
  form.Run();
  return true;
}
