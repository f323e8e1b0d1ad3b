// Fields of the text control: links and project links as runs of text
// that carry one id. Type 1 is an anchor whose address is the field's data;
// type 2 a project link with a kind (data) and a target.
#include <QAbstractTextDocumentLayout>
#include <QGraphicsTextItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <utility>

#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpFormats.h"

namespace {

// Judges by what the format links to, not by its id, so links just read from a file count before
// they have one. An anchor without an address does not count.
bool IsFieldFormat(const QTextCharFormat& format) {
  return (format.isAnchor() && !format.anchorHref().isEmpty()) ||
         format.intProperty(kFieldTypeProperty) == kRtfProjectLinkField;
}

// What makes two neighbouring runs one field when ids are given out.
QString FieldKey(const QTextCharFormat& format) {
  // The zero characters keep the parts apart: data "ab" with target "c" must not give the same key
  // as "a" with "bc".
  return format.anchorHref() + QChar(0) + QString::number(format.intProperty(kFieldTypeProperty)) + QChar(0) +
         format.stringProperty(kFieldDataProperty) + QChar(0) + format.stringProperty(kFieldTargetProperty);
}

// Whether any character format the document keeps is `wanted`: without
// one, no text of it can be, and a long document need not be walked.
template <class Wanted>
bool KeepsCharFormat(const QTextDocument& document, Wanted wanted) {
  // The list may also hold formats that no text uses any more, so true means only that the walk is
  // worth making.
  const QList<QTextFormat> formats = document.allFormats();
  return std::any_of(formats.begin(), formats.end(),
                     [&](const QTextFormat& format) { return format.isCharFormat() && wanted(format.toCharFormat()); });
}

// Id, address and type must all go: FieldRuns finds a field by its id, IsFieldFormat by address or
// type, and one left behind would keep the text a field for one of them. Font and colour stay.
void ClearFieldProperties(QTextCharFormat& format) {
  format.setAnchor(false);
  format.clearProperty(QTextFormat::AnchorHref);
  format.clearProperty(QTextFormat::AnchorName);
  format.clearProperty(kFieldIdProperty);
  format.clearProperty(kFieldTypeProperty);
  format.clearProperty(kFieldDataProperty);
  format.clearProperty(kFieldTargetProperty);
}

}  // namespace

// Walks the body anew on each call and never the header or footer. The positions hold only until
// the next edit of the text.
std::vector<TTXTextControl::TFieldRun> TTXTextControl::FieldRuns() const {
  std::vector<TFieldRun> runs;
  QTextDocument* body = document_->Body();
  if (!KeepsCharFormat(*body, [](const QTextCharFormat& format) { return format.intProperty(kFieldIdProperty) > 0; }))
    return runs;
  for (QTextBlock block = body->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      int id = fragment.charFormat().intProperty(kFieldIdProperty);
      if (id <= 0) continue;
      int end = fragment.position() + fragment.length();
      // A change of font inside a field splits it into fragments, joined again here: 10 to 14 and
      // 14 to 20 with one id give a run of 10 to 20, the end not included. Across a paragraph
      // break the positions do not touch, so such a field gives two runs.
      if (!runs.empty() && runs.back().Id == id && runs.back().End == fragment.position())
        runs.back().End = end;
      else
        runs.push_back({id, fragment.position(), end});
    }
  }
  return runs;
}

// Gives the first run with the id, so for a field in several pieces the callers see only the first
// piece.
bool TTXTextControl::FindField(int id, TFieldRun& run) const {
  for (const TFieldRun& r : FieldRuns()) {
    if (r.Id != id) continue;
    run = r;
    return true;
  }
  return false;
}

