// The selection and the character formats of the text control.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "documents/wp/TXTextControl.h"

namespace {

// characterCount includes the closing paragraph mark, which a cursor can stand before but not
// after. "abc" counts 4, so its last position is 3; an empty document gives 0.
int LastPosition(const QTextDocument* document) { return qMax(0, document->characterCount() - 1); }

// Red sits in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
// FromColorRef takes the same bytes apart and ignores all bits above the lowest 24.
int ColorRef(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }
QColor FromColorRef(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

bool StartsPage(const QTextBlock& block) {
  return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

}  // namespace

int TTXTextControl::SelStart() const { return TextCursor().selectionStart(); }

// Moving the cursor without KeepAnchor drops the selection, so set the start first and the length
// after it. Positions outside the document are pulled to its nearest end.
void TTXTextControl::SetSelStart(int position) {
  QTextCursor cursor = TextCursor();
  cursor.setPosition(qBound(0, position, LastPosition(cursor.document())));
  SetTextCursor(cursor);
}

int TTXTextControl::SelLength() const {
  QTextCursor cursor = TextCursor();
  return cursor.selectionEnd() - cursor.selectionStart();
}

void TTXTextControl::SetSelLength(int length) {
  QTextCursor cursor = TextCursor();
  int start = cursor.selectionStart();
  int last = LastPosition(cursor.document());
  // A negative length selects to the end of the document, and one that is too long stops there:
  // with the last position at 10, start 7 and length 5 select 7 to 10.
  int end = length < 0 ? last : qMin(last, start + length);
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  SetTextCursor(cursor);
}

// Joins the selected part of each paragraph with a line feed, adding a form feed when the
// following paragraph starts a page. With paragraphs "ab" and "cd", positions 1 to 4 give "b", a
// line feed and "c". A page break before the first selected paragraph is not reported.
QString TTXTextControl::SelText() const {
  QTextCursor cursor = TextCursor();
  int start = cursor.selectionStart(), end = cursor.selectionEnd();
  QTextDocument* document = cursor.document();
  QString text;
  for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end;
       block = block.next()) {
    int from = qMax(start, block.position()) - block.position();
    // block.length() counts the paragraph mark as well, hence the 1 taken off; the mark is
    // represented by the line feed of the next round.
    int to = qMin(end, block.position() + block.length() - 1) - block.position();
    if (block.position() > start) {
      text += QLatin1Char('\n');
      if (StartsPage(block)) text += QLatin1Char('\f');
    }
    if (to > from) text += block.text().mid(from, to - from);
  }
  return text;
}

void TTXTextControl::SetSelText(const QString& value) {
  QString text = value;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.remove(QLatin1Char('\r'));
  QTextCursor cursor = TextCursor();
  pendingKind_ = kWpUndoInput;
  cursor.beginEditBlock();
  // The removal belongs to the same edit block as the insertion, so undoing brings the replaced
  // text back in one step.
  cursor.removeSelectedText();
  LeaveFieldAtCaret(cursor);
  qsizetype from = 0;
  bool newPage = false;
  // The loop runs one step past the last character so that the piece after the final separator is
  // inserted as well.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    bool end = i == text.size();
    QChar c = end ? QChar() : text.at(i);
    if (!end && c != QLatin1Char('\n') && c != QLatin1Char('\f')) continue;
    cursor.insertText(text.mid(from, i - from));
    from = i + 1;
    if (end) break;
    // LF starts a paragraph; FF right after it (or alone) starts a page too.
    if (c == QLatin1Char('\f') && newPage) {
      QTextBlockFormat format = cursor.blockFormat();
      format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      cursor.setBlockFormat(format);
      newPage = false;
      continue;
    }
    cursor.insertBlock();
    QTextBlockFormat format = cursor.blockFormat();
    // insertBlock copies the format of the paragraph it leaves. Without the explicit Auto, a
    // paragraph begun by a line feed inside a page-starting one would start a page of its own.
    format.setPageBreakPolicy(c == QLatin1Char('\f') ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    cursor.setBlockFormat(format);
    newPage = c == QLatin1Char('\n');
  }
  cursor.endEditBlock();
  pendingKind_ = 0;
  SetTextCursor(cursor);
}

// Decides what the format methods work on: the selection, or the whole document while
// formatSelection_ is off. Only a copy of the cursor is changed, so the user's selection stays
// put. For the whole document the copy's position is the end, so methods that ask for its block
// get the last paragraph.
QTextCursor TTXTextControl::FormatCursor() const {
  QTextCursor cursor = TextCursor();
  if (!formatSelection_) cursor.select(QTextCursor::Document);
  return cursor;
}

std::vector<QTextCharFormat> TTXTextControl::SelectedCharFormats() const {
  // The formats of the selected characters; without a selection the caret's.
  QTextCursor cursor = FormatCursor();
  if (!cursor.hasSelection()) return {cursor.charFormat()};
  int start = cursor.selectionStart(), end = cursor.selectionEnd();
  std::vector<QTextCharFormat> formats;
  QTextDocument* document = cursor.document();
  for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
       block = block.next()) {
    // A fragment is a run of characters with one format, so one entry per overlapping run is
    // enough. A run that merely touches the selection's start or end is left out.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      if (fragment.position() + fragment.length() > start && fragment.position() < end)
        formats.push_back(fragment.charFormat());
    }
  }
  // A selection of nothing but paragraph marks meets no fragment. The fallback keeps the result
  // from being empty, which CharFormatState and FontName need for front().
  if (formats.empty()) formats.push_back(cursor.charFormat());
  return formats;
}

