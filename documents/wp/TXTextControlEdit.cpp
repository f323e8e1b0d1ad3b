// Undo, redo and the clipboard of the text control.
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "documents/wp/TXTextControl.h"
#include "core/FileUtils.h"
#include "documents/wp/WpFragments.h"
#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfWriter.h"

namespace {
// The names RTF may go by on the clipboard, in the order they are tried; CanPaste and InsertMime
// share the list so that both look for the same ones.
const char* const kRtfMimeTypes[] = {"text/rtf", "application/rtf", "text/richtext"};
}

void TTXTextControl::NoteDocumentChange(int, int removed, int added) {
  if (removed > 0) removedText_ = true;
  // What a change was, for the undo step it makes when no operation of ours said.
  if (added == removed && added > 0)
    lastChangeKind_ = kWpUndoFormatting;
  else if (added > 0)
    lastChangeKind_ = kWpUndoInput;
  else if (removed > 0)
    lastChangeKind_ = kWpUndoDeletion;
}

void TTXTextControl::NoteUndoCommand() {
  // StepHistory moves the kind between the stacks itself, so a note that arrives while it runs
  // must not push a second one.
  if (undoing_) return;
  // An operation that knows what it does sets pendingKind_ around its edit, and that wins over the
  // guess made from the counts; 0 means nobody said.
  undoKinds_.push_back(pendingKind_ ? pendingKind_ : lastChangeKind_);
  redoKinds_.clear();
}

// Goes together with clearing the document's own undo stacks, as Load does; otherwise the kinds
// would describe steps that are gone.
void TTXTextControl::ResetUndoKinds() {
  undoKinds_.clear();
  redoKinds_.clear();
}

QTextDocument* TTXTextControl::InputDocument() const { return InputItem()->document(); }

// The header and footer have their own undo; only the body's steps have kinds.
int TTXTextControl::CanUndo() const {
  if (!InputDocument()->isUndoAvailable()) return 0;
  if (inputPart_) return kWpUndoInput;
  return undoKinds_.empty() ? kWpUndoInput : undoKinds_.back();
}

int TTXTextControl::CanRedo() const {
  if (!InputDocument()->isRedoAvailable()) return 0;
  if (inputPart_) return kWpUndoInput + kWpRedoOffset;
  return (redoKinds_.empty() ? kWpUndoInput : redoKinds_.back()) + kWpRedoOffset;
}

// One step back (undo) or forth (redo); the step's kind moves to the other stack.
bool TTXTextControl::StepHistory(bool back) {
  QTextDocument* document = InputDocument();
  if (editMode_ == 1 || !(back ? document->isUndoAvailable() : document->isRedoAvailable())) return false;
  // The document moves this cursor to the place of the step undone or redone, and the caret is set
  // from it below.
  QTextCursor cursor = TextCursor();
  undoing_ = true;
  if (back)
    document->undo(&cursor);
  else
    document->redo(&cursor);
  undoing_ = false;
  if (!inputPart_) {
    std::vector<int>& from = back ? undoKinds_ : redoKinds_;
    std::vector<int>& to = back ? redoKinds_ : undoKinds_;
    // A step whose kind was not noted is passed on as input, so the other stack still gains one
    // entry for the step.
    to.push_back(from.empty() ? kWpUndoInput : from.back());
    if (!from.empty()) from.pop_back();
  }
  SetTextCursor(cursor);
  return true;
}

bool TTXTextControl::Undo() { return StepHistory(true); }
bool TTXTextControl::Redo() { return StepHistory(false); }

QMimeData* TTXTextControl::MimeOfSelection() const {
  QTextCursor cursor = TextCursor();
  auto* mime = new QMimeData;
  mime->setText(SelText());
  mime->setHtml(cursor.selection().toHtml());
  // WriteRtf takes a whole document, so the selection is first copied into one of its own.
  QTextDocument part;
  CopySelectionInto(cursor, part);
  mime->setData(QStringLiteral("text/rtf"), WriteRtf(part));
  return mime;
}