void TTXTextControl::AssignFieldIds(QTextDocument& document) {
  // Runs of one link that touch become one field; ids from elsewhere are
  // dropped first, so a pasted copy of a field is a field of its own.
  if (!KeepsCharFormat(document, IsFieldFormat)) return;
  QTextCursor cursor(&document);
  struct TRun {
    int start, end;
    QString key;
  };
  std::vector<TRun> runs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      if (!IsFieldFormat(format)) continue;
      QString key = FieldKey(format);
      // The contents are compared here, not the ids, so two touching links with different
      // addresses become two fields.
      if (!runs.empty() && runs.back().end == fragment.position() && runs.back().key == key)
        runs.back().end = fragment.position() + fragment.length();
      else
        runs.push_back({fragment.position(), fragment.position() + fragment.length(), key});
    }
  }
  // Formats are changed only after the walk, since a merge can split or join the fragments the
  // iterator stands on.
  for (const TRun& run : runs) {
    cursor.setPosition(run.start);
    cursor.setPosition(run.end, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    // Merging a format that holds just the id replaces an older id and leaves the link, font and
    // colour as they were.
    format.setProperty(kFieldIdProperty, nextFieldId_++);
    cursor.mergeCharFormat(format);
  }
}

void TTXTextControl::NoteFieldsAfterChange() {
  if (knownFields_.empty()) return;
  std::set<int> present;
  for (const TFieldRun& run : FieldRuns()) present.insert(run.Id);
  // Gathered first, because erasing from knownFields_ while looping over it would break the loop.
  std::vector<int> gone;
  for (int id : knownFields_)
    if (!present.count(id)) gone.push_back(id);
  for (int id : gone) {
    knownFields_.erase(id);
    if (fieldCurrent_ == id) fieldCurrent_ = 0;
    Q_EMIT FieldDeleted(id);
  }
}

// Must follow an operation that brings in fields, as in Load and InsertPart: NoteFieldsAfterChange
// reports only the loss of ids held here.
void TTXTextControl::RememberFields() {
  knownFields_.clear();
  for (const TFieldRun& run : FieldRuns()) knownFields_.insert(run.Id);
}

bool TTXTextControl::FieldInsert(const QString& text) {
  if (editMode_ == 1) return false;
  QTextCursor cursor = TextCursor();
  if (text.isEmpty() && !cursor.hasSelection()) {
    RaiseError(kWpErrArgument, QStringLiteral("A field needs text"));
    return false;
  }
  int id = nextFieldId_++;
  QTextCharFormat format = cursor.charFormat();
  // The caret's font is kept but not its link, or a field typed inside another would carry that
  // one's address.
  ClearFieldProperties(format);
  format.setProperty(kFieldIdProperty, id);
  format.setAnchor(true);
  pendingKind_ = kWpUndoInput;
  cursor.beginEditBlock();
  if (text.isEmpty()) {
    // The selection becomes the field.
    QTextCharFormat only;
    // Merged rather than set, so each part of the selection keeps its own font and colour.
    only.setProperty(kFieldIdProperty, id);
    only.setAnchor(true);
    cursor.mergeCharFormat(only);
  } else {
    cursor.insertText(text, format);
  }
  cursor.endEditBlock();
  pendingKind_ = 0;
  SetTextCursor(cursor);
  knownFields_.insert(id);
  fieldCurrent_ = id;
  Q_EMIT FieldCreated(id);
  return true;
}

bool TTXTextControl::FieldDelete(bool keepText) {
  TFieldRun run;
  if (fieldCurrent_ <= 0 || !FindField(fieldCurrent_, run)) return false;
  // Kept for the signal, which goes out after fieldCurrent_ is back at 0.
  int id = fieldCurrent_;
  knownFields_.erase(id);  // reported below, once
  QTextCursor cursor(document_->Body());
  cursor.setPosition(run.Start);
  cursor.setPosition(run.End, QTextCursor::KeepAnchor);
  pendingKind_ = keepText ? kWpUndoFormatting : kWpUndoDeletion;
  cursor.beginEditBlock();
  if (keepText) {
    ChangeFragments(run.Start, run.End, [](QTextCharFormat& format) { ClearFieldProperties(format); });
  } else {
    cursor.removeSelectedText();
  }
  cursor.endEditBlock();
  pendingKind_ = 0;
  fieldCurrent_ = 0;
  Q_EMIT FieldDeleted(id);
  return true;
}

