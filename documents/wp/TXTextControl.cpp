#include "documents/wp/TXTextControl.h"

#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QVBoxLayout>

#include "documents/wp/PageRenderer.h"
#include "documents/wp/WpPageItem.h"
#include "documents/wp/WpUnits.h"

namespace {
constexpr qreal kDeskMargin = 20;  // pixels of desk around the pages in page layout
constexpr int kMinZoom = 30;
constexpr int kMaxZoom = 200;

int ShiftState(Qt::KeyboardModifiers modifiers) {
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= 1;
  if (modifiers & Qt::ControlModifier) shift |= 2;
  if (modifiers & Qt::AltModifier) shift |= 4;
  return shift;
}

// The character a key press types, as the key press event reports it:
// the text, or for Ctrl with a letter its control character (Ctrl+B 2),
// Enter 13, Tab 9, Backspace 8, Escape 27; 0 for keys that type nothing.
int CharacterOf(const QKeyEvent* event) {
  const int key = event->key();
  if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    default: break;
  }
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint() ? text.at(0).unicode() : 0;
}

int ButtonNumber(Qt::MouseButtons buttons) {
  int number = 0;
  if (buttons & Qt::LeftButton) number |= 1;
  if (buttons & Qt::RightButton) number |= 2;
  if (buttons & Qt::MiddleButton) number |= 4;
  return number;
}

// The caret's line within the item: bringing the whole item into view would
// scroll a document longer than the view to its end.
QRectF CaretRect(const QGraphicsTextItem& item) {
  const QTextCursor cursor = item.textCursor();
  const QTextBlock block = cursor.block();
  QRectF rect = item.document()->documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  if (!layout || layout->lineCount() == 0) return QRectF(rect.topLeft(), QSizeF(1, qMin<qreal>(rect.height(), 20)));
  const QTextLine line = layout->lineForTextPosition(cursor.positionInBlock());
  if (!line.isValid()) return QRectF(rect.topLeft(), QSizeF(1, 1));
  return QRectF(rect.left() + line.cursorToX(cursor.positionInBlock()), rect.top() + line.y(), 1, line.height());
}
}  // namespace

// The body's text on the page: no focus frame around the whole text, the
// page under it shows where the text goes.
class TBodyTextItem : public QGraphicsTextItem {
 public:
  using QGraphicsTextItem::QGraphicsTextItem;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QGraphicsTextItem::paint(painter, &plain, widget);
  }
  // Qt's own edit menu would copy and paste past our formats: the menu is
  // the control's owner's (its context menu policy decides).
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override { event->ignore(); }
};

// The view hands the control its keys and mouse first, so that handlers of
// the key events can take a key away and so that our own clipboard, undo
// and overwrite handling replace the text item's.
class TWpView : public QGraphicsView {
 public:
  TWpView(QGraphicsScene* scene, TTXTextControl* control) : QGraphicsView(scene, control), control_(control) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!control_->HandleKey(event)) QGraphicsView::keyPressEvent(event);
    control_->pendingKind_ = 0;
    Q_EMIT control_->StateChanged();
  }
  // Tab goes from the view straight to the scene, past keyPressEvent.
  bool event(QEvent* event) override {
    auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (!key || (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)) return QGraphicsView::event(event);
    bool handled = control_->HandleKey(key) || QGraphicsView::event(event);
    control_->pendingKind_ = 0;
    Q_EMIT control_->StateChanged();
    return handled;
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    control_->pendingKind_ = kWpUndoInput;
    QGraphicsView::inputMethodEvent(event);
    control_->pendingKind_ = 0;
  }
  void mousePressEvent(QMouseEvent* event) override {
    control_->HandleMouse(event);
    QGraphicsView::mousePressEvent(event);
    KeepInputFocused();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QGraphicsView::mouseDoubleClickEvent(event);
    KeepInputFocused();
  }
  void focusInEvent(QFocusEvent* event) override {
    QGraphicsView::focusInEvent(event);
    KeepInputFocused();
  }
  // The view passes the window's activation on to the scene here.
  bool viewportEvent(QEvent* event) override {
    const bool handled = QGraphicsView::viewportEvent(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) KeepInputFocused();
    return handled;
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    control_->HandleMouse(event);
    QGraphicsView::mouseReleaseEvent(event);
    Q_EMIT control_->StateChanged();
  }
  void resizeEvent(QResizeEvent* event) override {
    QGraphicsView::resizeEvent(event);
    Q_EMIT control_->ViewChanged();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    control_->HandleMouse(event);
    QGraphicsView::mouseMoveEvent(event);
  }

 private:
  // Keys reach only the scene's focus item, and the scene loses it where
  // the user cannot see it: an item given the focus while the scene was
  // inactive (before the window showed the editor) is forgotten when the
  // scene becomes active, and a press on no text (the desk around the
  // pages) clears it. While the view holds the keyboard, the part taking
  // input keeps it: typed keys are never lost.
  void KeepInputFocused() {
    if (hasFocus() && scene()->isActive() && !scene()->focusItem())
      scene()->setFocusItem(control_->InputItem(), Qt::OtherFocusReason);
  }

  TTXTextControl* control_;
};

