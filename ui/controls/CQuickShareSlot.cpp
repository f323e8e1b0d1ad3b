/*
 * Shows one shared item as a small framed preview with its author, its date and four text links,
 * and turns what the user does there into command numbers. The constructor builds the labels and
 * the menu once; after that ShowResource fills them and ClearSlot returns them to the empty look.
 * Links, picture, menu items and the paste key all end in RunCommand, which hands the number to
 * OnCommand, so the slot carries out none of these commands itself. A hook on user changes keeps
 * the author line current while the slot holds an item. The position should be set before
 * ShowResource, which writes it into the date line.
 */
#include "ui/controls/CQuickShareSlot.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <cmath>

#include "core/HookIds.h"
#include "core/JpegUtils.h"
#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/ResourceFields.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/pictures/images.h"

namespace {

constexpr const char* kSlotHint = "Click to view this QuickShare data (right-click for menu options)";
constexpr int kLockImage = 21;
constexpr int kInnerLeft = 10, kInnerTop = 30, kInnerWidth = 125, kInnerHeight = 95;
// Only the address matters: the constructor and the destructor pass it together with the slot, so
// the key made for removal matches the hook that was added.
const int kSlotUsersTag = 0;

// "ddMMMyyyy hh:nn" of a UTC time, in local time.
QString PostedTime(double utc) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Zero stands for no time and gives an empty text, so the date line then holds just the
  // position.
  if (utc == 0) return {};
  const TDateFields f = DecodeDateTime(UTCToLocal(utc));
  // Guards the table lookup below: month 0 would read the entry before "Jan".
  if (f.Month < 1 || f.Month > 12) return {};
  return QString::asprintf("%02d%s%04d %02d:%02d", f.Day, kMonths[f.Month - 1], f.Year, f.Hour, f.Minute);
}

// The small type of the slot's header lines and links: the lines above
// the panel are 13 pixels apart, and a date line in the window's own type
// is wider than the slot.
QFont SlotSmallFont() {
  QFont font = QApplication::font();
  font.setPointSize(7);
  return font;
}

}  // namespace

// The order matters. BuildParts puts the event filter on every child widget that exists by then,
// so the menu, also a child widget, must come later or its clicks would be swallowed. The hook and
// ClearSlot write to the labels and so need them built.
TQuickShareSlot::TQuickShareSlot(QWidget* parent, THooks* hub, TUserName userName)
    : QFrame(parent), fHub(hub), fUserName(std::move(userName)) {
  setFixedSize(kWidth, kHeight);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  BuildParts();
  BuildMenu();
  if (fHub)
    fHub->AddHook(hidUsers, MakeHookFn(this, &kSlotUsersTag, [this](int32_t code, intptr_t data, const std::string&) {
                    UsersEvent(code, data);
                  }));
  ClearSlot();
}

TQuickShareSlot::~TQuickShareSlot() {
  // The hook's function holds a pointer to this slot, so it must be gone before the slot is. Only
  // the key is needed here, hence the null function.
  if (fHub) fHub->RemoveHook(MakeHookFn(this, &kSlotUsersTag, nullptr).Key);
}