// Steps through the fields in text order, 0 asking for the first and an answer of 0 meaning there
// is none. With runs of the ids 4, 4 and 7, 0 gives 4, 4 gives 7 and 7 gives 0.
int TTXTextControl::FieldNext(int id) const {
  std::vector<TFieldRun> runs = FieldRuns();
  if (id == 0) return runs.empty() ? 0 : runs.front().Id;
  for (size_t i = 0; i < runs.size(); ++i)
    if (runs[i].Id == id) {
      // The next run of another field (a field split by an edit counts once).
      for (size_t j = i + 1; j < runs.size(); ++j)
        if (runs[j].Id != id) return runs[j].Id;
      return 0;
    }
  return 0;
}

void TTXTextControl::SetFieldCurrent(int id) {
  TFieldRun run;
  fieldCurrent_ = id > 0 && FindField(id, run) ? id : 0;
}

int TTXTextControl::FieldStart() const {
  TFieldRun run;
  // Counted from 1 for the caller: a run of 10 to 14 starts at 11, and FieldEnd gives 14, its last
  // character. 0 means no current field.
  return fieldCurrent_ > 0 && FindField(fieldCurrent_, run) ? run.Start + 1 : 0;
}

int TTXTextControl::FieldEnd() const {
  TFieldRun run;
  return fieldCurrent_ > 0 && FindField(fieldCurrent_, run) ? run.End : 0;
}

int TTXTextControl::FieldAtPosition(int position) const {
  // The end is outside: a run of 10 to 14 holds the positions 10 to 13. LeaveFieldAtCaret relies
  // on this to tell a field's end from its inside.
  for (const TFieldRun& run : FieldRuns())
    if (run.Start <= position && position < run.End) return run.Id;
  return 0;
}

int TTXTextControl::FieldAtInputPos() const { return FieldAtPosition(TextCursor().position()); }

QTextCharFormat TTXTextControl::FieldFormat(int id) const {
  TFieldRun run;
  // The empty format stands for a missing field: FieldType then gives 0, and FieldData and
  // FieldTarget give empty strings.
  if (!FindField(id, run)) return {};
  QTextCursor cursor(document_->Body());
  // A cursor reports the format of the character before it, so the first character is read from
  // one place further on; at Start it would be the text ahead of the field.
  cursor.setPosition(run.Start + 1);
  return cursor.charFormat();
}

void TTXTextControl::ChangeFragments(int start, int end, const std::function<void(QTextCharFormat&)>& change) {
  // Fragment by fragment, so each keeps its own font and colour.
  QTextDocument* body = document_->Body();
  // The pieces are collected before any is changed, as new formats can split or join fragments.
  // Formatting moves no text, so the collected positions stay right.
  std::vector<std::pair<int, int>> pieces;
  for (QTextBlock block = body->findBlock(start); block.isValid() && block.position() < end; block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      // Cuts the fragment to the range asked for: a fragment of 5 to 12 in a range of 8 to 20
      // gives 8 to 12.
      int from = qMax(start, fragment.position()), to = qMin(end, fragment.position() + fragment.length());
      if (from < to) pieces.emplace_back(from, to);
    }
  for (const auto& [from, to] : pieces) {
    QTextCursor cursor(body);
    cursor.setPosition(to);
    QTextCharFormat format = cursor.charFormat();  // the format of the character before `to`
    change(format);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // Set, not merged: a merge cannot take properties away, and those that `change` cleared would
    // remain.
    cursor.setCharFormat(format);
  }
}

// Makes one undo step of the whole change. The callback runs once for each fragment, so it must
// give the same link every time; an unknown id changes and signals nothing.
void TTXTextControl::ChangeField(int id, const std::function<void(QTextCharFormat&)>& change) {
  TFieldRun run;
  if (!FindField(id, run)) return;
  pendingKind_ = kWpUndoFormatting;
  QTextCursor cursor(document_->Body());
  cursor.beginEditBlock();
  ChangeFragments(run.Start, run.End, change);
  cursor.endEditBlock();
  pendingKind_ = 0;
  Q_EMIT FieldChanged(id);
}

