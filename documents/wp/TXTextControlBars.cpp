// The bars joined to the text control, and the caret's place they show.
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include "documents/wp/TXButtonBar.h"
#include "documents/wp/TXRuler.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"

// Ties the button bar, ruler and status bar to the control and works out the caret's page, line
// and column. Replacing a bar detaches the old one with Attach(nullptr) before the new one is
// stored and attached; passing the bar already held does nothing, and passing null only detaches.
// The caret's numbers count from 1 and are computed afresh from the text layout on every call.
void TTXTextControl::SetInsertionMode(int mode) {
  insertionMode_ = mode;
  Q_EMIT StateChanged();
}

TTXButtonBar* TTXTextControl::ButtonBar() const { return buttonBar_; }
TTXRuler* TTXTextControl::Ruler() const { return ruler_; }
TTXStatusBar* TTXTextControl::StatusBar() const { return statusBar_; }

void TTXTextControl::SetButtonBar(TTXButtonBar* bar) {
  if (buttonBar_ == bar) return;
  if (buttonBar_) buttonBar_->Attach(nullptr);
  buttonBar_ = bar;
  if (bar) bar->Attach(this);
}

void TTXTextControl::SetRuler(TTXRuler* ruler) {
  if (ruler_ == ruler) return;
  if (ruler_) ruler_->Attach(nullptr);
  ruler_ = ruler;
  if (ruler) ruler->Attach(this);
}

void TTXTextControl::SetStatusBar(TTXStatusBar* bar) {
  if (statusBar_ == bar) return;
  if (statusBar_) statusBar_->Attach(nullptr);
  statusBar_ = bar;
  if (bar) bar->Attach(this);
}

int TTXTextControl::CaretPage() const {
  if (inputPart_) return 1;  // the header and footer are edited on the first page
  QTextCursor cursor = TextCursor();
  QTextBlock block = cursor.block();
  QTextLayout* layout = block.layout();
  qreal y = document_->Body()->documentLayout()->blockBoundingRect(block).top();
  if (layout && layout->lineCount() > 0) y += layout->lineForTextPosition(cursor.positionInBlock()).y();
  // With pages 1000 pixels high, a line at y = 2500 gives 2 + 1 = page 3.
  int page = static_cast<int>(y / document_->PageHeightPx()) + 1;
  return qBound(1, page, document_->ShownPageCount());
}

int TTXTextControl::CaretLine() const {
  QTextCursor cursor = TextCursor();
  QTextBlock block = cursor.block();
  int line = 0;
  // Walks the blocks before the caret's; one not laid out yet counts as one line, so blocks of 2
  // and 0 lines put the next block's first line at 4.
  for (QTextBlock b = cursor.document()->begin(); b.isValid() && b != block; b = b.next())
    line += b.layout() ? qMax(1, b.layout()->lineCount()) : 1;
  if (block.layout() && block.layout()->lineCount() > 0)
    line += qMax(0, block.layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber());
  return line + 1;
}

int TTXTextControl::CaretColumn() const {
  QTextCursor cursor = TextCursor();
  QTextLayout* layout = cursor.block().layout();
  int inBlock = cursor.positionInBlock();
  if (!layout || layout->lineCount() == 0) return inBlock + 1;
  QTextLine line = layout->lineForTextPosition(inBlock);
  // On a wrapped line that starts at 40 in its block, a caret at 45 is in column 6.
  return inBlock - (line.isValid() ? line.textStart() : 0) + 1;
}