// Widgets made later lie above their earlier siblings, so the captions and the lock stay visible
// over the thumbnail that fills the panel.
void TQuickShareSlot::BuildParts() {
  pnlInner = new QLabel(tr("(no data)"), this);
  pnlInner->setObjectName("pnlInner");
  pnlInner->setGeometry(kInnerLeft, kInnerTop, kInnerWidth, kInnerHeight);
  pnlInner->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlInner->setLineWidth(2);
  pnlInner->setAlignment(Qt::AlignCenter);
  pnlInner->setAutoFillBackground(true);

  imgThumbnail = new QLabel(pnlInner);
  imgThumbnail->setObjectName("imgThumbnail");
  // Covers 120 by 90 pixels from (2, 2), which leaves the panel's 2-pixel raised frame uncovered
  // on all sides.
  imgThumbnail->setGeometry(2, 2, kInnerWidth - 5, kInnerHeight - 5);
  imgThumbnail->setCursor(Qt::PointingHandCursor);
  imgThumbnail->setToolTip(tr(kSlotHint));

  lblFilename = new TEllipsisLabel(pnlInner);
  lblFilename->setObjectName("lblFilename");
  lblFilename->Alignment = Qt::AlignHCenter | Qt::AlignTop;
  lblFilename->SetShowPathEllipsis(true);
  lblFilename->ShowAccelChar = false;
  lblFilename->setGeometry((kInnerWidth - 100) / 2, 8, 100, 14);

  lblFileSize = new TEllipsisLabel(pnlInner);
  lblFileSize->setObjectName("lblFileSize");
  lblFileSize->Alignment = Qt::AlignHCenter | Qt::AlignTop;
  lblFileSize->ShowAccelChar = false;
  lblFileSize->setGeometry((kInnerWidth - 80) / 2, kInnerHeight - 6 - 14, 80, 14);

  imgLock = new QLabel(pnlInner);
  imgLock->setObjectName("imgLock");
  imgLock->setGeometry(kInnerWidth - 4 - 16, kInnerHeight - 4 - 16, 16, 16);
  imgLock->setPixmap(QPixmap::fromImage(ProjectImages().Image(kLockImage)));
  imgLock->setCursor(Qt::PointingHandCursor);
  imgLock->setToolTip(tr(kSlotHint));

  lblImageAuthor = new TEllipsisLabel(this);
  lblImageAuthor->setObjectName("lblImageAuthor");
  lblImageAuthor->ShowAccelChar = false;
  // A long name is shortened: the whole name shows as its tooltip.
  lblImageAuthor->AutoTextHint = true;
  lblImageAuthor->setFont(SlotSmallFont());
  lblImageAuthor->setGeometry(10, 3, kWidth - 12, 14);

  lblPostedDate = new QLabel(this);
  lblPostedDate->setObjectName("lblPostedDate");
  lblPostedDate->setFont(SlotSmallFont());
  lblPostedDate->setGeometry(10, 16, kWidth - 12, 14);

  lblQuickSharePaste = AddLink("lblQuickSharePaste", "Paste", 15, qscPaste, "Click to paste clipboard data");
  lblQuickShareClear = AddLink("lblQuickShareClear", "Clear", 51, qscClear, "Click to clear this QuickShare data");
  lblQuickShareEdit = AddLink("lblQuickShareEdit", "Edit", 84, qscEdit,
                              "Click to edit this QuickShare data (close applicaton to save changes)");
  lblQuickShareView = AddLink("lblQuickShareView", "View", 110, qscView, "Click to view this QuickShare data");

  // Every part reports its clicks to the slot.
  for (QWidget* part : findChildren<QWidget*>()) part->installEventFilter(this);
}

QLabel* TQuickShareSlot::AddLink(const char* name, const char* caption, int left, int command, const char* hint) {
  auto* link = new QLabel(tr(caption), this);
  link->setObjectName(name);
  // This property is what marks a label as a link: eventFilter reads it back and runs the number.
  link->setProperty("command", command);
  link->setGeometry(left, kInnerTop + kInnerHeight + 3, 27, 13);
  QFont font = SlotSmallFont();
  font.setUnderline(true);
  link->setFont(font);
  link->setStyleSheet("color: blue");
  link->setAutoFillBackground(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setToolTip(tr(hint));
  return link;
}

void TQuickShareSlot::BuildMenu() {
  menuQuickShare = new QMenu(this);
  menuQuickShare->setObjectName("menuQuickShare");
  menuQuickShare->setToolTipsVisible(true);
  auto add = [this](const char* caption, int command, const char* hint) {
    QAction* item = menuQuickShare->addAction(tr(caption));
    item->setData(command);
    item->setToolTip(tr(hint));
    connect(item, &QAction::triggered, this, [this, command] { RunCommand(command); });
    return item;
  };
  menuQuickShare->setDefaultAction(add("&View", qscView, "Click to view this QuickShare data"));
  add("&Edit", qscEdit, "Click to edit this QuickShare data (close applicaton to save changes)");
  add("&Clear", qscClear, "Click to clear this QuickShare data");
  add("&Paste", qscPaste, "Click to paste clipboard data");
  menuQuickShare->addSeparator();
  add("&Save File As...", qscSaveAs, "Save QuickShare file as external file");
  QMenu* quality = menuQuickShare->addMenu(tr("&Image Compression Quality"));
  quality->menuAction()->setToolTip(
      tr("Set image compression quality for pasting images (100%=best quality, longest download time)"));
  auto* group = new QActionGroup(quality);
  for (int value : {25, 50, 75, 100}) {
    QAction* item = quality->addAction(QString("%1%").arg(value));
    item->setCheckable(true);
    item->setData(value);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, value] { SetQuality(value); });
  }
  // The check marks are taken from fQuality each time the menu opens, so SetQuality need not touch
  // the items. Setting a mark does not emit triggered, so this cannot call SetQuality in turn.
  connect(menuQuickShare, &QMenu::aboutToShow, this, [this, group] {
    for (QAction* item : group->actions()) item->setChecked(item->data().toInt() == fQuality);
  });
}

