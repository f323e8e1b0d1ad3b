/*
 * Builds and lays out the frame's controls and moves a bookmark's data between them and the
 * private copy fBookmark. SetBookmark fills the copy, the tabs and the fields; CursorMoved
 * exchanges the comment shown when the tab changes; SaveChanges compares the fields with the copy,
 * updates it and sends the differences in one request. fUpdating ties these together: while it is
 * set, the fields are being filled by code and SaveChanges does nothing. Saving is set off by a
 * field losing the focus, by a tab change or by the frame's owner.
 */
#include "workspace/FBmComments.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <fmt/format.h>

#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/SnippetRVProxy.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/forms/FBase.h"
#include "ui/forms/OutsideLinks.h"
#include "workspace/BookmarkPropsRules.h"
#include "workspace/EditPopupMenu.h"
#include "workspace/RecordBoxText.h"

namespace bmcomments {

// Layout of the design (pixels): the body's controls.
constexpr int kFieldLeft = 72, kFieldWidth = 396, kNameHeight = 16;
// These tops are measured inside ppBG, which itself starts kTopStripHeight below the frame's top.
constexpr int kCommentsTop = 18;
constexpr int kKeywordsTop = 158, kStatusTop = 174, kLineHeight = 13;
constexpr int kTabsTop = 34, kTabsWidth = 69, kTabsHeight = 12;
// The piece of the control bar's skin picture behind the tab strip.
constexpr int kSkinPieceLeft = 310, kSkinPieceTop = 45, kSkinPieceSize = 8;
constexpr int kEdgeGap = 2;
constexpr int kTitleWidth = 225, kCountsWidth = 222, kLockSize = 14;
const QColor kFrameColour(0, 68, 153);

constexpr intptr_t kOpenInNewTab = 1;

QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  // Keeps QLabel from guessing rich text: the status line shows users' full names, and any tags in
  // them must appear as typed.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace bmcomments

using namespace bmcomments;

TBookmarkComments::TBookmarkComments(TBrowserClient& client, THooks& hub, QWidget* parent)
    : QFrame(parent), fClient(client), fHub(hub) {
  setObjectName("frmBookmarkComments");
  BuildControls();
  resize(kDesignWidth, kDesignHeight);
  // Clear writes to the controls, so it can run only once they are built.
  Clear();
}

TBookmarkComments::~TBookmarkComments() {
  RegisterDropTargets(false);
  ReleaseCategories();
  // The callback captures this frame, so it is dropped before the members are destroyed.
  tabsComments->OnCursor = nullptr;
}

// ---- building ---------------------------------------------------------------------

void TBookmarkComments::BuildControls() {
  QPalette look = palette();
  look.setColor(QPalette::Window, kFrameColour);
  look.setColor(QPalette::WindowText, Qt::white);
  setPalette(look);
  setAutoFillBackground(true);
  QFont small = font();
  // Four fifths of the inherited size, but at least 6 points: 10 becomes 8, while 7 would give 5.6
  // and becomes 6. A font sized in pixels reports -1 and also ends at 6.
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
  setFont(small);
  BuildTopStrip();
  BuildBody();
}

void TBookmarkComments::BuildTopStrip() {
  pnlTopStatus = new QWidget(this);
  pnlTopStatus->setObjectName("pnlTopStatus");
  QPalette caption = pnlTopStatus->palette();
  // The colours are taken from the active group and set for all groups, so the strip does not fade
  // when the window loses the focus.
  caption.setColor(QPalette::Window, caption.color(QPalette::Active, QPalette::Highlight));
  caption.setColor(QPalette::WindowText, caption.color(QPalette::Active, QPalette::HighlightedText));
  pnlTopStatus->setPalette(caption);
  pnlTopStatus->setAutoFillBackground(true);
  lblTitle = NewLabel(pnlTopStatus, "lblTitle", kNoCategoryTitle);
  lblBookmarkCountTitle = NewLabel(pnlTopStatus, "lblBookmarkCountTitle", "Bookmarks:");
  lblBookmarkCount = NewLabel(pnlTopStatus, "lblBookmarkCount", "0");
  lblSnippetCountTitle = NewLabel(pnlTopStatus, "lblSnippetCountTitle", "Snippets:");
  lblSnippetCount = NewLabel(pnlTopStatus, "lblSnippetCount", "0");
  lblResourceCountTitle = NewLabel(pnlTopStatus, "lblResourceCountTitle", "Resources:");
  lblResourceCount = NewLabel(pnlTopStatus, "lblResourceCount", "0");
  for (QLabel* title : {lblBookmarkCountTitle, lblSnippetCountTitle, lblResourceCountTitle}) {
    title->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal; eventFilter catches the mouse release on these titles instead.
    title->installEventFilter(this);
  }
  imgAuthorLocked = NewLabel(pnlTopStatus, "imgAuthorLocked", "\xF0\x9F\x94\x92");
  imgAuthorLocked->setToolTip(QStringLiteral("Author lock enabled - only original project author can modify"));
  imgAuthorLocked->setVisible(false);
}

void TBookmarkComments::BuildBody() {
  ppBG = new QWidget(this);
  ppBG->setObjectName("ppBG");
  lblName = NewLabel(ppBG, "lblName", "Description");
  lblName->move(7, 3);
  edtName = new QLineEdit(ppBG);
  edtName->setObjectName("edtName");
  edtName->setFrame(false);
  edtName->installEventFilter(this);
  // Typing past the limit is cut on a whole letter.
  connect(edtName, &QLineEdit::textEdited, this, [this](const QString& text) {
    const std::string typed = text.toStdString();
    if (Utf8Length(typed) <= fDescriptionMax) return;
    // setText moves the cursor to the end, so its place is kept and put back. With a limit of 64,
    // a letter typed in the middle of a full field pushes out the last letter and the cursor stays
    // behind the new one. setText does not emit textEdited, so this handler does not call itself.
    const int cursor = edtName->cursorPosition();
    edtName->setText(QString::fromStdString(Utf8Left(typed, static_cast<size_t>(fDescriptionMax))));
    edtName->setCursorPosition(std::min(cursor, static_cast<int>(edtName->text().size())));
  });
  btnComment = new QToolButton(ppBG);
  btnComment->setObjectName("btnComment");
  btnComment->setText(QStringLiteral("Comments"));
  btnComment->setToolTip(QStringLiteral("Click to expand or shrink bookmark details"));
  btnComment->setAutoRaise(true);
  btnComment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnComment->setArrowType(Qt::RightArrow);
  btnComment->setIconSize(QSize(7, 7));
  btnComment->setGeometry(2, kCommentsTop, 67, 15);
  connect(btnComment, &QToolButton::clicked, this, [this] { SetExpanded(!fExpanded); });
  auto tabs = std::make_unique<TLittleHorzTabs>(ppBG);
  tabs->setObjectName("tabsComments");
  // The strip stands on the control bar's skin, as the frame does.
  tabs->SetSkinBackground(QRect(kSkinPieceLeft, kSkinPieceTop, kSkinPieceSize, kSkinPieceSize));
  tabsComments = std::move(tabs);
  // CursorMoved writes to edtComments, which is created just below, so nothing may move the tab
  // cursor in between.
  tabsComments->OnCursor = [this] { CursorMoved(); };
  edtComments = new TURLRichEdit(ppBG);
  edtComments->setObjectName("edtComments");
  edtComments->SetPlainText(true);
  edtComments->SetMaxLength(fCommentsMax);
  edtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab leaves the field instead of typing a tab character, and the lost focus then saves the
  // comment.
  edtComments->setTabChangesFocus(true);
  edtComments->installEventFilter(this);
  edtComments->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& link) { LinkClicked(link); };
  // The field's own accept question always agrees; drops come through the
  // frame's targets once registered.
  edtComments->SetOnAcceptData([](TURLRichEdit*, const QMimeData*, const QString&, int, bool, bool& accept) {
    accept = true;
  });
  menuComments = new TEditPopupMenu(edtComments);
  lblKeywords = NewLabel(ppBG, "lblKeywords", "Keywords:");
  lblKeywordsValue = new TEllipsisLabel(ppBG);
  lblKeywordsValue->setObjectName("lblKeywordsValue");
  lblKeywordsValue->SetShowPathEllipsis(false);
  lblKeywordsValue->SetShowEndEllipsis(true);
  lblKeywordsValue->ShowAccelChar = false;
  lblKeywordsValue->AutoTextHint = true;
  lblStatus = NewLabel(ppBG, "lblStatus", "Bookmarked:");
  lblStatusValue = NewLabel(ppBG, "lblStatusValue", "");
}

