// Named paragraph styles of the text control. A style is a paragraph and
// character format under a name; paragraphs of the style carry the name,
// and the styles travel in the RTF style sheet.
#include <QTextBlock>
#include <QTextDocument>

#include "documents/wp/FStyles.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpFormats.h"

namespace {

// What a style takes of a paragraph: its look, not its place or its list.
QTextBlockFormat StyleBlockFormat(QTextBlockFormat format) {
  // Works on its own copy. ApplyStyleTo merges the result into other paragraphs, so anything left
  // in would travel along: a page break, for instance, would put every paragraph of the style on a
  // new page.
  format.clearProperty(kRtfStyleName);
  format.clearProperty(QTextFormat::PageBreakPolicy);
  format.clearProperty(QTextFormat::ObjectIndex);  // the list it belongs to
  return format;
}

// Links, images and fields are content rather than look. If their properties stayed in, applying
// the style would turn a whole paragraph's text into the link or field the sample stood in.
QTextCharFormat StyleCharFormat(QTextCharFormat format) {
  for (int property : {static_cast<int>(QTextFormat::IsAnchor), static_cast<int>(QTextFormat::AnchorHref),
                       static_cast<int>(QTextFormat::AnchorName), static_cast<int>(QTextFormat::ObjectType),
                       static_cast<int>(QTextFormat::ImageName), kFieldIdProperty, kFieldTypeProperty,
                       kFieldDataProperty, kFieldTargetProperty})
    format.clearProperty(property);
  return format;
}

}  // namespace

QStringList TTXTextControl::StyleNames() const {
  QStringList names;
  for (const TRtfStyle& style : styles_) names.append(style.Name);
  return names;
}

// Names match without regard to case, so "Title" and "TITLE" are one style. Callers go on with the
// spelling stored in styles_.
int TTXTextControl::StyleIndex(const QString& name) const {
  for (int i = 0; i < styles_.size(); ++i)
    if (styles_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Reads the paragraph at the caret, even while formatSelection_ is off, and gives an empty string
// if it has no style.
QString TTXTextControl::StyleOfSelection() const {
  return TextCursor().blockFormat().stringProperty(kRtfStyleName);
}

// Takes the look of the caret's paragraph and of the first selected character, stores it under the
// trimmed name, and then applies it so that the sample itself belongs to the style.
bool TTXTextControl::StyleNew(const QString& name) {
  QString trimmed = name.trimmed();
  if (trimmed.isEmpty() || StyleIndex(trimmed) >= 0) {
    RaiseError(kWpErrArgument, QStringLiteral("A style needs a name of its own"));
    return false;
  }
  QTextCursor cursor = TextCursor();
  QTextCursor start(cursor.document());
  start.setPosition(cursor.selectionStart());
  // charFormat describes the character before the cursor, so the cursor steps over the first
  // selected one to read its format. At the end of a paragraph there is none to step over.
  if (!start.atBlockEnd()) start.movePosition(QTextCursor::NextCharacter);
  styles_.append({trimmed, StyleBlockFormat(cursor.block().blockFormat()), StyleCharFormat(start.charFormat())});
  return StyleApply(trimmed);
}

bool TTXTextControl::StyleModify(const QString& name) {
  int index = StyleIndex(name);
  if (index < 0) return false;
  QTextCursor cursor = TextCursor();
  QTextCursor start(cursor.document());
  start.setPosition(cursor.selectionStart());
  if (!start.atBlockEnd()) start.movePosition(QTextCursor::NextCharacter);
  styles_[index].Block = StyleBlockFormat(cursor.block().blockFormat());
  styles_[index].Char = StyleCharFormat(start.charFormat());
  // Every paragraph of the style takes its new look.
  QTextDocument* body = document_->Body();
  QTextCursor edit(body);
  pendingKind_ = kWpUndoFormatting;
  edit.beginEditBlock();
  // An exact comparison is enough here, because ApplyStyleTo writes the stored spelling into each
  // paragraph, however the caller spelled it.
  for (QTextBlock block = body->begin(); block.isValid(); block = block.next())
    if (block.blockFormat().stringProperty(kRtfStyleName) == styles_[index].Name) ApplyStyleTo(block, styles_[index]);
  edit.endEditBlock();
  pendingKind_ = 0;
  return true;
}

bool TTXTextControl::StyleDelete(const QString& name) {
  int index = StyleIndex(name);
  if (index < 0) return false;
  // The name is copied first: after removeAt the index belongs to the next style or lies past the
  // end.
  const QString stored = styles_[index].Name;
  styles_.removeAt(index);
  // Its paragraphs keep their look but belong to no style.
  QTextDocument* body = document_->Body();
  QTextCursor edit(body);
  pendingKind_ = kWpUndoFormatting;
  edit.beginEditBlock();
  for (QTextBlock block = body->begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    if (format.stringProperty(kRtfStyleName) != stored) continue;
    format.clearProperty(kRtfStyleName);
    QTextCursor(block).setBlockFormat(format);
  }
  edit.endEditBlock();
  pendingKind_ = 0;
  return true;
}

// Covers the same paragraphs as the other formatting, including the whole document when
// formatSelection_ is off. Unknown names and edit mode 1 change nothing.
bool TTXTextControl::StyleApply(const QString& name) {
  int index = StyleIndex(name);
  if (index < 0 || editMode_ == 1) return false;
  QTextCursor cursor = FormatCursor();
  QTextDocument* document = cursor.document();
  QTextBlock last = document->findBlock(cursor.selectionEnd());
  pendingKind_ = kWpUndoFormatting;
  cursor.beginEditBlock();
  for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
    ApplyStyleTo(block, styles_[index]);
    if (block == last) break;
  }
  cursor.endEditBlock();
  pendingKind_ = 0;
  return true;
}

// Merging overwrites what the style defines but removes nothing, so other settings of the
// paragraph stay. The name is set after the merge because the stored block format does not carry
// it. Callers open the edit block, which makes one undo step of the block and character changes.
void TTXTextControl::ApplyStyleTo(const QTextBlock& block, const TRtfStyle& style) {
  QTextCursor at(block);
  QTextBlockFormat format = block.blockFormat();
  format.merge(style.Block);
  format.setProperty(kRtfStyleName, style.Name);
  at.setBlockFormat(format);
  // Stretches the cursor from the start of the paragraph over its text, so that the character
  // format reaches all of it.
  at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  at.mergeCharFormat(style.Char);
}

// The form belongs to the control and goes with it (HeldForm.h).
bool TTXTextControl::StyleDialog() { return THeldForm<TStylesForm>(this, *this, this).Run() == QDialog::Accepted; }