// The index counts from 0 and is shown from 1. A date line already on show keeps its old number
// until the next ShowResource.
void TQuickShareSlot::SetSlotIndex(int index) {
  fSlotIndex = index;
  setObjectName(QString("pnlQuickShareSlot%1").arg(index));
}

void TQuickShareSlot::SetQuality(int quality) {
  // Only the four values offered in the menu are taken; 60, for example, leaves the quality as it
  // was.
  if (quality == 25 || quality == 50 || quality == 75 || quality == 100) fQuality = quality;
}

// With an empty thumbnail only the lock is updated, and picture, author and date stay as they
// were. The resource id is not set here; the caller does that through SetResourceId.
void TQuickShareSlot::ShowResource(const TEnumResource& resource, int32_t userId, double time) {
  imgLock->setVisible((resource.Flags & kQuickShareEnciphered) != 0);
  const std::string& thumbnail = ResourceThumbnail(resource);
  if (thumbnail.empty()) return;
  const bool file = (resource.Flags & kQuickShareImage) == 0;
  QPalette palette = pnlInner->palette();
  if (file) {
    lblFilename->SetCaption(QString::fromStdString(ResourceFileName(resource)));
    // Rounds up to whole kilobytes: 1 and 1024 bytes both give 1K, 1025 gives 2K. The size is
    // widened to 64 bits first so that adding 1023 cannot overflow.
    lblFileSize->SetCaption(QString("%1K").arg((static_cast<int64_t>(ContentSize(resource)) + 1023) / 1024));
    palette.setColor(QPalette::Window, Qt::white);
    pnlInner->setText({});
    lblFilename->raise();
  } else {
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    // Normally hidden behind the picture; it shows when the thumbnail cannot be decoded and its
    // label is hidden below.
    pnlInner->setText(tr("(no data)"));
  }
  pnlInner->setPalette(palette);
  lblFilename->setVisible(file);
  lblFileSize->setVisible(file);
  // An image is stretched over the whole label, while a file's picture keeps its own size and is
  // centred.
  imgThumbnail->setScaledContents(!file);
  imgThumbnail->setAlignment(Qt::AlignCenter);

  // Other users' thumbnails go through the bounded decoder only.
  TMemoryStream jpeg(thumbnail), bitmap;
  QImage picture;
  // Both steps must succeed, the conversion to a bitmap and the loading of it; otherwise the old
  // picture is removed rather than left under the new author.
  if (JPEGToBitmap(jpeg, bitmap) && picture.loadFromData(QByteArray::fromStdString(bitmap.Data()), "BMP")) {
    imgThumbnail->setPixmap(QPixmap::fromImage(picture));
    imgThumbnail->setVisible(true);
  } else {
    imgThumbnail->clear();
    imgThumbnail->setVisible(false);
  }
  // Must be stored before ShowAuthor, which looks the name up by this id.
  fAuthorId = userId;
  ShowAuthor();
  lblPostedDate->setText(QString("# %1: ").arg(fSlotIndex + 1) + PostedTime(time));
}

