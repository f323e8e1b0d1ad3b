// The word-processing control: shows and edits a paged document (body,
// header, footer) and loads, saves and prints it. Lengths are in twips.
//
// The body is edited in a QGraphicsTextItem inside a QGraphicsView, so
// Qt's caret, selection, input methods and undo keep working at any zoom;
// the paper, header, footer and frames around it are drawn by the same
// TPageRenderer that prints. Zooming scales the page; lines never re-flow.
#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QTextFormat>
#include <QTextCursor>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "documents/wp/PageSource.h"
#include "documents/wp/WpDocument.h"
#include "ui/rtf/RtfExtras.h"

class QGraphicsScene;
class QGraphicsTextItem;
class QImage;
class QMimeData;
class QPainter;
class QTextTable;
class QTextBlock;
struct TTableLook;
class TTXButtonBar;
class TTXRuler;
class TTXStatusBar;
class TPageItem;
class TWpView;

// Document formats of Load and Save.
inline constexpr int kWpFormatText = 1;      // UTF-8 (read: UTF-8 or code page 1252)
inline constexpr int kWpFormatOwn = 3;       // our RTF, the payload of the program's document file
inline constexpr int kWpFormatHtml = 4;      // Qt's HTML subset
inline constexpr int kWpFormatRtf = 5;
inline constexpr int kWpFormatWord = 9;      // written as RTF; read only when the file holds RTF

// Error numbers of the control's error event.
inline constexpr int kWpErrClipboard = 20056;      // the clipboard cannot be reached
inline constexpr int kWpErrBadClipboard = 30103;   // nothing usable on the clipboard
inline constexpr int kWpErrFindEnd = 30104;        // the search reached the end
inline constexpr int kWpErrRead = 30110;           // a file cannot be read
inline constexpr int kWpErrWrite = 30111;          // a file cannot be written
inline constexpr int kWpErrFormat = 30112;         // the file's format is not one we read
inline constexpr int kWpErrArgument = 30113;       // an argument out of range

// Object kinds.
inline constexpr int kWpObjectImage = 0;
inline constexpr int kWpObjectEmbedded = 1;

// Undo and redo kinds.
inline constexpr int kWpUndoInput = 1;
inline constexpr int kWpUndoDeletion = 2;
inline constexpr int kWpUndoFormatting = 3;
inline constexpr int kWpRedoOffset = 9;  // redo kind = undo kind + 9

// Clipboard actions.
inline constexpr int kWpClipCut = 1;
inline constexpr int kWpClipCopy = 2;
inline constexpr int kWpClipPaste = 3;
inline constexpr int kWpClipDelete = 4;

// List types.
inline constexpr int kWpListNone = 0;
inline constexpr int kWpListBullet = 2;
inline constexpr int kWpListNumbered = 4;

class TTXTextControl : public QWidget, public TPageSource {
  Q_OBJECT
 public:
  explicit TTXTextControl(QWidget* parent = nullptr);
  ~TTXTextControl() override;

  TWpDocument& Document() { return *document_; }
  const TWpDocument& Document() const { return *document_; }

  // Files. Load skips `offset` bytes and reads the rest in the format;
  // with `insert` the file goes in at the selection instead of replacing
  // the document. Save keeps the first `offset` bytes of the file there
  // and replaces the file as a whole or not at all. Both raise the error
  // event and return false on failure.
  bool Load(const QString& file, qint64 offset, int format, bool insert = false);
  bool Save(const QString& file, qint64 offset, int format);
  // Saves the file as `prefix` followed by the document, as a whole or not at all.
  bool Save(const QString& file, const QByteArray& prefix, int format);
  // 0 width, 1 height, 2..5 margins left, top, right, bottom: the values of
  // the last loaded file (0 where it had none); set, they go into the next save.
  int PageAttribute(int index) const;
  void SetPageAttribute(int index, int value);

