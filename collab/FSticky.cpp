#include "collab/FSticky.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "collab/FToDoTask.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/OutsideLinks.h"
#include "ui/forms/WindowHelpers.h"

namespace {

// LinkRowShown treats this text in the URL label like an empty link, so the URL row stays hidden.
constexpr const char* kNoteNotLinked = "[not linked]";
constexpr const char* kNoteNotYours = "You must be the assignee or assignor of this item to edit";
// The expanded note shows at least this many lines of text.
constexpr int kNoteMinLines = 5;
// Room beside the title text for its picture, in picture widths.
constexpr double kNotePictureRoom = 2.1;

// Puts the widgets in a row from left to right and makes the row their parent. A null entry stands
// for a stretch that pushes what follows it to the right edge.
QWidget* NoteRow(QWidget* parent, const char* name, std::initializer_list<QWidget*> widgets, QMargins margins) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(margins);
  layout->setSpacing(6);
  for (QWidget* widget : widgets) {
    if (widget) {
      widget->setParent(row);
      layout->addWidget(widget);
    } else {
      layout->addStretch(1);
    }
  }
  return row;
}

// Hundreds of notes may come at once: they share their pictures, made once
// for each style.
QPixmap NotePixmap(QStyle* style, QStyle::StandardPixmap kind) {
  const QString key = QString("sticky-note:%1:%2").arg(style->name()).arg(static_cast<int>(kind));
  QPixmap pixmap;
  // The cache may drop a picture at any time; it is then simply made again under the same key.
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = style->standardIcon(kind).pixmap(TStickyForm::kPictureSize, TStickyForm::kPictureSize);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

// The width the control row asks for; every note's row is the same, so it
// is measured once for each font.
int NoteControlsWidth(const QWidget& controls) {
  // Kept for the life of the program and shared by the notes. The key holds both the font and the
  // style, since a change of either can alter the width.
  static QHash<QString, int> measured;
  const QString key = controls.font().key() + '|' + controls.style()->name();
  auto at = measured.find(key);
  if (at == measured.end()) at = measured.insert(key, controls.sizeHint().width());
  return *at;
}

QLabel* NotePicture(QWidget* parent, const char* name, QStyle::StandardPixmap kind, const char* hint) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(name);
  picture->setPixmap(NotePixmap(parent->style(), kind));
  picture->setFixedSize(TStickyForm::kPictureSize, TStickyForm::kPictureSize);
  picture->setToolTip(hint);
  picture->hide();
  return picture;
}

}  // namespace

TStickyForm::TStickyForm(TBrowserClient& client, QWidget* owner, TClock now)
    : TBaseForm(owner), fClient(client), fNow(std::move(now)) {
  setObjectName("StickyForm");
  // A note on the desktop, above its owner, that takes no focus when shown.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  // Without this a note that appears would take the activation from the window in use, and
  // activation is also what opens a note.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setModal(false);
  SetHelpContext(kHelpContext);
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
  BuildControls();
}

TStickyForm::~TStickyForm() = default;