// ---- layout ---------------------------------------------------------------------

void TBookmarkComments::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const int w = width();
  pnlTopStatus->setGeometry(0, 0, w, kTopStripHeight);
  const int lineHeight = kTopStripHeight;
  lblTitle->setGeometry(2, 0, kTitleWidth - 2, lineHeight);
  // The counts: three title and number pairs from the title's right edge.
  int x = kTitleWidth;
  for (QLabel* label : {lblBookmarkCountTitle, lblBookmarkCount, lblSnippetCountTitle, lblSnippetCount,
                        lblResourceCountTitle, lblResourceCount}) {
    // Widths follow the texts of this moment, so a count that grows by a digit shifts the labels
    // after it only when the layout runs again.
    const int width = label->fontMetrics().horizontalAdvance(label->text()) + 4;
    label->setGeometry(x, 0, width, lineHeight);
    x += width;
  }
  imgAuthorLocked->setGeometry(w - kLockSize, 0, kLockSize, kTopStripHeight);
  ppBG->setGeometry(0, kTopStripHeight, w, height() - kTopStripHeight);
  // At the design width this is 470 - 72 - 2 = 396 pixels; a frame too narrow for the fields gives
  // 0, not a negative width.
  const int stretched = std::max(0, w - kFieldLeft - kEdgeGap);
  edtName->setGeometry(kFieldLeft, 0, stretched, kNameHeight);
  lblName->adjustSize();
  // Expanded, the field reaches down to just above the keywords: 158 - 2 - 18 = 138 pixels.
  const int commentsHeight =
      fExpanded ? kKeywordsTop - kEdgeGap - kCommentsTop : kCollapsedCommentsHeight;
  edtComments->setGeometry(kFieldLeft, kCommentsTop, stretched, commentsHeight);
  tabsComments->Widget()->setGeometry(kEdgeGap, kTabsTop, kTabsWidth, kTabsHeight);
  lblKeywords->setGeometry(7, kKeywordsTop, kFieldLeft - 7, kLineHeight);
  lblKeywordsValue->setGeometry(kFieldLeft, kKeywordsTop, stretched, kLineHeight);
  lblStatus->setGeometry(7, kStatusTop, kFieldLeft - 7, kLineHeight);
  lblStatusValue->setGeometry(kFieldLeft, kStatusTop, stretched, kLineHeight);
  // The keywords line is shortened anew for the width.
  lblKeywordsValue->update();
}

