#include "ui/controls/CBrowserComboBox.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "ui/pictures/ImageList.h"

namespace {

// What a line edit takes when nothing limits it.
constexpr int kNoLimit = 32767;

}  // namespace

TBrowserComboBox::TBrowserComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setFocusPolicy(Qt::StrongFocus);
  setMaxVisibleItems(8);
  resize(145, 25);
  setMouseTracking(true);
  lineEdit()->installEventFilter(this);
  ApplyCreationLimit();
  // Qt's combo box picks the row matching the edit's text when the edit
  // loses the focus and reports it as chosen: leaving the box after typing an
  // address would open it again. A row is chosen from the list or by key only.
  disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
  connect(this, &QComboBox::activated, this, &TBrowserComboBox::SelectionChanged);
  // Moving through the open list (the list also reports the current row
  // while it is being opened: not a move).
  connect(this, &QComboBox::highlighted, this, [this](int index) {
    if (DroppedDown()) SelectionChanged(index);
  });
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Change(); });
}

void TBrowserComboBox::SetImages(const TImageList* images) {
  if (fImages == images) return;
  fImages = images;
  Relayout();
  update();
}

void TBrowserComboBox::SetImageIndex(int index) {
  if (fImageIndex == index) return;
  fImageIndex = index;
  update();
}

QRect TBrowserComboBox::PictureArea() const {
  if (!fImages) return QRect();
  const int left = kEdge + 1, top = kEdge + 1;
  const int right = 2 * kEdge + fImages->ImageSize().width() + 2, bottom = height() - kEdge - 1;
  return QRect(left, top, right - left, bottom - top);
}

// The combo box puts its edit back in its usual place on every resize; the
// event filter then moves it right of the picture.
void TBrowserComboBox::Relayout() {
  QResizeEvent resize(size(), size());
  QComboBox::resizeEvent(&resize);
  ShiftEdit();
}

void TBrowserComboBox::ShiftEdit() {
  if (!fImages) return;
  const int shift = fImages->ImageSize().width() + 5;
  const QRect edit = lineEdit()->geometry();
  if (edit.left() < shift) lineEdit()->setGeometry(edit.adjusted(shift, 0, 0, 0));
}

bool TBrowserComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) ShiftEdit();
  return QComboBox::eventFilter(watched, event);
}

void TBrowserComboBox::ApplyCreationLimit() {
  lineEdit()->setMaxLength(fMaxLength >= 1 && fMaxLength <= kDefaultLimit ? fMaxLength : kDefaultLimit);
}

void TBrowserComboBox::SetMaxLength(int length) {
  fMaxLength = length;
  if (!fCreated)
    ApplyCreationLimit();
  else
    lineEdit()->setMaxLength(length > 0 ? length : kNoLimit);
}

// The first showing is where the box comes into being for the user.
void TBrowserComboBox::showEvent(QShowEvent* event) {
  if (!fCreated) {
    fCreated = true;
    ApplyCreationLimit();
  }
  QComboBox::showEvent(event);
}

QString TBrowserComboBox::CutRow(const QString& text) {
  if (text.size() <= kMaxRowLength) return text;
  qsizetype length = kMaxRowLength;
  if (text[length - 1].isHighSurrogate()) --length;  // never half a character
  return text.left(length);
}

// Adding rows changes neither the selection nor the edit text (the combo box
// would select the first row of an empty list).
void TBrowserComboBox::InsertRow(int index, const QString& text) {
  const bool wasEmpty = count() == 0;
  const QString edit = currentText();
  insertItem(index, CutRow(text));
  if (!wasEmpty) return;
  setCurrentIndex(-1);
  setEditText(edit);
}

void TBrowserComboBox::AddRow(const QString& text) { InsertRow(count(), text); }

void TBrowserComboBox::ClearRows() {
  const QString edit = currentText();
  clear();
  setEditText(edit);
}

bool TBrowserComboBox::DroppedDown() const { return view()->isVisible(); }

void TBrowserComboBox::SetDroppedDown(bool down) {
  if (down == DroppedDown()) return;
  if (down) {
    showPopup();
    return;
  }
  const int highlighted = view()->currentIndex().row();
  fClosingByProgram = true;
  hidePopup();
  if (highlighted >= 0 && highlighted != currentIndex()) {
    setCurrentIndex(highlighted);
    SelectionChanged(highlighted);
  }
  fClosingByProgram = false;
}

void TBrowserComboBox::ComboSelectAll() { lineEdit()->selectAll(); }

int TBrowserComboBox::ComboSelLength() const { return static_cast<int>(lineEdit()->selectedText().size()); }

void TBrowserComboBox::showPopup() {
  Fire(OnDropDown);
  QComboBox::showPopup();
}

void TBrowserComboBox::SelectionChanged(int index) {
  if (index >= 0) setEditText(itemText(index));
  // A row committed while the list is closed is the user's choice.
  if (!DroppedDown() && !fClosingByProgram) fSelectChangePending = true;
  fClosingByProgram = false;
  Fire(OnClick);
  Change();
}

void TBrowserComboBox::Change() {
  const bool selectChange = fSelectChangePending;
  fSelectChangePending = false;
  if (selectChange) Fire(OnSelectChange);
  Fire(OnChange);
}

void TBrowserComboBox::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  if (!fImages || fImageIndex < 0 || fImageIndex >= fImages->Count()) return;
  QPainter painter(this);
  fImages->Draw(painter, PicturePosition().x(), PicturePosition().y(), fImageIndex);
}

void TBrowserComboBox::mouseMoveEvent(QMouseEvent* event) {
  if (PictureArea().contains(event->position().toPoint()))
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  QComboBox::mouseMoveEvent(event);
}

bool TBrowserComboBox::StartDragAt(QPoint point) {
  if (DragType != dtOLE || !PictureArea().contains(point)) return false;
  auto* data = new QMimeData;
  data->setText(currentText());
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  ExecDrag(*drag, Qt::CopyAction);
  drag->deleteLater();
  return true;
}

Qt::DropAction TBrowserComboBox::ExecDrag(QDrag& drag, Qt::DropActions actions) {
  return drag.exec(actions, Qt::CopyAction);
}

void TBrowserComboBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && StartDragAt(event->position().toPoint())) return;
  QComboBox::mousePressEvent(event);
}

void TBrowserComboBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && StartDragAt(event->position().toPoint())) return;
  QComboBox::mouseDoubleClickEvent(event);
}

void TBrowserComboBox::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  if (OnKeyDown) OnKeyDown(*this, key, event->modifiers());
  if (key == 0) return;  // the handler took the key
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (OnKeyPress && (enter || !event->text().isEmpty())) {
    QChar character = enter ? QChar('\r') : event->text().front();
    OnKeyPress(*this, character);
    if (character.isNull()) return;
  }
  // The address is taken by the key events; the edit never sees Enter.
  if (enter && !DroppedDown()) return;
  QComboBox::keyPressEvent(event);
}

void TBrowserComboBox::keyReleaseEvent(QKeyEvent* event) {
  int key = event->key();
  if (OnKeyUp) OnKeyUp(*this, key, event->modifiers());
  if (key == 0) return;
  QComboBox::keyReleaseEvent(event);
}