TTXTextControl::TTXTextControl(QWidget* parent)
    : QWidget(parent), document_(new TWpDocument(this)), scene_(new QGraphicsScene(this)) {
  view_ = new TWpView(scene_, this);
  view_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  view_->setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(view_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  bodyItem_ = new TBodyTextItem();
  bodyItem_->setDocument(document_->Body());
  bodyItem_->setZValue(1);
  bodyItem_->setTextInteractionFlags(Qt::TextEditorInteraction);
  scene_->addItem(bodyItem_);
  scene_->setFocusItem(bodyItem_);
  // The header and footer are edited on the first page; the renderer draws
  // them on the others.
  headerItem_ = new TBodyTextItem();
  headerItem_->setDocument(document_->Header());
  footerItem_ = new TBodyTextItem();
  footerItem_->setDocument(document_->Footer());
  for (QGraphicsTextItem* part : {headerItem_, footerItem_}) {
    part->setZValue(1);
    part->setTextInteractionFlags(Qt::TextEditorInteraction);
    scene_->addItem(part);
  }
  document_->ApplyLayout();  // the item may have touched the page width

  ConnectBody();
  for (QTextDocument* part : {static_cast<QTextDocument*>(document_->Header()),
                              static_cast<QTextDocument*>(document_->Footer())})
    connect(part, &QTextDocument::contentsChanged, this, [this] {
      PlaceHeaderFooter();
      scene_->update();
      Q_EMIT Change();
    });
  connect(document_, &TWpDocument::LayoutChanged, this, [this] {
    RebuildPages();
    scene_->update();
  });
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TTXTextControl::ViewChanged);
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TTXTextControl::ViewChanged);
  connect(document_, &TWpDocument::LayoutChanged, this, &TTXTextControl::ViewChanged);
  // A long document read in is laid out between events: its pages appear as they are.
  connect(document_, &TWpDocument::LaidOutGrew, this, &TTXTextControl::FollowPageCount);
  // Typing's walk to the end of the body may have added or dropped a page.
  connect(document_, &TWpDocument::BodySettled, this, &TTXTextControl::StateChanged);
  SetViewMode(2);
  RebuildPages();
}

void TTXTextControl::ConnectBody() {
  QTextDocument* body = document_->Body();
  connect(body, &QTextDocument::contentsChange, this, &TTXTextControl::NoteDocumentChange);
  connect(body, &QTextDocument::undoCommandAdded, this, &TTXTextControl::NoteUndoCommand);
  connect(body, &QTextDocument::contentsChanged, this, [this] {
    if (removedText_) {
      removedText_ = false;
      NoteFieldsAfterChange();
    }
    FollowPageCount();
    Q_EMIT Change();
  });
}

TTXTextControl::~TTXTextControl() {
  // The parts are freed after this destructor, when this is a text control
  // no more: what they signal then (the scroll bars as the scene goes) must
  // not reach it.
  for (QObject* part : findChildren<QObject*>()) part->disconnect(this);
  // The scene's items refer to the documents: they go first.
  scene_->clear();
}

void TTXTextControl::RaiseError(int number, const QString& text, int code) { Q_EMIT Error(number, text, code); }

void TTXTextControl::FollowPageCount() {
  // Typing changes the number of pages now and then, their places never.
  if (static_cast<int>(pageItems_.size()) != document_->LaidOutPageCount()) RebuildPages();
}

void TTXTextControl::RebuildPages() {
  int pages = document_->LaidOutPageCount();
  while (static_cast<int>(pageItems_.size()) > pages) {
    delete pageItems_.back();
    pageItems_.pop_back();
  }
  while (static_cast<int>(pageItems_.size()) < pages) {
    auto* item = new TPageItem(*document_, static_cast<int>(pageItems_.size()) + 1);
    item->setZValue(0);
    scene_->addItem(item);
    pageItems_.push_back(item);
  }
  for (size_t i = 0; i < pageItems_.size(); ++i) {
    pageItems_[i]->SetPage(static_cast<int>(i) + 1);
    pageItems_[i]->SetPaperShown(viewMode_ == 2);
    pageItems_[i]->SetMarks(tableGridLines_, controlChars_);
    pageItems_[i]->SetPartsShownElsewhere(i == 0);
  }
  PlaceHeaderFooter();
  UpdateSceneRect();
}