// The counterpart of BlockFormatState for characters: the shared value, or -1 when the selected
// runs differ.
int TTXTextControl::CharFormatState(const std::function<int(const QTextCharFormat&)>& value) const {
  std::vector<QTextCharFormat> formats = SelectedCharFormats();
  int result = value(formats.front());
  for (const QTextCharFormat& format : formats)
    if (value(format) != result) return -1;
  return result;
}

// Only the properties set in format are changed, which is why the setters below start from an
// empty format: making text bold leaves its colour and font alone.
void TTXTextControl::MergeCharFormat(const QTextCharFormat& format) {
  QTextCursor cursor = FormatCursor();
  pendingKind_ = kWpUndoFormatting;
  cursor.mergeCharFormat(format);
  pendingKind_ = 0;
  // Without a selection the caret keeps the format for what is typed next.
  if (!cursor.hasSelection()) SetTextCursor(cursor);
}

// Toggles read 1 only when every selected character has them.
int TTXTextControl::FontBold() const {
  // Every weight from Bold upwards counts as bold. A mixed selection gives -1 inside and is turned
  // into 0.
  int state = CharFormatState([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold ? 1 : 0; });
  return state == 1 ? 1 : 0;
}
void TTXTextControl::SetFontBold(int on) {
  QTextCharFormat format;
  format.setFontWeight(on ? QFont::Bold : QFont::Normal);
  MergeCharFormat(format);
}
int TTXTextControl::FontItalic() const {
  return CharFormatState([](const QTextCharFormat& f) { return f.fontItalic() ? 1 : 0; }) == 1 ? 1 : 0;
}
void TTXTextControl::SetFontItalic(int on) {
  QTextCharFormat format;
  format.setFontItalic(on != 0);
  MergeCharFormat(format);
}
int TTXTextControl::FontUnderline() const {
  return CharFormatState([](const QTextCharFormat& f) { return f.fontUnderline() ? 1 : 0; }) == 1 ? 1 : 0;
}
void TTXTextControl::SetFontUnderline(int on) {
  QTextCharFormat format;
  format.setFontUnderline(on != 0);
  MergeCharFormat(format);
}

int TTXTextControl::ForeColor() const {
  return CharFormatState([](const QTextCharFormat& f) {
    // Text without a colour of its own reads as 0, black; runs of different colours give -1, which
    // SetForeColor ignores.
    return f.foreground().style() == Qt::NoBrush ? 0 : ColorRef(f.foreground().color());
  });
}
void TTXTextControl::SetForeColor(int color) {
  if (color < 0) return;
  QTextCharFormat format;
  format.setForeground(FromColorRef(color));
  MergeCharFormat(format);
}
int TTXTextControl::TextBkColor() const {
  return CharFormatState([](const QTextCharFormat& f) {
    // No background reads as white. Setting white is still not the same as having none, since it
    // stores a white brush in the text.
    return f.background().style() == Qt::NoBrush ? 0xFFFFFF : ColorRef(f.background().color());
  });
}
void TTXTextControl::SetTextBkColor(int color) {
  if (color < 0) return;
  QTextCharFormat format;
  format.setBackground(FromColorRef(color));
  MergeCharFormat(format);
}

// Runs without a family of their own count with the document's default font, so they match runs
// that name it. Different families give an empty string, which SetFontName ignores.
QString TTXTextControl::FontName() const {
  auto family = [this](const QTextCharFormat& format) {
    QString name = format.fontFamilies().toStringList().value(0);
    return name.isEmpty() ? document_->Body()->defaultFont().family() : name;
  };
  std::vector<QTextCharFormat> formats = SelectedCharFormats();
  QString result = family(formats.front());
  for (const QTextCharFormat& format : formats)
    if (family(format) != result) return QString();
  return result;
}

void TTXTextControl::SetFontName(const QString& family) {
  if (family.isEmpty()) return;
  QTextCharFormat format;
  format.setFontFamilies({family});
  MergeCharFormat(format);
}

int TTXTextControl::FontSize() const {
  const qreal fallback = document_->Body()->defaultFont().pointSizeF();
  int state = CharFormatState([fallback](const QTextCharFormat& f) {
    qreal size = f.fontPointSize();
    // Sizes are compared after rounding, so runs of 10.6 and 11 points both count as 11 and are
    // not mixed.
    return qRound(size > 0 ? size : fallback);
  });
  // A mixed selection reads as 0, a size that SetFontSize turns away, so writing it back changes
  // nothing.
  return state < 0 ? 0 : state;
}

void TTXTextControl::SetFontSize(int points) {
  if (points < 1 || points > 1638) return;
  QTextCharFormat format;
  format.setFontPointSize(points);
  MergeCharFormat(format);
}