void TQuickShareSlot::ShowAuthor() {
  const std::string name = fUserName ? fUserName(fAuthorId) : std::string("??");
  lblImageAuthor->SetCaption(QString("From: %1").arg(QString::fromStdString(name)));
}

void TQuickShareSlot::ClearSlot() {
  QPalette palette = pnlInner->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  // Takes back the white ground that ShowResource gives to files.
  pnlInner->setPalette(palette);
  pnlInner->setText(tr("(no data)"));
  imgLock->setVisible(false);
  lblFilename->SetCaption({});
  lblFilename->setVisible(false);
  lblFileSize->SetCaption({});
  lblFileSize->setVisible(false);
  imgThumbnail->clear();
  imgThumbnail->setVisible(false);
  lblImageAuthor->SetCaption({});
  lblPostedDate->clear();
  fResourceId = 0;
  // With author 0, UsersEvent ignores every change, so an empty slot does not get a "From:" line.
  fAuthorId = 0;
  update();
}

void TQuickShareSlot::SetResourceId(int32_t id) { fResourceId = id; }

void TQuickShareSlot::UsersEvent(int32_t code, intptr_t data) {
  // The kind of change is in the second byte of the code; the other bits are ignored.
  const int32_t change = code & 0xFF00;
  // The data is used as a pointer to a user record below, so zero has to be turned away first.
  if ((change != ccAdd && change != ccUpdate) || data == 0 || fAuthorId == 0) return;
  if (reinterpret_cast<const TEnumUser*>(data)->Id == fAuthorId) ShowAuthor();
}

// The handler must not delete the slot, because the slot is still used after the call. Focus is
// taken last, so it returns here and a following paste key reaches this slot.
void TQuickShareSlot::RunCommand(int command) {
  if (OnCommand) OnCommand(*this, command);
  setFocus(Qt::OtherFocusReason);
  update();
}

void TQuickShareSlot::PopupMenu(const QPoint& globalPos) {
  setFocus(Qt::MouseFocusReason);
  update();
  // Returns at once with the menu still open, so the menu has to outlive this call; it is a child
  // of the slot.
  menuQuickShare->popup(globalPos);
}

// Returning true ends the press here, so it does not travel on to mousePressEvent and get handled
// twice. Presses of other buttons pass through and have no effect there.
bool TQuickShareSlot::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return QFrame::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() == Qt::RightButton) {
    PopupMenu(mouse->globalPosition().toPoint());
    return true;
  }
  if (mouse->button() != Qt::LeftButton) return false;
  if (watched == imgThumbnail || watched == imgLock) {
    RunCommand(qscView);
    return true;
  }
  // The property is invalid on parts that are not links, such as the panel or the author line; a
  // left click on those only takes the focus.
  const QVariant command = watched->property("command");
  if (command.isValid()) {
    RunCommand(command.toInt());
    return true;
  }
  setFocus(Qt::MouseFocusReason);
  return true;
}

// Gets the presses on the slot's bare area, since those on its parts are dealt with in
// eventFilter.
void TQuickShareSlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton)
    PopupMenu(event->globalPosition().toPoint());
  else if (event->button() == Qt::LeftButton)
    setFocus(Qt::MouseFocusReason);
}

// Keys arrive only while the slot has the focus, which is why clicks and commands set it.
void TQuickShareSlot::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    RunCommand(qscPaste);
    return;
  }
  QFrame::keyPressEvent(event);
}

void TQuickShareSlot::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  // The focus frame is drawn only while focused, so gaining and losing the focus both need a
  // repaint.
  update();
}

void TQuickShareSlot::focusOutEvent(QFocusEvent* event) {
  QFrame::focusOutEvent(event);
  update();
}

// The child widgets paint over the slot, so the focus frame shows only where none of them covers
// its border.
void TQuickShareSlot::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = rect();
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