void TTXTextControl::PlaceHeaderFooter() {
  int bits = document_->HeaderFooter();
  headerItem_->setVisible(viewMode_ == 2 && (bits & kHeaderBit));
  footerItem_->setVisible(viewMode_ == 2 && (bits & kFooterBit));
  headerItem_->setPos(document_->HeaderRect().topLeft());
  footerItem_->setPos(document_->FooterRect().topLeft());
}

QGraphicsTextItem* TTXTextControl::InputItem() const {
  if (inputPart_ == kHeaderBit) return headerItem_;
  if (inputPart_ == kFooterBit) return footerItem_;
  return bodyItem_;
}

void TTXTextControl::SetHeaderFooter(int bits) {
  document_->SetHeaderFooter(bits);
  // A part switched off takes input no more.
  if (inputPart_ && !(document_->HeaderFooter() & inputPart_)) HeaderFooterSelect(0);
  PlaceHeaderFooter();
}

bool TTXTextControl::HeaderFooterSelect(int part) {
  if (part != 0 && part != kHeaderBit && part != kFooterBit) return false;
  if (part && !(document_->HeaderFooter() & part)) return false;
  inputPart_ = part;
  return true;
}

bool TTXTextControl::HeaderFooterActivate(int part) {
  if (!HeaderFooterSelect(part)) return false;
  QGraphicsTextItem* item = InputItem();
  scene_->setFocusItem(item);
  item->ensureVisible(CaretRect(*item));
  return true;
}

void TTXTextControl::UpdateSceneRect() {
  QRectF pages(0, 0, document_->PageWidthPx(), document_->PageHeightPx() * pageItems_.size());
  qreal desk = viewMode_ == 2 ? kDeskMargin : 0;
  scene_->setSceneRect(pages.adjusted(-desk, -desk, desk, desk));
}

QPointF TTXTextControl::PageOriginInWidget() const {
  return view_->viewport()->mapTo(this, view_->mapFromScene(QPointF(0, 0)));
}

void TTXTextControl::UpdateZoom() {
  view_->setTransform(QTransform::fromScale(zoom_ / 100.0, zoom_ / 100.0));
  Q_EMIT ViewChanged();
}

void TTXTextControl::SetPageMarginL(int twips) {
  const TPageSetup& p = document_->Page();
  document_->SetMargins(twips, p.MarginT, p.MarginR, p.MarginB);
}
void TTXTextControl::SetPageMarginT(int twips) {
  const TPageSetup& p = document_->Page();
  document_->SetMargins(p.MarginL, twips, p.MarginR, p.MarginB);
}
void TTXTextControl::SetPageMarginR(int twips) {
  const TPageSetup& p = document_->Page();
  document_->SetMargins(p.MarginL, p.MarginT, twips, p.MarginB);
}
void TTXTextControl::SetPageMarginB(int twips) {
  const TPageSetup& p = document_->Page();
  document_->SetMargins(p.MarginL, p.MarginT, p.MarginR, twips);
}

void TTXTextControl::SetViewMode(int mode) {
  viewMode_ = mode == 0 ? 0 : 2;
  view_->setBackgroundBrush(viewMode_ == 2 ? QColor(128, 128, 128) : QColor(Qt::white));
  RebuildPages();
  scene_->update();
}

void TTXTextControl::SetZoomFactor(int percent) {
  zoom_ = qBound(kMinZoom, percent, kMaxZoom);
  UpdateZoom();
}

int TTXTextControl::ScrollPosY() const {
  QPointF top = view_->mapToScene(QPoint(0, 0));
  return qMax(0, PixelsToTwips(top.y()));
}

void TTXTextControl::SetScrollPosY(int twips) {
  // The view's scroll bar counts scene pixels times the zoom.
  view_->verticalScrollBar()->setValue(qRound(TwipsToPixels(qMax(0, twips)) * zoom_ / 100.0));
}