void TStickyForm::BuildControls() {
  lblTitle = new QLabel(this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setTextFormat(Qt::PlainText);
  imgExpired = NotePicture(this, "imgExpired", QStyle::SP_MessageBoxWarning, "Task has expired");
  imgNew = NotePicture(this, "imgNew", QStyle::SP_MessageBoxInformation, "Task is new");
  pnlTitle = NoteRow(this, "pnlTitle", {lblTitle, nullptr, imgNew, imgExpired}, QMargins(3, 0, 3, 0));
  pnlTitle->setFixedHeight(kTitleHeight);
  pnlTitle->setToolTip("Click elsewhere on screen to minimize,  untick sticky note checkbox to hide");
  // The labels lie over the title row and get the mouse first, so the filter is on them as well: a
  // drag can start on the text or on a picture.
  for (QWidget* part : {pnlTitle, static_cast<QWidget*>(lblTitle), static_cast<QWidget*>(imgExpired),
                        static_cast<QWidget*>(imgNew)})
    part->installEventFilter(this);

  pnlDivider = new QFrame(this);
  pnlDivider->setObjectName("pnlDivider");
  pnlDivider->setFrameShape(QFrame::HLine);
  pnlDivider->setFrameShadow(QFrame::Sunken);
  pnlDivider->setFixedHeight(kDividerHeight);

  reDesc = new TURLRichEdit(this);
  reDesc->setObjectName("reDesc");
  reDesc->SetPlainText(true);
  reDesc->setReadOnly(true);
  reDesc->setFrameShape(QFrame::NoFrame);
  reDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reDesc->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(reDesc, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu(reDesc->mapToGlobal(at)); });
  // A link in the text opens once the click that hit it is over.
  reDesc->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& text) {
    QTimer::singleShot(0, this, [this, text] { OpenLink(text); });
  };

  auto* urlCaption = new QLabel("URL:", this);
  lblUrlLink = new QLabel(this);
  lblUrlLink->setObjectName("lblUrlLink");
  lblUrlLink->setTextFormat(Qt::PlainText);
  lblUrlLink->setCursor(Qt::PointingHandCursor);
  lblUrlLink->installEventFilter(this);
  QFont linkFont = lblUrlLink->font();
  linkFont.setUnderline(true);
  lblUrlLink->setFont(linkFont);
  pnlUrl = NoteRow(this, "pnlUrl", {urlCaption, lblUrlLink, nullptr}, QMargins(4, 2, 4, 0));

  MakeTaskCheckBoxes(this, chkSticky, chkbDone);
  btnView = new QPushButton("View Task", this);
  btnView->setObjectName("btnView");
  pnlControls = NoteRow(this, "pnlControls", {chkSticky, chkbDone, btnView}, QMargins(4, 2, 4, 2));
  // These follow clicked and not toggled: LoadTask sets both boxes from the task, and that must
  // not send an update back to the server.
  connect(chkSticky, &QCheckBox::clicked, this, [this] { CheckClicked(); });
  connect(chkbDone, &QCheckBox::clicked, this, [this] { CheckClicked(); });
  connect(btnView, &QPushButton::clicked, this, [this] { ViewTask(); });

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  auto* bevel = new QFrame(pnlBottom);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Raised);
  bevel->setFixedHeight(kBevelHeight);
  auto* bottom = new QVBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  bottom->addWidget(bevel);
  pnlUrl->setParent(pnlBottom);
  pnlControls->setParent(pnlBottom);
  bottom->addWidget(pnlUrl);
  bottom->addWidget(pnlControls);

  // One pixel of border around everything.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  // Relayout alone decides the size; the layout must not force a minimum taken from its rows,
  // since an open note is capped in height and its text has to give way.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->addWidget(pnlTitle);
  layout->addWidget(pnlDivider);
  layout->addWidget(reDesc, 1);
  layout->addWidget(pnlBottom);
  // Comes last because it shows or hides the panels built above and reads the URL label.
  SetExpanded(false);
}

void TStickyForm::PopupMenu(QPoint globalPos) {
  // The menu is made at the first request, so a note whose menu is not used never carries one.
  if (!menuText) BuildMenu();
  menuText->popup(globalPos);
}

void TStickyForm::BuildMenu() {
  menuText = new QMenu(this);
  menuText->setObjectName("menuText");
  miCopy = menuText->addAction("Copy", this, [this] { reDesc->copy(); });
  miCopy->setShortcut(QKeySequence("Ctrl+C"));
  miCopy->setStatusTip("Copy the selection to the Windows clipboard");
  miSelectAll = menuText->addAction("Select All", this, [this] { reDesc->selectAll(); });
  miSelectAll->setShortcut(QKeySequence("Ctrl+A"));
  miSelectAll->setStatusTip("Select all items on this page");
  miFold = menuText->addAction("Fold", this, [this] {
    if (OnFold) OnFold(this);
  });
  miFold->setStatusTip("Fold or unfold sticky notes to a single line (move tasks by dragging caption)");
  miSendToBack = menuText->addAction("Send To Back", this, [this] { lower(); });
  miSendToBack->setVisible(false);
  // The selection and the folded state change between uses of the menu, so both entries are
  // brought up to date each time it is about to show.
  connect(menuText, &QMenu::aboutToShow, this, [this] {
    miCopy->setEnabled(reDesc->textCursor().hasSelection());
    miFold->setText(IsFolded && IsFolded() ? "Unfold" : "Fold");
  });
}

// Priority 0 is green and 2 is red; 1 and values out of range share the yellow.
QColor TStickyForm::PriorityColor(int priority) {
  switch (priority) {
    case 0:
      return QColor(204, 255, 204);
    case 2:
      return QColor(255, 204, 204);
    default:
      return QColor(255, 255, 204);
  }
}