  // Page and view.
  int PageWidth() const { return document_->Page().Width; }
  int PageHeight() const { return document_->Page().Height; }
  int PageMarginL() const { return document_->Page().MarginL; }
  int PageMarginT() const { return document_->Page().MarginT; }
  int PageMarginR() const { return document_->Page().MarginR; }
  int PageMarginB() const { return document_->Page().MarginB; }
  void SetPageWidth(int twips) { document_->SetPageWidth(twips); }
  void SetPageHeight(int twips) { document_->SetPageHeight(twips); }
  void SetPageMarginL(int twips);
  void SetPageMarginT(int twips);
  void SetPageMarginR(int twips);
  void SetPageMarginB(int twips);
  int ViewMode() const { return viewMode_; }  // 0 normal, 2 page layout
  void SetViewMode(int mode);
  int ZoomFactor() const { return zoom_; }  // 30..200
  void SetZoomFactor(int percent);
  int ScrollPosY() const;  // twips from the document's top
  void SetScrollPosY(int twips);
  int ScrollBars() const { return scrollBars_; }  // 0 none, 1 horizontal, 2 vertical, 3 both
  void SetScrollBars(int bars);
  int CurrentPages() const { return document_->PageCount(); }
  // Where the first page's top left corner is shown, in this widget.
  QPointF PageOriginInWidget() const;
  void Refresh();

  // Printing: draws page p (from 1) onto a painter whose user space is
  // twips, scaled by PrintZoom percent.
  void PrintPage(int page, QPainter& painter);
  int PrintZoom() const override { return printZoom_; }
  void SetPrintZoom(int percent) override { printZoom_ = percent; }

  // As a page source of the print routine and the preview: the pages at
  // their natural size, the caller's painter mapping twips.
  int PageCount() const override { return CurrentPages(); }
  QSize PaperSizeTwips() const override { return QSize(PageWidth(), PageHeight()); }
  void DrawPage(int page, QPainter& painter) override;

  // Selection, counted in characters from 0; a paragraph end counts one.
  int SelStart() const;
  void SetSelStart(int position);
  int SelLength() const;
  void SetSelLength(int length);  // -1: to the end
  // Paragraph ends read as LF; a page break as LF FF. Writing replaces the
  // selection, LF starting a paragraph and LF FF a new page.
  QString SelText() const;
  void SetSelText(const QString& text);

  // Character formats of the selection (FormatSelection) or the whole text.
  bool FormatSelection() const { return formatSelection_; }
  void SetFormatSelection(bool selection) { formatSelection_ = selection; }
  int FontBold() const;
  void SetFontBold(int on);
  int FontItalic() const;
  void SetFontItalic(int on);
  int FontUnderline() const;
  void SetFontUnderline(int on);
  int ForeColor() const;  // 0x00BBGGRR, -1 when mixed
  void SetForeColor(int color);
  int TextBkColor() const;
  void SetTextBkColor(int color);

  // The font of the selection: its family ("" when mixed) and size in
  // points (0 when mixed).
  QString FontName() const;
  void SetFontName(const QString& family);
  int FontSize() const;
  void SetFontSize(int points);

  // Paragraphs of the selection: alignment (0 left, 1 right, 2 centre,
  // 3 justified; -1 mixed), indents in twips (left, right, first line
  // relative to the left) and tab stops in twips from the left indent.
  int Alignment() const;
  void SetAlignment(int alignment);
  int IndentL() const;
  void SetIndentL(int twips);
  int IndentR() const;
  void SetIndentR(int twips);
  int IndentFL() const;
  void SetIndentFL(int twips);
  QList<int> TabStops() const;
  void SetTabStops(const QList<int>& twips);
  int SpaceBefore() const;  // twips, -1 when the paragraphs differ
  void SetSpaceBefore(int twips);
  int SpaceAfter() const;
  void SetSpaceAfter(int twips);

  // The control's own dialogs for the selection: font, paragraph and tabs;
  // true when closed with OK.
  bool FontDialog();
  bool ParagraphDialog();
  bool TabDialog();

  // Paragraph frames of the selected paragraphs (-1 when they differ).
  // Writing FrameStyle sets the low bits and clears the bits shifted left
  // by 8; 64 turns double lines on and 32 off.
  int FrameStyle() const;
  void SetFrameStyle(int style);
  int FrameLineWidth() const;
  void SetFrameLineWidth(int twips);
  int FrameDistance() const;
  void SetFrameDistance(int twips);