int TTXTextControl::FieldType(int id) const {
  QTextCharFormat format = FieldFormat(id);
  if (!format.hasProperty(kFieldIdProperty)) return 0;
  return format.intProperty(kFieldTypeProperty) == kRtfProjectLinkField ? kRtfProjectLinkField : 1;
}

void TTXTextControl::SetFieldType(int id, int type) {
  // Read before the type changes, since FieldData looks in a different property for each type.
  QString data = FieldData(id);
  ChangeField(id, [&](QTextCharFormat& format) {
    if (type == kRtfProjectLinkField) {
      format.setAnchor(false);
      format.setProperty(kFieldTypeProperty, kRtfProjectLinkField);
      format.setProperty(kFieldDataProperty, data);
      format.setProperty(kFieldTargetProperty, FieldTarget(id));
    } else {
      format.setAnchor(true);
      format.setAnchorHref(data);
      // The target property stays in the format, so FieldTarget finds it again if the field is
      // turned back into a project link.
      format.clearProperty(kFieldTypeProperty);
    }
  });
}

QString TTXTextControl::FieldData(int id) const {
  QTextCharFormat format = FieldFormat(id);
  return format.intProperty(kFieldTypeProperty) == kRtfProjectLinkField ? format.stringProperty(kFieldDataProperty)
                                                                        : format.anchorHref();
}

void TTXTextControl::SetFieldData(int id, const QString& data) {
  // Type and target come from the field's first character and are written to each piece, which
  // keeps the pieces alike.
  bool project = FieldType(id) == kRtfProjectLinkField;
  QString target = FieldTarget(id);
  ChangeField(id, [&](QTextCharFormat& format) {
    if (project) {
      format.setProperty(kFieldTypeProperty, kRtfProjectLinkField);
      format.setProperty(kFieldDataProperty, data);
      format.setProperty(kFieldTargetProperty, target);
    } else {
      format.setAnchor(true);
      format.setAnchorHref(data);
    }
  });
}

QString TTXTextControl::FieldTarget(int id) const {
  return FieldFormat(id).stringProperty(kFieldTargetProperty);
}

void TTXTextControl::SetFieldTarget(int id, const QString& target) {
  if (FieldType(id) != kRtfProjectLinkField) return;  // only project links have one
  QString data = FieldData(id);
  ChangeField(id, [&](QTextCharFormat& format) {
    format.setProperty(kFieldTypeProperty, kRtfProjectLinkField);
    format.setProperty(kFieldDataProperty, data);
    format.setProperty(kFieldTargetProperty, target);
  });
}

void TTXTextControl::LeaveFieldAtCaret(QTextCursor& cursor) const {
  // At a field's end the caret takes the format before it; what is typed
  // there must not join the field.
  if (cursor.hasSelection()) return;
  QTextCharFormat format = cursor.charFormat();
  int id = format.intProperty(kFieldIdProperty);
  // For a field at 10 to 14, a caret at 12 has the id on both sides and keeps it; at 14 only the
  // character before has it, so the link is dropped.
  if (id <= 0 || FieldAtPosition(cursor.position()) == id) return;
  ClearFieldProperties(format);
  // Without a selection this changes no text, only the format the cursor gives to what is inserted
  // next.
  cursor.setCharFormat(format);
}

int TTXTextControl::FieldAtPoint(const QPointF& scenePoint) const {
  QPointF at = bodyItem_->mapFromScene(scenePoint);
  // An exact hit is asked for so that a point beside the text gives -1, and so no field, instead
  // of the nearest character's.
  int position = document_->Body()->documentLayout()->hitTest(at, Qt::ExactHit);
  return position < 0 ? 0 : FieldAtPosition(position);
}