void TStickyForm::LoadTask(const TToDoListItem& task) {
  const QString title = QString::fromStdString(FormatLocalDateTime("ddMMMyyyy hh:nn", task.Created)) +
                        " To-Do Task from " + QString::fromStdString(fClient.Users.FullNameOf(task.Assignor));
  lblTitle->setText(title);
  setWindowTitle(title);
  // The text is replaced only for the first task or a changed description, so a reload for another
  // reason keeps the reader's selection and scroll position. The test needs the previous task,
  // which is why fTask is assigned further down.
  if (fTask.Id == 0 || task.Description != fTask.Description) {
    reDesc->setPlainText(QString::fromStdString(task.Description));
    reDesc->moveCursor(QTextCursor::Start);
    reDesc->ensureCursorVisible();
  }
  lblUrlLink->setText(QString::fromStdString(task.LinkedUrl));
  QPalette colours = palette();
  const QColor colour = PriorityColor(task.Priority);
  colours.setColor(QPalette::Window, colour);
  colours.setColor(QPalette::Base, colour);
  setPalette(colours);
  const bool isNew = (task.Flags & tfCreated) != 0;
  imgNew->setVisible(isNew);
  // The two pictures exclude each other: a task still marked new shows that mark even when it is
  // overdue.
  imgExpired->setVisible(!isNew && task.IsOverdue({fClient.GetUserId(), &fClient.Memberships, fNow()}));
  fTask = task;
  chkSticky->setChecked((task.Flags & tfSticky) != 0);
  // The box starts unticked at each load; ticking it is a request to complete the task, not a
  // display of its state.
  chkbDone->setChecked(false);
  const QFontMetrics titleFont(lblTitle->font());
  // The room for the pictures is rounded up to whole pixels: a picture size of 16 would give 33.6,
  // so 34.
  const int titleWidth = titleFont.horizontalAdvance(title) +
                         static_cast<int>(std::ceil(kNotePictureRoom * kPictureSize));
  // The control row's hint is the right edge of "View Task" plus the row's
  // left margin, the offset of its first check box.
  fClientWidth = std::max(titleWidth, NoteControlsWidth(*pnlControls));
  Relayout();
}

bool TStickyForm::LinkRowShown() const {
  const QString link = lblUrlLink->text();
  return !link.isEmpty() && link != kNoteNotLinked;
}

// fExpanded is set before Relayout, which reads it to choose between the title's height and the
// full height. Opening the note also looks at the link again, so the URL row appears only when
// there is one.
void TStickyForm::SetExpanded(bool expanded) {
  fExpanded = expanded;
  pnlDivider->setVisible(expanded);
  reDesc->setVisible(expanded);
  pnlBottom->setVisible(expanded);
  pnlUrl->setVisible(expanded && LinkRowShown());
  Relayout();
}

// A folded note is as high as its title. An open one adds up the text lines, the rows and the
// dividers, but never exceeds two thirds of its width: at a client width of 300 the height stops
// at 200, and the window becomes 302 by 202 with the border. The cap comes after the minimum of
// lines, so a narrow note can show fewer than five; the rest is reached by scrolling.
void TStickyForm::Relayout() {
  int height = kTitleHeight;
  if (fExpanded) {
    // The text's lines at the width it will have beside its scroll bar.
    QTextDocument measure;
    measure.setDefaultFont(reDesc->font());
    measure.setDocumentMargin(reDesc->document()->documentMargin());
    measure.setPlainText(reDesc->toPlainText());
    // The scroll bar is always on, so its width is never available to the text; measuring without
    // it would count too few lines.
    measure.setTextWidth(fClientWidth - reDesc->verticalScrollBar()->sizeHint().width());
    // Asking for the size makes the document lay itself out, so that the line count below includes
    // wrapped lines.
    measure.size();
    const int lines = std::max(measure.lineCount(), kNoteMinLines);
    const int rows = pnlControls->sizeHint().height() + (LinkRowShown() ? pnlUrl->sizeHint().height() : 0);
    height = lines * QFontMetrics(reDesc->font()).boundingRect("QjTg").height() + kTitleHeight + rows +
             kDividerHeight + kBevelHeight;
    height = std::min(height, fClientWidth * 2 / 3);
  }
  // The two extra pixels are the border of one pixel on each side that the layout's margins leave
  // free and paintEvent draws.
  setFixedSize(fClientWidth + 2, height + 2);
}

void TStickyForm::changeEvent(QEvent* event) {
  TBaseForm::changeEvent(event);
  // The note opens while it is the active window and folds back to its
  // title when another window takes over.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() != fExpanded) SetExpanded(isActiveWindow());
}

bool TStickyForm::event(QEvent* event) {
  // The event is accepted and ends here: the note stays as it is and the base class does not see
  // it.
  if (event->type() == kDeclineDialogsEvent) {
    event->accept();
    return true;
  }
  return TBaseForm::event(event);
}

// The note keeps the size its task gives it (no fitting to its texts).
void TStickyForm::showEvent(QShowEvent* event) { QDialog::showEvent(event); }

void TStickyForm::paintEvent(QPaintEvent* event) {
  TBaseForm::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  // A one-pixel outline is drawn one pixel beyond the rectangle's width and height. Without the
  // adjustment the right and bottom edges would fall outside the note.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A note goes only when its task stops being one to show. Esc puts it
// away as a click elsewhere does: folded to its title, its owner in front.
void TStickyForm::closeEvent(QCloseEvent* event) { event->ignore(); }
void TStickyForm::reject() {
  // The base's reject is not called, because it would hide the note.
  SetExpanded(false);
  if (QWidget* owner = parentWidget()) owner->window()->activateWindow();
}

bool TStickyForm::eventFilter(QObject* watched, QEvent* event) {
  // The link label reacts to the release of the left button only. The other watched widgets are
  // parts of the title, and their events go to TitleMouse.
  if (watched == lblUrlLink) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      OpenLink(lblUrlLink->text());
      return true;
    }
    return TBaseForm::eventFilter(watched, event);
  }
  if (TitleMouse(event)) return true;
  return TBaseForm::eventFilter(watched, event);
}

