/*
 * Extends a text edit with link detection, RTF exchange, a length limit and an owner's veto on
 * incoming data. One URL scanner serves both the highlighter, which underlines, and LinkAt, which
 * answers clicks, so what is underlined is also what can be clicked. Pastes and drops meet in
 * insertFromMimeData, where the veto comes first, then the insertion, then the cut to the limit.
 * Replacing the document means moving the highlighter to the new one as well.
 */
#include "ui/controls/CURLRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfWriter.h"

namespace {

const char* const kRtfTypes[] = {"text/rtf", "application/rtf"};

bool EndsUrl(QChar c) {
  return c.isSpace() || c == u'<' || c == u'>' || c == u'"' || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator;
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

std::vector<TUrlSpan> FindUrls(const QString& text) {
  static const QLatin1String kPrefixes[] = {QLatin1String("http:"), QLatin1String("https:"), QLatin1String("ftp:"),
                                            QLatin1String("file:"), QLatin1String("mailto:"), QLatin1String("news:"),
                                            QLatin1String("www.")};
  std::vector<TUrlSpan> spans;
  const int size = static_cast<int>(text.size());
  int i = 0;
  while (i < size) {
    // A URL starts a word.
    if ((i > 0 && IsWordChar(text[i - 1])) || !text[i].isLetter()) {
      ++i;
      continue;
    }
    int prefixLength = 0;
    for (const QLatin1String& prefix : kPrefixes) {
      // Each scheme is compared with its colon, so "http:" cannot match the start of "https:" and
      // the order of the list does not matter.
      if (QStringView(text).mid(i).startsWith(prefix, Qt::CaseInsensitive)) {
        prefixLength = static_cast<int>(prefix.size());
        break;
      }
    }
    if (!prefixLength) {
      ++i;
      continue;
    }
    int end = i + prefixLength;
    while (end < size && !EndsUrl(text[end])) ++end;
    while (end > i + prefixLength && QStringLiteral(".,;:!?)").contains(text[end - 1])) --end;
    // A bare prefix such as "http:" with nothing usable after it is no URL. Trimming stops at the
    // prefix, so the prefix's own colon or dot is never cut off.
    if (end > i + prefixLength) spans.push_back({i, end});
    i = std::max(end, i + 1);
  }
  return spans;
}

// Underlines the URLs of each paragraph as the layout's own formats: only a
// changed paragraph is scanned again, and nothing enters the document.
class TUrlHighlighter : public QSyntaxHighlighter {
 public:
  // Owned by the edit, not by a document: SetRichText replaces the document.
  explicit TUrlHighlighter(QTextEdit* edit) : QSyntaxHighlighter(static_cast<QObject*>(edit)) {
    setDocument(edit->document());
  }

  void SetLinkColor(const QColor& color) { LinkColor = color; }

 protected:
  void highlightBlock(const QString& text) override {
    for (const TUrlSpan& span : FindUrls(text)) {
      // The base class name is needed here: the local variable hides the method of the same name.
      QTextCharFormat format = QSyntaxHighlighter::format(span.Start);
      format.setFontUnderline(true);
      format.setForeground(LinkColor);
      setFormat(span.Start, span.End - span.Start, format);
    }
  }

 private:
  QColor LinkColor = Qt::blue;
};

TURLRichEdit::TURLRichEdit(QWidget* parent) : QTextEdit(parent) {
  Highlighter = new TUrlHighlighter(this);
  Highlighter->SetLinkColor(palette().color(QPalette::Link));
  setAcceptRichText(true);
}

TURLRichEdit::~TURLRichEdit() = default;

// Changes only what is taken and given from now on; formatting already in the document stays until
// the text is replaced.
void TURLRichEdit::SetPlainText(bool plain) {
  PlainTextMode = plain;
  setAcceptRichText(!plain);
}

// A document always holds a final paragraph end, which is not counted: an empty one has a
// characterCount of 1 and a length of 0.
int TURLRichEdit::TextLength() const { return document()->characterCount() - 1; }

QByteArray TURLRichEdit::RichText() const { return WriteRtf(*document()); }

void TURLRichEdit::SetRichText(const QByteArray& rtf) {
  // Read into a document without a layout, then show it: filling the shown
  // document would lay it out as it grows, several times slower.
  auto* fresh = new QTextDocument(this);
  fresh->setDefaultFont(document()->defaultFont());
  ReadRtf(rtf, *fresh);
  if (PlainTextMode) fresh->setPlainText(fresh->toPlainText());
  // The guarded pointer turns null if setDocument deletes the old document. One from an earlier
  // SetRichText belongs to this edit instead, survives that call and has to be deleted below.
  QPointer<QTextDocument> old = document();
  setDocument(fresh);  // deletes the document the control made itself
  // The old document goes before the highlighter moves: moving first would
  // clear its formats from a document about to go, a layout pass for nothing.
  if (old && old->parent() == this) delete old;
  Highlighter->setDocument(fresh);
}

void TURLRichEdit::BeginUpdate() {
  if (UpdateDepth++ == 0) setUpdatesEnabled(false);
}

void TURLRichEdit::EndUpdate() {
  // Calls nest: only the EndUpdate that matches the first BeginUpdate turns painting on and
  // scrolls. A surplus call does nothing, so the depth never falls below zero.
  if (UpdateDepth == 0 || --UpdateDepth > 0) return;
  setUpdatesEnabled(true);
  moveCursor(QTextCursor::End);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Links stored in the text are tried before detected ones, so a stored link whose caption looks
// like a URL reports its real target. The range returned is half open, [cpMin, cpMax).
bool TURLRichEdit::LinkAt(int position, int& cpMin, int& cpMax, QString& text) const {
  const QTextDocument* doc = document();
  if (position < 0 || position >= TextLength()) return false;
  // A link read from a field: the run of characters with the same target.
  QTextCursor cursor(const_cast<QTextDocument*>(doc));
  // A cursor reports the format of the character before it, so the character is selected from its
  // left side to read its own format. The cursor only moves and edits nothing, which is why the
  // const_cast above is acceptable.
  const auto hrefAt = [&](int at) {
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = cursor.charFormat();
    return format.isAnchor() ? format.anchorHref() : QString();
  };
  const QString href = hrefAt(position);
  if (!href.isEmpty()) {
    cpMin = position;
    while (cpMin > 0 && hrefAt(cpMin - 1) == href) --cpMin;
    cpMax = position + 1;
    while (cpMax < TextLength() && hrefAt(cpMax) == href) ++cpMax;
    text = href;
    return true;
  }
  const QTextBlock block = doc->findBlock(position);
  const QString blockText = block.text();
  // Spans count from the paragraph's start: in a block at position 10, a span [4, 13) becomes [14,
  // 23) in the document.
  const int offset = position - block.position();
  for (const TUrlSpan& span : FindUrls(blockText)) {
    if (offset >= span.Start && offset < span.End) {
      cpMin = block.position() + span.Start;
      cpMax = block.position() + span.End;
      text = blockText.mid(span.Start, span.End - span.Start);
      return true;
    }
  }
  return false;
}

void TURLRichEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnHyperlinkClicked) {
    // The layout works in document coordinates, so the scroll offsets are added. The cursorRect
    // comparison below uses viewport coordinates and takes the event position unchanged.
    const QPointF point = event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    int position = document()->documentLayout()->hitTest(point, Qt::ExactHit);
    if (position >= 0) {
      // hitTest gives the nearest gap; the character pressed lies left of it
      // when the press was left of the gap.
      QTextCursor gap(document());
      gap.setPosition(position);
      if (position > 0 && event->position().x() < cursorRect(gap).left()) --position;
      int cpMin = 0, cpMax = 0;
      QString text;
      if (LinkAt(position, cpMin, cpMax, text)) {
        // A press reported as a link does not reach QTextEdit, so it neither moves the caret nor
        // starts a selection.
        OnHyperlinkClicked(this, cpMin, cpMax, text);
        event->accept();
        return;
      }
    }
  }
  QTextEdit::mousePressEvent(event);
}

void TURLRichEdit::keyPressEvent(QKeyEvent* event) {
  if (Limit > 0 && !isReadOnly()) {
    const QString typed = event->text();
    // Return and Enter are named because their text is a control character that isPrint rejects.
    // Ctrl combinations pass, so shortcuts still work at the limit.
    const bool inserts = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                         (!typed.isEmpty() && typed[0].isPrint() && !(event->modifiers() & Qt::ControlModifier));
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    // Typing replaces the selection, so that does not count: with a limit of 10, a full text and 3
    // characters selected, 7 is below 10 and the key goes through.
    if (inserts && TextLength() - selected >= Limit) {
      event->accept();
      return;
    }
  }
  QTextEdit::keyPressEvent(event);
}

// Names the richest format the control would take, in the order RTF, HTML, picture, plain text.
// Data with none of these reports its first listed format, or an empty string if it lists none.
QString TURLRichEdit::OfferedFormat(const QMimeData* data) const {
  if (!PlainTextMode) {
    for (const char* type : kRtfTypes)
      if (data->hasFormat(type)) return type;
    if (data->hasHtml()) return QStringLiteral("text/html");
    if (data->hasImage()) return data->formats().value(0);
  }
  if (data->hasText()) return QStringLiteral("text/plain");
  return data->formats().value(0);
}

bool TURLRichEdit::Accepts(const QMimeData* data, int reco, bool really) {
  if (!AcceptHandler) return true;
  // A handler that leaves accept untouched agrees; without a handler everything is accepted.
  bool accept = true;
  AcceptHandler(this, data, OfferedFormat(data), reco, really, accept);
  return accept;
}

void TURLRichEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!Accepts(event->mimeData(), kRecoDrag, false)) {
    event->ignore();  // the no-drop cursor
    return;
  }
  QTextEdit::dragEnterEvent(event);
}

void TURLRichEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (!Accepts(event->mimeData(), kRecoDrag, false)) {
    event->ignore();
    return;
  }
  QTextEdit::dragMoveEvent(event);
}

void TURLRichEdit::dropEvent(QDropEvent* event) {
  if (!Accepts(event->mimeData(), kRecoDrop, true)) {
    event->ignore();
    return;
  }
  InDrop = true;  // asked already: insertFromMimeData does not ask again
  QTextEdit::dropEvent(event);
  InDrop = false;
}

bool TURLRichEdit::canInsertFromMimeData(const QMimeData* source) const {
  if (PlainTextMode) return source->hasText();
  // QTextEdit does not know RTF, so data offering nothing else would be refused without this
  // check.
  for (const char* type : kRtfTypes)
    if (source->hasFormat(type)) return true;
  return QTextEdit::canInsertFromMimeData(source);
}

void TURLRichEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly() || !source) return;
  if (!InDrop && !Accepts(source, kRecoPaste, true)) return;
  QTextCursor cursor = textCursor();
  const int from = cursor.selectionStart();
  // The selection is about to be replaced, so it is left out: 20 characters with 5 selected count
  // as 15, and pasting 8 gives 23, hence 8 inserted.
  const int lengthBefore = TextLength() - (cursor.selectionEnd() - cursor.selectionStart());
  QByteArray rtf;
  for (const char* type : kRtfTypes) {
    if (rtf.isEmpty() && source->hasFormat(type)) rtf = source->data(type);
  }
  if (PlainTextMode) {
    if (source->hasText()) cursor.insertText(source->text());
    setTextCursor(cursor);
  } else if (!rtf.isEmpty()) {
    InsertRtf(rtf);
  } else {
    QTextEdit::insertFromMimeData(source);
  }
  const int inserted = TextLength() - lengthBefore;
  if (inserted > 0) CutToLimit(from, from + inserted);
}