  // Lists: 0 none, 2 bulleted, 4 numbered, -1 mixed. Assigning applies the
  // attributes below to the selected paragraphs.
  int ListType() const;
  void SetListType(int type);
  // Bullet attributes: 2 level, 3 bullet indent, 5 text position (twips
  // from the margin; the bullet stands before the text).
  int BulletAttribute(int index) const;
  void SetBulletAttribute(int index, int value);
  // Numbering attributes: 1 number format (3 "1.", 4 "a.", 5 "A.",
  // 6 "i.", 7 "I."), 3 level, 4 number indent, 9 text position (twips,
  // as for bullets).
  int NumberingAttribute(int index) const;
  void SetNumberingAttribute(int index, int value);
  bool ListAttributesDialog();  // true when closed with OK

  // Named paragraph styles, kept in the RTF style sheet. New takes the
  // selection's look under a new name and gives it to the selection;
  // Modify takes the selection's look for a style and its paragraphs;
  // Delete leaves its paragraphs as they look, without a style.
  QStringList StyleNames() const;
  QString StyleOfSelection() const;
  bool StyleNew(const QString& name);
  bool StyleModify(const QString& name);
  bool StyleDelete(const QString& name);
  bool StyleApply(const QString& name);
  bool StyleDialog();

  int InsertionMode() const { return insertionMode_; }  // non-zero insert, 0 overwrite
  void SetInsertionMode(int mode);
  bool ControlChars() const { return controlChars_; }
  void SetControlChars(bool show);
  int EditMode() const { return editMode_; }  // 0 editable, 1 read-only
  void SetEditMode(int mode);
  int MousePointer() const { return mousePointer_; }
  void SetMousePointer(int pointer);

  // Undo and redo: 0 when nothing to do, else the kind.
  int CanUndo() const;
  int CanRedo() const;
  bool Undo();
  bool Redo();

  // Clipboard.
  bool Clip(int action);
  bool CanCopy() const;
  bool CanPaste() const;
  // Puts data of another program in place of the selection as a paste
  // would: RTF, else HTML, else plain text, else a picture. False (no error
  // raised) when it holds none of them.
  bool InsertMimeData(const QMimeData& mime);

  // Find and replace. FindDialog opens the find (1) or replace (2) dialog.
  // FindText selects the next match after the selection (before it when
  // searching backwards); at the end it raises error 30104 and returns false.
  bool FindDialog(int mode);
  bool FindText(const QString& text, bool matchCase, bool wholeWord, bool backwards = false);
  // Replaces the selection when it is the searched text.
  bool ReplaceSelection(const QString& text, const QString& with, bool matchCase);
  // Replaces every match in one undo step; gives how many.
  int ReplaceAll(const QString& text, const QString& with, bool matchCase, bool wholeWord);

  // Fields. Insert makes the text (or, for empty text, the selection) a
  // new field and FieldCurrent. Positions count from 1: FieldStart is the
  // first character, FieldEnd the last. FieldNext(0) gives the first field
  // in document order, 0 after the last.
  bool FieldInsert(const QString& text);
  bool FieldDelete(bool keepText);
  int FieldNext(int id) const;
  int FieldCurrent() const { return fieldCurrent_; }
  void SetFieldCurrent(int id);
  int FieldStart() const;
  int FieldEnd() const;
  int FieldAtInputPos() const;
  int FieldType(int id) const;  // 1 link, 2 project link, 0 no such field
  void SetFieldType(int id, int type);
  QString FieldData(int id) const;  // the address, or a project link's kind
  void SetFieldData(int id, const QString& data);
  QString FieldTarget(int id) const;  // a project link's target
  void SetFieldTarget(int id, const QString& target);
  bool EnableHyperlinks() const { return enableHyperlinks_; }
  void SetEnableHyperlinks(bool enable) { enableHyperlinks_ = enable; }