void TTXTextControl::SetScrollBars(int bars) {
  scrollBars_ = bars & 3;
  view_->setHorizontalScrollBarPolicy((scrollBars_ & 1) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollBarPolicy((scrollBars_ & 2) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TTXTextControl::Refresh() {
  RebuildPages();
  scene_->update();
  view_->viewport()->update();
}

void TTXTextControl::PrintPage(int page, QPainter& painter) {
  painter.save();
  painter.scale(printZoom_ / 100.0, printZoom_ / 100.0);
  TPageRenderer(*document_).DrawPage(painter, page);
  painter.restore();
}

void TTXTextControl::DrawPage(int page, QPainter& painter) { TPageRenderer(*document_).DrawPage(painter, page); }

void TTXTextControl::SetControlChars(bool show) {
  controlChars_ = show;
  RebuildPages();
  scene_->update();
}

void TTXTextControl::SetEditMode(int mode) {
  editMode_ = mode == 1 ? 1 : 0;
  for (QGraphicsTextItem* item : {bodyItem_, headerItem_, footerItem_})
    item->setTextInteractionFlags(editMode_ == 1 ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                 : Qt::TextEditorInteraction);
}

void TTXTextControl::SetMousePointer(int pointer) {
  mousePointer_ = pointer;
  // 11 is the hourglass of a long operation; 0 the control's own cursors.
  if (pointer == 11)
    view_->viewport()->setCursor(Qt::WaitCursor);
  else
    view_->viewport()->unsetCursor();
}

QTextCursor TTXTextControl::TextCursor() const { return InputItem()->textCursor(); }

void TTXTextControl::SetTextCursor(const QTextCursor& cursor) {
  InputItem()->setTextCursor(cursor);
  const QRectF caret = CaretRect(*InputItem());
  // The caret's page may lie past the pages laid out so far: it is laid out
  // now, and its page must be there to scroll to.
  if (InputItem() == bodyItem_) document_->NoteLaidOutTo(caret.bottom());
  FollowPageCount();
  InputItem()->ensureVisible(caret);
  Q_EMIT StateChanged();
}

bool TTXTextControl::HandleKey(QKeyEvent* event) {
  int key = event->key();
  Q_EMIT KeyDown(key, ShiftState(event->modifiers()));
  if (key == 0) return true;
  if (event->matches(QKeySequence::Copy)) return Clip(kWpClipCopy), true;
  if (event->matches(QKeySequence::Cut)) return Clip(kWpClipCut), true;
  if (event->matches(QKeySequence::Paste)) return Clip(kWpClipPaste), true;
  if (event->matches(QKeySequence::Undo)) return Undo(), true;
  if (event->matches(QKeySequence::Redo)) return Redo(), true;
  if (key == Qt::Key_Delete || key == Qt::Key_Backspace) pendingKind_ = kWpUndoDeletion;
  int character = CharacterOf(event);
  if (character == 0) return false;
  Q_EMIT KeyPress(character);
  if (character == 0) return true;
  if (!QChar(character).isPrint()) return false;  // Enter, Tab and Ctrl+letter go on as keys
  pendingKind_ = kWpUndoInput;
  QTextCursor caret = TextCursor();
  LeaveFieldAtCaret(caret);
  InputItem()->setTextCursor(caret);
  if (insertionMode_ == 0 && editMode_ == 0) {
    // Overwriting: the typed character replaces the next one of the paragraph.
    QTextCursor cursor = TextCursor();
    if (!cursor.hasSelection() && !cursor.atBlockEnd()) {
      cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
      InputItem()->setTextCursor(cursor);
    }
  }
  return false;
}

void TTXTextControl::HandleMouse(QMouseEvent* event) {
  QPointF at = view_->mapToScene(event->position().toPoint());
  int x = PixelsToTwips(at.x()), y = PixelsToTwips(at.y());
  int shift = ShiftState(event->modifiers());
  int field = FieldAtPoint(at);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      Q_EMIT MouseDown(ButtonNumber(event->button()), shift, x, y);
      // A click into the header or footer makes it the part taking input.
      if (QGraphicsItem* item = scene_->itemAt(at, view_->transform())) {
        if (item == headerItem_ || item == footerItem_ || item == bodyItem_)
          inputPart_ = item == headerItem_ ? kHeaderBit : item == footerItem_ ? kFooterBit : 0;
      }
      if (field && event->button() == Qt::LeftButton) Q_EMIT FieldClicked(field);
      break;
    case QEvent::MouseButtonRelease:
      Q_EMIT MouseUp(ButtonNumber(event->button()), shift, x, y);
      break;
    default:
      Q_EMIT MouseMove(ButtonNumber(event->buttons()), shift, x, y);
      if (field != hoveredField_) {
        hoveredField_ = field;
        if (field) Q_EMIT FieldSetCursor(field);
        if (enableHyperlinks_ && mousePointer_ == 0) {
          if (field)
            view_->viewport()->setCursor(Qt::PointingHandCursor);
          else
            view_->viewport()->unsetCursor();
        }
      }
      break;
  }
}

int TTXTextControl::PageAttribute(int index) const {
  return index >= 0 && index < 6 ? pageAttributes_[index] : 0;
}

void TTXTextControl::SetPageAttribute(int index, int value) {
  if (index >= 0 && index < 6) pageAttributes_[index] = value;
}