// Returns true for the events it has used, which keeps them from the title's widgets. A drag lasts
// from a left press to the left release, with fDragging telling the two ends apart from stray
// moves and releases.
bool TStickyForm::TitleMouse(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        PopupMenu(mouse->globalPosition().toPoint());
        return true;
      }
      if (mouse->button() != Qt::LeftButton) return false;
      // A click on the title is a click on the note: it opens.
      activateWindow();
      fDragging = true;
      fDragOrigin = mouse->globalPosition().toPoint();
      fPosAtPress = pos();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!fDragging || !(mouse->buttons() & Qt::LeftButton)) return false;
      // The position is worked out from the press each time, not from the last move, so no error
      // adds up. A note at (480, 290) pressed at (500, 300) and dragged to (520, 310) lands at
      // (500, 300).
      move(fPosAtPress + mouse->globalPosition().toPoint() - fDragOrigin);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The second release of a double click arrives without a drag, because the double-click
      // event does not start one; it is left alone here.
      if (mouse->button() != Qt::LeftButton || !fDragging) return false;
      fDragging = false;
      // A plain click ends where it began and is not reported as a move.
      if (pos() != fPosAtPress && OnMoved) OnMoved(this);
      return true;
    }
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      if (OnFold) OnFold(this);
      return true;
    default:
      return false;
  }
}

// Sends the state of both boxes as one update of the task. The change is made on a copy of the
// held task, so fields that changed since LoadTask are kept and the client's own record is not
// touched.
void TStickyForm::CheckClicked() {
  const int32_t user = fClient.GetUserId();
  const TToDoListItem* held = fClient.Tasks.FindById(fTask.Id);
  if (chkSticky->isChecked() && fTask.IsGroupTask() && fTask.Assignor == user)
    MessageDlg(AssignorPendingNote(fClient, held ? *held : fTask), TMsgDlgType::Information, QMessageBox::Ok);
  // The box may have let the server's changes in: look the task up again.
  held = fClient.Tasks.FindById(fTask.Id);
  // The task may have gone while the message was open; then there is nothing to update.
  if (!held) return;
  TToDoListItem task = *held;
  task.Flags = chkSticky->isChecked() ? task.Flags | tfSticky : task.Flags & ~tfSticky;
  // Ticking Done completes the task in the user's name; an unticked box leaves the status as it
  // is.
  if (chkbDone->isChecked()) task.SetStatus(tsCompleted, user);
  fClient.TodoUpdate(task.ProjectId, ToDoTaskRecord(task));
}

// The assignor may open the task, and so may its assignee. For a group task the assignee is a
// workgroup, so membership counts, or everyone when it is assigned to kAllUsers. The rights are
// judged on the note's copy, but the editor gets the held task, and nothing opens if that is gone.
void TStickyForm::ViewTask() {
  const int32_t user = fClient.GetUserId();
  bool allowed = fTask.Assignor == user;
  if (fTask.IsGroupTask())
    allowed = allowed || fTask.Assignee == kAllUsers || fClient.Memberships.IsMember(user, fTask.Assignee);
  else
    allowed = allowed || fTask.Assignee == user;
  if (!allowed) {
    MessageDlg(kNoteNotYours, TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  if (const TToDoListItem* held = fClient.Tasks.FindById(fTask.Id)) EditToDoTask(fClient, *held, fNow);
}

void TStickyForm::OpenLink(const QString& url) {
  // Without a main hub the click does nothing.
  if (THooks* hub = MainHub()) OpenOutsideLink(*hub, url.toStdString(), 1, TLinkSource::OwnTaskLink);
}

// Takes the new mark off the task at the server, once. Nothing is sent without a valid user id, or
// when the held task is gone or has already lost the mark.
void TStickyForm::ClearNewMark() {
  if (!(fTask.Flags & tfCreated) || fClient.GetUserId() <= 0) return;
  const TToDoListItem* held = fClient.Tasks.FindById(fTask.Id);
  if (!held || !(held->Flags & tfCreated)) return;
  TToDoListItem task = *held;
  task.Flags &= ~tfCreated;
  // The note's own copy loses the mark at once, so a second call before the server's answer stops
  // at the first test and sends nothing. The picture stays until LoadTask runs again.
  fTask.Flags &= ~tfCreated;
  fClient.TodoUpdate(task.ProjectId, ToDoTaskRecord(task));
}