  // Tables. Insert puts a table of empty cells at the text position (-1:
  // the caret), named by `id` (0 or less: a new id); more than 32767 rows
  // or 63 columns are refused with the error event. Lines go above (1) or
  // below (2) the caret's row, a column left (1) or right (2) of its column.
  bool TableInsert(int rows, int columns, int textPos, int id);
  int TableAtInputPos() const;  // the table's id, 0 outside tables
  int TableRowAtInputPos() const;
  int TableColAtInputPos() const;
  int TableRows(int id) const;
  int TableColumns(int id) const;
  int TableCellStart(int id, int row, int column) const;  // from 1
  int TableCellLength(int id, int row, int column) const;
  bool TableInsertLines(int where, int count);
  bool TableInsertColumn(int where);
  bool TableDeleteLines();  // the rows of the selection
  bool TableDeleteColumn();
  bool SelectTable();  // the whole table at the caret
  bool TableCanInsert() const;
  bool TableCanInsertLines() const;
  bool TableCanDeleteLines() const;
  bool TableCanInsertColumn() const;
  bool TableCanDeleteColumn() const;
  // The look of the table at the caret (false outside tables), and its
  // dialog.
  bool TableLook(TTableLook& look) const;
  bool SetTableLook(const TTableLook& look);
  bool TableAttributesDialog();
  // Dotted lines where tables have no border; on screen only.
  bool TableGridLines() const { return tableGridLines_; }
  void SetTableGridLines(bool show);

  // Objects: an image file (kind 0) as one character at the text position
  // (-1: the caret), scaled in percent; gives the object's id, 0 when it
  // was not inserted. Embedded objects (kind 1) do not exist here: 0.
  // A fixed position is not kept: the object goes in at the caret.
  int ObjectInsertAsChar(int kind, const QString& file, int textPos, int scaleX, int scaleY);
  int ObjectInsertFixed(int kind, const QString& file, int x, int y, int scaleX, int scaleY);

  // Header and footer: bits kHeaderBit (1) and kFooterBit (4). Select
  // chooses the part that takes input and selection calls (1 header,
  // 4 footer, 0 the body); Activate also puts the caret there.
  int HeaderFooter() const { return document_->HeaderFooter(); }
  void SetHeaderFooter(int bits);
  bool HeaderFooterSelect(int part);
  bool HeaderFooterActivate(int part);
  int HeaderFooterInput() const { return inputPart_; }

  // The bars: attached, they follow the control; nullptr detaches.
  void SetButtonBar(TTXButtonBar* bar);
  void SetRuler(TTXRuler* ruler);
  void SetStatusBar(TTXStatusBar* bar);
  TTXButtonBar* ButtonBar() const;
  TTXRuler* Ruler() const;
  TTXStatusBar* StatusBar() const;
  // Where the caret is: its page, its line in the document and its column,
  // each from 1.
  int CaretPage() const;
  int CaretLine() const;
  int CaretColumn() const;

  // The text cursor of the part taking input.
  QTextCursor TextCursor() const;
  void SetTextCursor(const QTextCursor& cursor);

 Q_SIGNALS:
  void Change();
  // A handler may set the key to 0 to take it away from the control.
  void KeyDown(int& key, int shift);
  void KeyPress(int& key);
  void Error(int number, const QString& text, int code);
  void MouseDown(int button, int shift, int x, int y);  // twips in the document
  void MouseUp(int button, int shift, int x, int y);
  void MouseMove(int button, int shift, int x, int y);
  void FieldCreated(int id);
  void FieldChanged(int id);
  void FieldDeleted(int id);
  void FieldClicked(int id);
  void FieldSetCursor(int id);  // the mouse rests on the field
  // For the bars: the caret, the selection or the input mode changed; the
  // page moved on screen.
  void StateChanged();
  void ViewChanged();