void TBookmarkComments::SetExpanded(bool expanded) {
  if (expanded == fExpanded) return;
  // Set before resize(), because resizeEvent chooses the height of the comments field by it.
  fExpanded = expanded;
  if (!expanded) {
    if (fSavedHeight > 0) resize(width(), fSavedHeight);
    fSavedHeight = 0;
    btnComment->setArrowType(Qt::RightArrow);
    edtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    // Remembered so that collapsing returns to the height the frame really had, which need not be
    // the design height.
    fSavedHeight = height();
    // Room down to the end of the status line: 174 + 13 + 13 + 2 = 202 pixels.
    resize(width(), kStatusTop + kLineHeight + kTopStripHeight + kEdgeGap);
    btnComment->setArrowType(Qt::DownArrow);
    edtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  // resize() sends no event at once for a hidden frame, and none at all when the size stays the
  // same, so the layout is run directly.
  QResizeEvent again(size(), size());
  resizeEvent(&again);
  edtComments->viewport()->update();
  // Called last, so that the owner reads the final height from FrameHeight.
  if (OnHeightChanged) OnHeightChanged();
}

void TBookmarkComments::SetLimits(int descriptionMax, int commentsMax) {
  // The limits are later cast to size_t, where a negative value would turn into a huge length, so
  // they stop at 0.
  fDescriptionMax = std::max(descriptionMax, 0);
  fCommentsMax = std::max(commentsMax, 0);
  edtComments->SetMaxLength(fCommentsMax);
}

// ---- showing a bookmark -----------------------------------------------------------

void TBookmarkComments::Clear() {
  fUpdating = true;
  edtName->clear();
  lblStatusValue->clear();
  imgAuthorLocked->setVisible(false);
  // With no last bookmark remembered, the next one shown counts as another and starts at the first
  // tab.
  fLastShown = nullptr;
  fLastShownId = 0;
  fAuthorLock = false;
  fProjectId = 0;
  // From here on SaveChanges returns at once, so leftovers in the fields are not sent for a
  // bookmark no longer shown.
  fHasBookmark = false;
  AttachCategories(nullptr);
  fUpdating = false;
}

// Replaces the copy and both fields without saving them first, so an owner that wants to keep
// pending edits calls SaveChanges before this. The bookmark is copied, and its address is kept
// only to recognise it next time.
void TBookmarkComments::SetBookmark(int32_t projectId, const TEnumBookmark* bookmark, bool authorLock,
                                    TProjectCategories2* categories) {
  if (!categories || !bookmark) {
    Clear();
    return;
  }
  fUpdating = true;
  fBookmark = *bookmark;
  fHasBookmark = true;
  fAuthorLock = authorLock;
  fProjectId = projectId;
  ShowDescription(fBookmark.Description);
  // The cursor restarts at the first tab for another bookmark.
  auto handler = std::move(tabsComments->OnCursor);
  // Muted while the strip is rebuilt, so that half-finished tabs do not refill the comment field;
  // CursorMoved is called once by hand afterwards.
  tabsComments->OnCursor = nullptr;
  // The id is compared as well as the address, since another bookmark may come to lie at the same
  // address.
  const bool another = bookmark != fLastShown || bookmark->Id != fLastShownId;
  if (another) tabsComments->SetNumItems(0);
  // One tab more than there are comments: two comments give "1", "2" and "+".
  tabsComments->SetNumItems(static_cast<int>(fBookmark.Comments.size()) + 1);
  if (another) tabsComments->SetCursorItem(0);
  for (int i = 0; i < tabsComments->NumItems(); ++i) SetUpTab(i);
  tabsComments->OnCursor = std::move(handler);
  // fUpdating is still set, so the save at its start does nothing and the old field text cannot
  // land in the new bookmark.
  CursorMoved();
  fCategoryId = fBookmark.CategoryId;
  AttachCategories(categories);
  ShowStatus();
  imgAuthorLocked->setVisible(fAuthorLock);
  const bool nameReadOnly = DescriptionReadOnly();
  edtName->setReadOnly(nameReadOnly);
  SetReadOnly(edtName, nameReadOnly);
  fLastShown = bookmark;
  fLastShownId = bookmark->Id;
  fUpdating = false;
}

void TBookmarkComments::ShowDescription(const std::string& text) {
  // A description longer than the field allows is shown cut on a letter.
  edtName->setText(QString::fromStdString(Utf8Left(text, static_cast<size_t>(fDescriptionMax))));
  // setText leaves the cursor at the end; moving it to 0 shows the beginning of a long
  // description.
  edtName->setCursorPosition(0);
}

void TBookmarkComments::SetUpTab(int index) {
  if (const TBookmarkCommentRec* comment = fBookmark.GetComment(index)) {
    tabsComments->SetItemCaption(index, std::to_string(index + 1));
    tabsComments->SetItemHint(index, CommentTabHint(fClient, *comment));
  } else {
    tabsComments->SetItemCaption(index, "+");
    tabsComments->SetItemHint(index, kNewCommentHint);
  }
}

void TBookmarkComments::ShowStatus() {
  const std::string creator = fClient.Users.FullNameOf(fBookmark.CreatorId);
  const std::string created = FormatLocalDateTime("ddmmmyyyy hh:nn:ss", fBookmark.CreatedTime);
  std::string text;
  // Equal times mean there is no later change to tell, so the text stops after the creation time.
  if (fBookmark.LastModified != fBookmark.CreatedTime)
    text = fmt::format("{} ({}), last modified {}", creator, created,
                       FormatLocalDateTime("ddmmmyyyy hh:nn:ss", fBookmark.LastModified));
  else
    text = fmt::format("{} ({})", creator, created);
  lblStatusValue->setText(QString::fromStdString(text));
}

void TBookmarkComments::CursorMoved() {
  SaveChanges();  // the comment being left
  // Moved only after the save, which stores the field's text under the old index.
  fCommentIndex = tabsComments->CursorItem();
  // Put back at the end rather than cleared, because SetBookmark calls this while it is still
  // filling.
  const bool wasUpdating = fUpdating;
  fUpdating = true;  // filling the field is no edit
  if (fCommentIndex < 0) {
    edtComments->clear();
    edtComments->setReadOnly(true);
    SetReadOnly(edtComments, true);
  } else {
    // Null on the "+" tab, which therefore shows an empty field that can be edited even under the
    // author lock.
    const TBookmarkCommentRec* comment = fBookmark.GetComment(fCommentIndex);
    const bool readOnly = comment && CommentReadOnly(*comment);
    edtComments->setPlainText(comment ? RecordTextToBox(comment->Text) : QString());
    edtComments->setReadOnly(readOnly);
    SetReadOnly(edtComments, readOnly);
  }
  fUpdating = wasUpdating;
}

int32_t TBookmarkComments::OwnProjectAuthor() const {
  const TEnumProject* project = fProjectId > 0 ? fClient.Projects.FindProject(fProjectId) : nullptr;
  // 0 stands for no known author, when the project is not among the client's projects.
  return project ? ProjectAuthor(*project) : 0;
}

bool TBookmarkComments::DescriptionReadOnly() const {
  const int32_t user = fClient.GetUserId();
  // With the lock on, creator 5 and project author 9, user 7 may only read, while users 5 and 9
  // may edit.
  return fAuthorLock && fBookmark.CreatorId != user && OwnProjectAuthor() != user;
}

bool TBookmarkComments::CommentReadOnly(const TBookmarkCommentRec& comment) const {
  const int32_t user = fClient.GetUserId();
  return fAuthorLock && static_cast<int32_t>(comment.UserId) != user && OwnProjectAuthor() != user;
}

// Changes only the background colour; callers set the field's own read-only state separately. The
// colour comes from the application's palette, not the field's, so an earlier change here can be
// undone.
void TBookmarkComments::SetReadOnly(QWidget* field, bool readOnly) {
  QPalette look = field->palette();
  look.setColor(QPalette::Base, QApplication::palette().color(readOnly ? QPalette::Button : QPalette::Base));
  field->setPalette(look);
}

void TBookmarkComments::SetKeywords(const std::string& text) {
  lblKeywordsValue->SetCaption(QString::fromStdString(text));
}

// ---- saving ---------------------------------------------------------------------

void TBookmarkComments::SaveChanges() {
  // Covers both cases in which the fields do not hold a user's edits: code is filling them, or no
  // bookmark is shown.
  if (fUpdating || !fHasBookmark) return;
  // Bits that add up: 1 for the comment, 2 for the description, so 3 sends both in one request.
  int32_t flags = 0;
  std::string description, record;
  if (!edtName->isReadOnly()) {
    const std::string text = Utf8Left(edtName->text().toStdString(), static_cast<size_t>(fDescriptionMax));
    // A stored description longer than the field shows cut: unchanged, it
    // is not sent back cut.
    if (text != Utf8Left(fBookmark.Description, static_cast<size_t>(fDescriptionMax))) {
      // The copy takes the new text at once, so a second save, say on a tab change right after the
      // focus was lost, finds no difference and sends nothing.
      fBookmark.Description = text;
      description = text;
      flags |= 2;
    }
  }
  if (!edtComments->isReadOnly() && fCommentIndex >= 0) {
    // Turned back into the record's form first, since the comparison below is with the stored text
    // and not with what the box displays.
    const std::string typed = BoxTextToRecord(edtComments->toPlainText());
    const TBookmarkCommentRec* shown = fBookmark.GetComment(fCommentIndex);
    // An over-long stored comment is cut only once the user changed it.
    const bool unchanged = shown && shown->Text == typed;
    const std::string text = Utf8Left(typed, static_cast<size_t>(fCommentsMax));
    if (!unchanged && fBookmark.EditComment(fCommentIndex, text, static_cast<uint32_t>(fClient.GetUserId()))) {
      // Looked up again after the edit: on the "+" tab there was no comment to find before
      // EditComment ran.
      const TBookmarkCommentRec* comment = fBookmark.GetComment(fCommentIndex);
      // Written before the new flag is cleared below, so the record sent still carries it.
      SaveBlockToStr(kRecordVersion, TBookmarkCommentRec::Tag,
                     [comment](TStream& s, uint16_t v) { comment->WriteToStream(s, v); }, record);
      flags |= 1;
      // Sent once as new: a further edit before the server's copy arrives
      // must not add it a second time.
      fBookmark.Comments[static_cast<size_t>(fCommentIndex)].Flags &= static_cast<uint8_t>(~bcfNew);
    }
  }
  if (flags == 0) return;
  if (TraceOn) {
    const TBookmarkCommentRec* comment = (flags & 1) ? fBookmark.GetComment(fCommentIndex) : nullptr;
    DSA("Saving bookmark comment id=%d name=\"%s\" comment=\"%s\" flag=%d", fBookmark.Id, fBookmark.Description,
        comment ? comment->Text : std::string(), flags);
  }
  // The flags tell an emptied description from an untouched one: both pass an empty string, but
  // only the first sets 2.
  fClient.BookmarkUpdate(fProjectId, fBookmark.Id, description, record, flags);
}

// ---- events ---------------------------------------------------------------------

void TBookmarkComments::LinkClicked(const QString& link) {
  OpenOutsideLink(fHub, link.toStdString(), kOpenInNewTab);
}

bool TBookmarkComments::eventFilter(QObject* watched, QEvent* event) {
  // The event is not consumed here, so the field still handles its loss of focus itself.
  if ((watched == edtName || watched == edtComments) && event->type() == QEvent::FocusOut) SaveChanges();
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (QLabel* title : {lblBookmarkCountTitle, lblSnippetCountTitle, lblResourceCountTitle})
      if (watched == title) {
        CountTitleClicked(title);
        // The release is used up by the count title and goes no further.
        return true;
      }
  }
  return QFrame::eventFilter(watched, event);
}