bool TTXTextControl::InsertMime(const QMimeData* mime) {
  QTextCursor cursor = TextCursor();
  // RTF first: our reader keeps the most of the formats; then HTML, then text.
  for (const char* type : kRtfMimeTypes) {
    if (!mime->hasFormat(QLatin1String(type))) continue;
    QByteArray bytes = mime->data(QLatin1String(type));
    // Data that is named RTF but does not look like it ends only this loop; the HTML and text
    // below still get their chance.
    if (!LooksLikeRtf(bytes)) break;
    TSafeTextDocument part;
    ReadRtf(bytes, part);
    InsertPart(part);
    return true;
  }
  if (mime->hasHtml()) {
    // Read aside with no folder: images come only from "data:" addresses.
    TSafeTextDocument part;
    part.setHtml(mime->html());
    part.PinImageResources();
    InsertPart(part);
    return true;
  }
  if (mime->hasText()) {
    SetSelText(mime->text());
    return true;
  }
  if (mime->hasImage()) return InsertImageData(qvariant_cast<QImage>(mime->imageData()));
  return false;
}

bool TTXTextControl::InsertMimeData(const QMimeData& mime) { return editMode_ != 1 && InsertMime(&mime); }

// A picture goes in through a file, as an inserted image file does.
bool TTXTextControl::InsertImageData(const QImage& image) {
  if (image.isNull()) return false;
  const std::string file = NewTempFileName("PIC");
  if (file.empty()) return false;
  const QString path = QString::fromStdString(file) + QStringLiteral(".png");
  // The insertion is tried only if the picture was saved; -1 means at the caret, 100 is the scale
  // in percent, and an object id of 0 means failure.
  const bool inserted = image.save(path, "PNG") && ObjectInsertAsChar(kWpObjectImage, path, -1, 100, 100) != 0;
  QFile::remove(path);
  // Both names are removed whether or not the insertion worked; ObjectInsertAsChar has read the
  // bytes by now and needs the file no more.
  QFile::remove(QString::fromStdString(file));
  return inserted;
}

void TTXTextControl::InsertPart(QTextDocument& part) {
  // Ids are given while the part is still apart from the body, so a pasted copy does not share the
  // id of the field it was copied from.
  AssignFieldIds(part);
  AssignTableIds(part);
  QTextCursor cursor = TextCursor();
  pendingKind_ = kWpUndoInput;
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  InsertDocument(cursor, part);
  cursor.endEditBlock();
  // Cleared only after the edit block has ended, so the kind still holds for the single step the
  // block makes.
  pendingKind_ = 0;
  SetTextCursor(cursor);
  RememberFields();
}

bool TTXTextControl::CanCopy() const { return TextCursor().hasSelection(); }

bool TTXTextControl::CanPaste() const {
  if (editMode_ == 1) return false;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
  if (!mime) return false;
  // Only the names of the offered formats are checked, not their contents, so a paste can still
  // fail after this returned true.
  for (const char* type : kRtfMimeTypes)
    if (mime->hasFormat(QLatin1String(type))) return true;
  return mime->hasHtml() || mime->hasText() || mime->hasImage();
}

bool TTXTextControl::Clip(int action) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) {
    RaiseError(kWpErrClipboard, QStringLiteral("The clipboard is not accessible"));
    return false;
  }
  bool changes = action == kWpClipCut || action == kWpClipPaste || action == kWpClipDelete;
  // InsertMime does not look at the edit mode itself, so this check also guards the paste below.
  if (changes && editMode_ == 1) return false;
  switch (action) {
    case kWpClipCut:
    case kWpClipCopy:
      if (!CanCopy()) return false;
      // The clipboard takes ownership of the new mime data. A cut then goes on into the deletion,
      // so the text is removed only after it was handed over.
      clipboard->setMimeData(MimeOfSelection());
      if (action == kWpClipCopy) return true;
      [[fallthrough]];
    case kWpClipDelete: {
      QTextCursor cursor = TextCursor();
      if (!cursor.hasSelection()) return false;
      pendingKind_ = kWpUndoDeletion;
      cursor.removeSelectedText();
      pendingKind_ = 0;
      SetTextCursor(cursor);
      return true;
    }
    case kWpClipPaste: {
      const QMimeData* mime = clipboard->mimeData();
      if (!mime || !InsertMime(mime)) {
        RaiseError(kWpErrBadClipboard, QStringLiteral("The clipboard holds nothing the control can paste"));
        return false;
      }
      return true;
    }
    default:
      RaiseError(kWpErrArgument, QStringLiteral("Unknown clipboard action %1").arg(action));
      return false;
  }
}