 private:
  friend class TWpView;
  struct TFieldRun {
    int Id, Start, End;  // from 0, End after the last character
  };
  std::vector<TFieldRun> FieldRuns() const;
  bool FindField(int id, TFieldRun& run) const;
  int FieldAtPosition(int position) const;
  int FieldAtPoint(const QPointF& scenePoint) const;
  QTextCharFormat FieldFormat(int id) const;
  void AssignFieldIds(QTextDocument& document);
  void AssignTableIds(QTextDocument& document);
  QTextTable* TableById(int id) const;
  void RememberFields();
  void NoteFieldsAfterChange();
  void ChangeFragments(int start, int end, const std::function<void(QTextCharFormat&)>& change);
  void ChangeField(int id, const std::function<void(QTextCharFormat&)>& change);
  void LeaveFieldAtCaret(QTextCursor& cursor) const;
  int StyleIndex(const QString& name) const;
  int ListTextPosition() const;
  void ApplyStyleTo(const QTextBlock& block, const TRtfStyle& style);
  void RaiseError(int number, const QString& text, int code = 0);
  void RebuildPages();
  void FollowPageCount();
  void ConnectBody();
  void UpdateSceneRect();
  void PlaceHeaderFooter();
  QGraphicsTextItem* InputItem() const;
  QTextDocument* InputDocument() const;
  void UpdateZoom();
  QTextCursor FormatCursor() const;
  void MergeCharFormat(const QTextCharFormat& format);
  std::vector<QTextCharFormat> SelectedCharFormats() const;
  int CharFormatState(const std::function<int(const QTextCharFormat&)>& value) const;
  void MergeBlockFormat(const std::function<void(QTextBlockFormat&)>& change);
  int BlockFormatState(const std::function<int(const QTextBlockFormat&)>& value) const;
  void NoteDocumentChange(int position, int removed, int added);
  void NoteUndoCommand();
  void ResetUndoKinds();
  bool StepHistory(bool back);
  bool HandleKey(QKeyEvent* event);
  void HandleMouse(QMouseEvent* event);
  QMimeData* MimeOfSelection() const;
  bool InsertMime(const QMimeData* mime);
  bool InsertImageData(const QImage& image);
  // Puts a document read aside in place of the selection, its links as new fields.
  void InsertPart(QTextDocument& part);
  bool ReadBytesAs(const QByteArray& bytes, int format, const QString& folder, QTextDocument& into);
  QByteArray BytesOf(int format) const;
  bool SaveWith(int format, const std::function<bool(const QByteArray&, QString&, int&)>& replaceFile);

  TWpDocument* document_;
  QGraphicsScene* scene_;
  TWpView* view_;
  QGraphicsTextItem* bodyItem_;
  QGraphicsTextItem* headerItem_;
  QGraphicsTextItem* footerItem_;
  int inputPart_ = 0;  // 0 body, kHeaderBit, kFooterBit
  QPointer<TTXButtonBar> buttonBar_;
  QPointer<TTXRuler> ruler_;
  QPointer<TTXStatusBar> statusBar_;
  std::vector<TPageItem*> pageItems_;
  int viewMode_ = 2;
  int zoom_ = 100;
  int scrollBars_ = 3;
  int printZoom_ = 100;
  bool formatSelection_ = true;
  int insertionMode_ = 1;
  bool controlChars_ = false;
  int editMode_ = 0;
  int mousePointer_ = 0;
  int pageAttributes_[6] = {};
  QList<TRtfStyle> styles_;  // the named paragraph styles, kept for the file
  // As the list dialogs and level commands set them; a text position of 0
  // leaves the items' text where the level puts it.
  int bulletAttributes_[6] = {};
  int numberingAttributes_[10] = {0, 3};
  // Kinds of the document's undo steps, newest last, beside Qt's own stack.
  std::vector<int> undoKinds_, redoKinds_;
  int pendingKind_ = 0;   // set by our own operations before they change text
  int lastChangeKind_ = kWpUndoInput;
  bool undoing_ = false;
  bool removedText_ = false;
  bool pagesPending_ = false;  // the page items follow the page count soon  // since the fields were last looked at
  int nextFieldId_ = 1;
  int nextObjectId_ = 1;
  int nextTableId_ = 1000;  // ids of tables that came without one
  bool tableGridLines_ = true;
  int fieldCurrent_ = 0;
  int hoveredField_ = 0;
  bool enableHyperlinks_ = false;
  std::set<int> knownFields_;  // to tell when a field's last character goes
};