void TURLRichEdit::InsertRtf(const QByteArray& rtf) {
  QTextDocument pasted;
  ReadRtf(rtf, pasted);
  QTextCursor cursor = textCursor();
  // The edit block makes the fragment's insertion one undo step.
  cursor.beginEditBlock();
  cursor.insertFragment(QTextDocumentFragment(&pasted));
  // Pictures live in the document's resources: carry them over.
  for (QTextBlock block = pasted.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QUrl name(format.toImageFormat().name());
      document()->addResource(QTextDocument::ImageResource, name,
                              pasted.resource(QTextDocument::ImageResource, name));
    }
  }
  cursor.endEditBlock();
  setTextCursor(cursor);
}

void TURLRichEdit::CutToLimit(int insertedFrom, int insertedTo) {
  const int over = TextLength() - Limit;
  if (Limit <= 0 || over <= 0) return;
  // The end of what was just inserted goes, in the same undo step.
  QTextCursor cursor(document());
  cursor.joinPreviousEditBlock();
  // With a limit of 20 and a length of 23 after inserting [10, 18), the range [15, 18) goes. If
  // the text was already over the limit, the lower bound keeps the cut from reaching text that
  // stood before the insertion.
  cursor.setPosition(std::max(insertedFrom, insertedTo - over));
  cursor.setPosition(insertedTo, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  cursor.endEditBlock();
  setTextCursor(cursor);
}

QMimeData* TURLRichEdit::createMimeDataFromSelection() const {
  const QTextDocumentFragment selection = textCursor().selection();
  auto* data = new QMimeData;
  data->setText(selection.toPlainText());
  if (PlainTextMode) return data;
  data->setHtml(selection.toHtml());
  QTextDocument copy;
  // The copy takes the edit's default font, so the RTF is written from the same base font as the
  // document. Ownership of the returned data passes to the caller.
  copy.setDefaultFont(document()->defaultFont());
  QTextCursor(&copy).insertFragment(selection);
  data->setData(QStringLiteral("text/rtf"), WriteRtf(copy));
  return data;
}
