/*
 * Lets the user add or edit one bookmark in a modal dialog and sends the result to the client.
 * EditBookmark builds the form, Prepare fills it from a working copy in fBookmark, and OK runs
 * through done, which validates, stores the fields back into that copy and sends it. Alongside
 * runs an asynchronous lookup: StartLookup asks whether the URL is already in a project, and
 * LookupReply leads to editing the stored record, adding a new one, or closing. fDestProject is
 * the project the bookmark will be saved to, while fLookupProject is non-zero only while a lookup
 * or its follow-up is in progress.
 */
#include "workspace/FBookmarkProps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <fmt/format.h>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/controls/CURLRichEdit.h"
#include "workspace/BookmarkPropsRules.h"
#include "workspace/EditPopupMenu.h"
#include "workspace/RecordBoxText.h"

namespace {

// Each dialog's lookups take ids from a block of their own.
uint32_t NextLookupBlock() {
  // Counts the dialogs opened so far in this process. The first gets the base id, the second base
  // + one block, the third base + two blocks; after 0x4000 (16384) dialogs the blocks repeat,
  // which keeps the ids within a fixed range.
  static uint32_t dialogs = 0;
  return kBookmarkLookupIdBase + (dialogs++ % 0x4000) * kBookmarkLookupIdBlock;
}

QPlainTextEdit* NewMemo(QWidget* parent, const char* name, const char* hint) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setToolTip(QString::fromUtf8(hint));
  return memo;
}

}  // namespace

// BuildControls must run before the rest of the body, since the proxy and the length limits work
// on the widgets it creates.
TBookmarkPropertiesForm::TBookmarkPropertiesForm(TBrowserClient& client, THooks& hub, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub), fIdBlock(NextLookupBlock()) {
  setObjectName("BookmarkPropertiesForm");
  SetHelpContext(kBookmarkPropsHelp);
  setToolTip(QStringLiteral("Add bookmark with current page URL to a project"));
  BuildControls();
  fCategoryProxy = std::make_unique<TProjectCategoryCBProxy>(cbCategory);
  memoComments->SetMaxLength(kBookmarkCommentsMax);
  // QComboBox::lineEdit is null unless the combo is editable, so the combo has to be editable by
  // this point.
  cbCategory->lineEdit()->setMaxLength(kBookmarkCategoryMax);
  editName->setMaxLength(kBookmarkDescriptionMax);
  tabsKeywords->setCurrentIndex(0);
}

// The hook goes first so that no reply reaches a form being torn down, and the cursor handler is
// cleared so that the tabs cannot call back into it. The category proxy goes before the list it
// displays is released. The combo boxes are child widgets and outlive both proxies.
TBookmarkPropertiesForm::~TBookmarkPropertiesForm() {
  StopLookup();
  tabsComments->OnCursor = nullptr;
  fCategoryProxy.reset();
  if (fCategories) fClient.Categories.Release(fCategories);
  fProjectProxy.reset();
}

// Fills a grid of three columns and rows 0 to 7, from the URL down to the buttons. Only widgets
// and their handlers are made here; the bookmark's values come later, from LoadFields.
void TBookmarkPropertiesForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  auto label = [this](const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setObjectName(name);
    return l;
  };

  txtURL = new QLineEdit(this);
  txtURL->setObjectName("txtURL");
  txtURL->setReadOnly(true);
  txtURL->setFrame(false);
  SetReadOnlyLook(txtURL, true);
  grid->addWidget(label("lblURL", "URL"), 0, 0);
  grid->addWidget(txtURL, 0, 1, 1, 2);

  editName = new QLineEdit(this);
  editName->setObjectName("editName");
  editName->setToolTip(QStringLiteral("Specify a description for this bookmark"));
  editName->installEventFilter(this);
  // Text pasted through this menu is passed through PastedDescription before it reaches the field.
  menuDesc = new TEditPopupMenu(editName, true, [](const QString& text) {
    return QString::fromStdString(PastedDescription(text.toStdString()));
  });
  grid->addWidget(label("lblName", "Description"), 1, 0);
  grid->addWidget(editName, 1, 1, 1, 2);

  cbProjects = new QComboBox(this);
  cbProjects->setObjectName("cbProjects");
  // The activated signal comes from a choice by the user and not from code that changes the index,
  // so SelectDestProject can move the combo without starting a lookup.
  connect(cbProjects, &QComboBox::activated, this, &TBookmarkPropertiesForm::ProjectChosen);
  grid->addWidget(label("lblProject", "Project"), 2, 0);
  grid->addWidget(cbProjects, 2, 1, 1, 2);

  cbCategory = new QComboBox(this);
  cbCategory->setObjectName("cbCategory");
  cbCategory->setToolTip(
      QStringLiteral("Select from the available categories for this bookmark, or type a new category name"));
  grid->addWidget(label("lblFolder", "Category"), 3, 0);
  grid->addWidget(cbCategory, 3, 1, 1, 2);

  trackBarUserRating = new QSlider(Qt::Horizontal, this);
  trackBarUserRating->setObjectName("trackBarUserRating");
  // StoreFields casts the slider value to uint8_t, so the upper end must stay at or below 255.
  trackBarUserRating->setRange(0, 100);
  trackBarUserRating->setTickInterval(10);
  trackBarUserRating->setTickPosition(QSlider::TicksBelow);
  trackBarUserRating->setToolTip(QStringLiteral(
      "Specify the relevance rating of this bookmark for the project (untick checkbox to set)"));
  chkUserRatingUnknown = new QCheckBox(QStringLiteral("Unknown"), this);
  chkUserRatingUnknown->setObjectName("chkUserRatingUnknown");
  chkUserRatingUnknown->setToolTip(
      QStringLiteral("Untick to set your own relevance rating for this bookmark using the slider"));
  // The signal comes only when the state changes, which is why LoadFields also sets the slider's
  // enabled state itself.
  connect(chkUserRatingUnknown, &QCheckBox::toggled, this,
          [this](bool unknown) { trackBarUserRating->setEnabled(!unknown); });
  auto* rating = new QVBoxLayout;
  rating->addWidget(trackBarUserRating);
  auto* marks = new QHBoxLayout;
  marks->addWidget(new QLabel(QStringLiteral("0%"), this));
  marks->addStretch();
  marks->addWidget(new QLabel(QStringLiteral("50%"), this));
  marks->addStretch();
  marks->addWidget(new QLabel(QStringLiteral("100%"), this));
  rating->addLayout(marks);
  grid->addWidget(label("lblUserRating", "Relevance"), 4, 0);
  grid->addLayout(rating, 4, 1);
  grid->addWidget(chkUserRatingUnknown, 4, 2);

  lblKeywords = label("lblKeywords", "Keywords");
  tabsKeywords = new QTabWidget(this);
  tabsKeywords->setObjectName("tabsKeywords");
  memoAddKeywords = NewMemo(this, "memoAddKeywords",
                            "Add extra keywords specific to this bookmark (comma separated) e.g. patent, trademark, "
                            "copyright, ... (optional)");
  memoAutoKeywords = NewMemo(this, "memoAutoKeywords",
                             "Lists any auto-detected keywords from the project keyword library (read-only)");
  memoAutoKeywords->setReadOnly(true);
  memoAddLibraryKeywords = NewMemo(this, "memoAddLibraryKeywords",
                                   "Add any new keywords to the project keyword library (comma separated) e.g. "
                                   "patent, trademark, copyright, ... (optional)");
  // Cuts text over the limit to its first kAddToLibraryMax characters. The setPlainText call
  // raises textChanged again; that nested call finds the size within the limit and returns, so the
  // recursion ends after one step.
  connect(memoAddLibraryKeywords, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = memoAddLibraryKeywords->toPlainText();
    if (text.size() <= kAddToLibraryMax) return;
    memoAddLibraryKeywords->setPlainText(text.left(kAddToLibraryMax));
    memoAddLibraryKeywords->moveCursor(QTextCursor::End);
  });
  tabsKeywords->addTab(memoAddKeywords, QStringLiteral("This page"));
  tabsKeywords->addTab(memoAutoKeywords, QStringLiteral("Auto-Detected"));
  tabsKeywords->addTab(memoAddLibraryKeywords, QStringLiteral("Add to Library"));
  grid->addWidget(lblKeywords, 5, 0, Qt::AlignTop);
  grid->addWidget(tabsKeywords, 5, 1, 1, 2);

  btnComment = new QToolButton(this);
  btnComment->setObjectName("btnComment");
  btnComment->setText(QStringLiteral("Comments"));
  btnComment->setToolTip(QStringLiteral("Click to expand comment display"));
  btnComment->setAutoRaise(true);
  btnComment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnComment->setArrowType(Qt::DownArrow);
  btnComment->setLayoutDirection(Qt::RightToLeft);  // the arrow on the right
  connect(btnComment, &QToolButton::clicked, this, &TBookmarkPropertiesForm::ToggleComments);
  tabsComments = std::make_unique<TLittleHorzTabs>(this);
  tabsComments->OnCursor = [this] { CommentCursorMoved(); };
  memoComments = new TURLRichEdit(this);
  memoComments->setObjectName("memoComments");
  memoComments->SetPlainText(true);
  memoComments->setToolTip(QStringLiteral("Type any comments about this page (optional)"));
  memoComments->installEventFilter(this);
  memoComments->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& link) {
    fHub.Post(hkOpenURL, 1, link.toStdString());
  };
  memoComments->SetOnAcceptData(
      [](TURLRichEdit*, const QMimeData*, const QString&, int, bool, bool& accept) { accept = true; });
  menuComments = new TEditPopupMenu(memoComments);
  auto* commentSide = new QVBoxLayout;
  commentSide->addWidget(btnComment);
  commentSide->addWidget(tabsComments->Widget());
  commentSide->addStretch();
  grid->addLayout(commentSide, 6, 0);
  grid->addWidget(memoComments, 6, 1, 1, 2);
  // The comments row takes the spare height, so hiding the keyword tabs in ToggleComments gives
  // their space to the comments box.
  grid->setRowStretch(6, 1);

  imgAuthorLock = new QLabel(QStringLiteral("\xF0\x9F\x94\x92"), this);
  imgAuthorLock->setObjectName("imgAuthorLock");
  imgAuthorLock->setToolTip(QStringLiteral("Author lock enabled - only original project author can modify"));
  imgAuthorLock->setVisible(false);
  MakeOkCancelHelp(btnOk, btnCancel, btnHelp);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(imgAuthorLock);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  grid->addLayout(buttons, 7, 0, 1, 3);
  resize(420, 440);
}

// Both colours come from the form's own palette and not from the box, so a box turned read-only
// gets its normal background back when called with false.
void TBookmarkPropertiesForm::SetReadOnlyLook(QWidget* box, bool readOnly) {
  QPalette look = box->palette();
  look.setColor(QPalette::Base, palette().color(readOnly ? QPalette::Button : QPalette::Base));
  box->setPalette(look);
}

// ---- preparing and filling ------------------------------------------------------

void TBookmarkPropertiesForm::Prepare(int32_t projectId, const TEnumBookmark& bookmark, bool lookup,
                                      bool projectSelectable, const std::string& captionName) {
  // Set before the project proxy is filled, because ProjectFilter reads fBookmark.Id to tell an
  // edit from an addition.
  fBookmark = bookmark;
  fCaptionProjectName = captionName;
  fLookupOnOpen = lookup;
  cbProjects->setEnabled(projectSelectable);
  fDestProject = projectId;
  // Needs fDestProject, set just above, and must come before LoadFields, which selects the
  // bookmark's category in the list loaded here.
  ReloadCategories();
  fProjectProxy = std::make_unique<TFolderCBProxy>(cbProjects, &fClient);
  // The filter is installed before the folders are handed over, so it is in place when the proxy
  // first takes them in.
  fProjectProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { ProjectFilter(node, state); });
  fProjectProxy->SetData(&fClient.Folders);
  SelectDestProject();
  LoadFields();
  UpdateCaption();
  if (lookup) StartLookup(projectId);
  // With a lookup the rights are checked when the answer arrives; without one, CheckModifyRight
  // does it once the dialog is on screen.
  fCheckModifyOnActivate = !lookup;
}

void TBookmarkPropertiesForm::ProjectFilter(const TEnumFolder& node, int32_t& state) const {
  // A non-zero Id marks a stored bookmark, so the same project can be selectable for an edit and
  // not for an addition, or the other way round.
  state = BookmarkProjectState(fClient, node, fBookmark.Id != 0);
}

void TBookmarkPropertiesForm::LoadFields() {
  txtURL->setText(QString::fromStdString(fBookmark.Url));
  // An empty description shows the prompt as ordinary text; eventFilter removes it when the field
  // gets the focus.
  editName->setText(QString::fromStdString(fBookmark.Description.empty() ? kDescriptionPrompt
                                                                          : fBookmark.Description));
  const TEnumFolder* dest = fClient.Folders.FindById(fDestProject);
  // An unknown project counts as not locked.
  fAuthorLock = dest && (dest->Flags & 0x01) != 0;
  imgAuthorLock->setVisible(fAuthorLock);

  // With no current comment, the StoreComment inside CommentCursorMoved does nothing. Otherwise
  // the text still in the box from the previous bookmark would be written into the one just
  // loaded.
  fCommentIndex = -1;
  {
    // The tabs are laid out first; the cursor handler then runs once.
    auto handler = std::move(tabsComments->OnCursor);
    tabsComments->OnCursor = nullptr;
    // One tab more than there are comments, the last being the "+" tab: two comments give the tabs
    // 1, 2 and +.
    tabsComments->SetNumItems(static_cast<int>(fBookmark.Comments.size()) + 1);
    tabsComments->SetCursorItem(0);
    for (int i = 0; i < tabsComments->NumItems(); ++i) SetUpCommentTab(i);
    tabsComments->OnCursor = std::move(handler);
  }
  CommentCursorMoved();

  memoAddKeywords->setPlainText(QString::fromStdString(fBookmark.Keywords));
  memoAutoKeywords->setPlainText(QString::fromStdString(fBookmark.AutoKeywords));
  fCategoryProxy->SelectCategory(fBookmark.CategoryId);
  trackBarUserRating->setValue(fBookmark.Rating);
  chkUserRatingUnknown->setChecked(fBookmark.RatingUnknown != 0);
  // Setting the checkbox to the state it already has raises no toggled signal, so the slider is
  // brought into line here.
  trackBarUserRating->setEnabled(!chkUserRatingUnknown->isChecked());

  const TEnumProject* open = OpenProjectRecord();
  const int32_t user = fClient.GetUserId();
  // The description is locked only if the project has the author lock, the user does not own the
  // open project, and the creator is known and someone else. With creator 5 and user 7 it is
  // locked; with creator 0 it stays editable.
  const bool locked = fAuthorLock && !(open && open->OwnerId == user) && fBookmark.CreatorId != 0 &&
                      fBookmark.CreatorId != user;
  editName->setReadOnly(locked);
  SetReadOnlyLook(editName, locked);
}

void TBookmarkPropertiesForm::UpdateCaption() {
  // The format is picked at run time, hence fmt::runtime, which skips the compile-time check; both
  // texts must keep exactly one placeholder.
  const char* form = fBookmark.Id != 0 ? "Edit bookmark for {}" : "Add bookmark to {}";
  setWindowTitle(QString::fromStdString(fmt::format(fmt::runtime(form), fCaptionProjectName)));
}

void TBookmarkPropertiesForm::ReloadCategories() {
  // A typed category name stays as typed across the change of project.
  const QString typed = cbCategory->currentText();
  // The proxy lets go of the old list before it is released, so it never shows a list this form no
  // longer holds. A destination of 0 or less leaves both without a list.
  fCategoryProxy->SetData(nullptr);
  if (fCategories) fClient.Categories.Release(fCategories);
  fCategories = nullptr;
  if (fDestProject > 0) fClient.Categories.Acquire(fDestProject, fCategories);
  fCategoryProxy->SetData(fCategories);
  cbCategory->setEditText(typed);
}

void TBookmarkPropertiesForm::SelectDestProject() {
  if (fProjectProxy) fProjectProxy->SelectFolder(fDestProject);
}

// Closing is queued so that the running handler, often a hub callback, returns before the dialog
// ends. Qt drops the queued call if the form is destroyed first, and done ignores it if the form
// is already hidden.
void TBookmarkPropertiesForm::CloseLater() {
  QMetaObject::invokeMethod(
      this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
}

// Null when no project is open or its record is not found; callers must test for it.
const TEnumProject* TBookmarkPropertiesForm::OpenProjectRecord() const {
  return fClient.CurrentProjectId > 0 ? fClient.Projects.FindProject(fClient.CurrentProjectId) : nullptr;
}

std::string TBookmarkPropertiesForm::ProjectName(int32_t projectId) const { return fClient.Folders.GetName(projectId); }

// ---- comments ----------------------------------------------------------------------

void TBookmarkPropertiesForm::SetUpCommentTab(int index) {
  // RecountCommentTabs passes -1 when there are no comments.
  if (index < 0) return;
  // An index past the last comment gives null here, and that is what makes a tab the "+" tab.
  if (const TBookmarkCommentRec* comment = fBookmark.GetComment(index)) {
    tabsComments->SetItemCaption(index, std::to_string(index + 1));
    tabsComments->SetItemHint(index, CommentTabHint(fClient, *comment));
  } else {
    tabsComments->SetItemCaption(index, "+");
    tabsComments->SetItemHint(index, kNewCommentHint);
  }
}

// Relabels only the last comment's tab and the "+" tab, as the earlier ones keep their numbers.
// When a third comment is added, there are four tabs: index 2 changes from + to 3, and index 3
// becomes the new +.
void TBookmarkPropertiesForm::RecountCommentTabs() {
  const int count = static_cast<int>(fBookmark.Comments.size());
  tabsComments->SetNumItems(count + 1);
  SetUpCommentTab(count - 1);
  SetUpCommentTab(count);
}

void TBookmarkPropertiesForm::StoreComment() {
  // Read-only boxes show another user's comment: nothing of theirs changes.
  if (fCommentIndex < 0 || memoComments->isReadOnly()) return;
  // Stores the text under the current user's id, even when that user is the project owner editing
  // someone else's comment.
  fBookmark.EditComment(fCommentIndex, BoxTextToRecord(memoComments->toPlainText()),
                        static_cast<uint32_t>(fClient.GetUserId()));
  // Only text entered on the "+" tab can lengthen the list, so the tabs are recounted just for
  // that one.
  if (fCommentIndex == tabsComments->NumItems() - 1) RecountCommentTabs();
}

bool TBookmarkPropertiesForm::CommentReadOnly(const TBookmarkCommentRec& comment) const {
  const TEnumProject* open = OpenProjectRecord();
  const int32_t user = fClient.GetUserId();
  // Under the author lock users may change their own comments, and the owner of the open project
  // may change them all. Without the lock nothing is read-only.
  return fAuthorLock && static_cast<int32_t>(comment.UserId) != user && !(open && open->OwnerId == user);
}

// The box still holds the text of the tab being left, so it must be stored before fCommentIndex
// moves on. A missing comment, on the "+" tab, gives an empty, writable box.
void TBookmarkPropertiesForm::CommentCursorMoved() {
  StoreComment();
  fCommentIndex = tabsComments->CursorItem();
  const TBookmarkCommentRec* comment = fBookmark.GetComment(fCommentIndex);
  const bool readOnly = comment && CommentReadOnly(*comment);
  memoComments->setPlainText(comment ? RecordTextToBox(comment->Text) : QString());
  memoComments->setReadOnly(readOnly);
  SetReadOnlyLook(memoComments, readOnly);
}

void TBookmarkPropertiesForm::ToggleComments() {
  // The hidden flag of the keyword tabs serves as the state of the toggle. It is used instead of
  // isVisible, which is also false while the dialog itself is not shown.
  if (!tabsKeywords->isHidden()) {
    fSavedCommentsHeight = memoComments->height();
    lblKeywords->hide();
    tabsKeywords->hide();
    btnComment->setArrowType(Qt::UpArrow);
  } else {
    lblKeywords->show();
    tabsKeywords->show();
    if (fSavedCommentsHeight > 0) memoComments->resize(memoComments->width(), fSavedCommentsHeight);
    btnComment->setArrowType(Qt::DownArrow);
  }
}

bool TBookmarkPropertiesForm::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the box stores the comment at once; the event is still passed on to the base class
  // below.
  if (watched == memoComments && event->type() == QEvent::FocusOut) StoreComment();
  if (watched == editName && event->type() == QEvent::FocusIn && !editName->isReadOnly() &&
      editName->text() == QLatin1String(kDescriptionPrompt))
    editName->clear();
  return TBaseForm::eventFilter(watched, event);
}

// ---- lookup ----------------------------------------------------------------------------

void TBookmarkPropertiesForm::StartLookup(int32_t projectId) {
  // For an unknown project nothing is sent, and a lookup already under way is left as it is.
  if (!fClient.Folders.FindById(projectId)) return;
  fLookupProject = projectId;
  if (!fSubscribed) {
    fHub.AddHook(chBookmarkProps, this, &TBookmarkPropertiesForm::LookupReply);
    fSubscribed = true;
  }
  // Every lookup of this dialog has an id of its own, so a late answer of an
  // earlier one never passes for the running one's.
  fRequestId = fRequestId == 0 ? fIdBlock : fRequestId + 1;
  if (fRequestId >= fIdBlock + kBookmarkLookupIdBlock) fRequestId = fIdBlock;
  fClient.BookmarkGetByUrl(fRequestId, projectId, fBookmark.Url);
}

// May be called repeatedly: fSubscribed makes further calls do nothing.
void TBookmarkPropertiesForm::StopLookup() {
  if (fSubscribed) fHub.RemoveHook(this, &TBookmarkPropertiesForm::LookupReply);
  fSubscribed = false;
}

void TBookmarkPropertiesForm::LookupReply(int32_t code, intptr_t data, const std::string& text) {
  // The data value carries the request id. Answers to other dialogs or to a replaced lookup fail
  // the comparison and leave the subscription in place.
  if (fLookupProject == 0 || static_cast<uint32_t>(data) != fRequestId) return;
  // Must precede the handlers below: BookmarkAbsent may start another lookup with a subscription
  // of its own, and stopping afterwards would remove that one.
  StopLookup();
  TEnumBookmark found;
  // An empty or unreadable answer leaves read false and is handled like a bookmark that does not
  // exist, as is a record without the kBookmarked status.
  const bool read = !text.empty() && LoadBlockFromStr(text, TEnumBookmark::Tag, [&found](TStream& s, uint16_t v) {
    found.ReadFromStream(s, v, NowUTC());
  });
  if (read && (found.Status & kBookmarked) != 0)
    BookmarkExists(found);
  else
    BookmarkAbsent();
}

void TBookmarkPropertiesForm::BookmarkExists(const TEnumBookmark& found) {
  // Kept in a local, since the branches below clear fLookupProject.
  const int32_t project = fLookupProject;
  const std::string name = ProjectName(project);
  const int answer =
      MessageDlg(fmt::format("Bookmark already exists in \"{}\" project. Do you wish to edit it?", name),
                 TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No);
  // View is tested before modify, so a user lacking both is told about the view right. Either
  // refusal ends the dialog.
  if (answer == QMessageBox::Yes) {
    if (!CanViewBookmarks(fClient, project)) {
      fLookupProject = 0;
      DoError(kBookmarkViewRightMissing, 0, BookmarkPrivilegeText("view", name));
      CloseLater();
    } else if (!CanModifyBookmarks(fClient, project)) {
      fLookupProject = 0;
      DoError(kBookmarkModifyRightMissing, 0, BookmarkPrivilegeText("modify", name));
      CloseLater();
    } else {
      EditExisting(found);
    }
  } else {
    fLookupProject = 0;
    // Declining at opening leaves nothing to edit, so the dialog closes. After a later choice of
    // project, the combo just goes back to fDestProject, which has not changed yet.
    if (fLookupOnOpen)
      CloseLater();
    else
      SelectDestProject();
  }
  fLookupOnOpen = false;
}

void TBookmarkPropertiesForm::EditExisting(const TEnumBookmark& found) {
  // The destination is switched first because ReloadCategories and LoadFields both read it.
  fDestProject = fLookupProject;
  fLookupProject = 0;
  ReloadCategories();
  TEnumBookmark edited = found;
  // The text prepared from the page goes after the stored first comment.
  const TBookmarkCommentRec* prepared = fBookmark.GetComment(0);
  // A stored "A" and a prepared "B" become "A", a line break and "B"; with no stored text the
  // prepared text stands alone. An empty prepared comment leaves the stored one untouched.
  if (prepared && !prepared->Text.empty()) {
    const TBookmarkCommentRec* stored = edited.GetComment(0);
    const std::string text = stored && !stored->Text.empty() ? stored->Text + "\r\n" + prepared->Text : prepared->Text;
    edited.EditComment(0, text, static_cast<uint32_t>(fClient.GetUserId()));
  }
  edited.Status &= static_cast<uint8_t>(~kBookmarkMarked);
  fBookmark = edited;
  // Refills the fields from the stored record, replacing a description, category or rating entered
  // before the answer came.
  LoadFields();
  UpdateCaption();
  // The modify right now decides which projects may be chosen.
  if (fProjectProxy) fProjectProxy->ReevaluateFolders();
  SelectDestProject();
}

void TBookmarkPropertiesForm::BookmarkAbsent() {
  const int32_t project = fLookupProject;
  const std::string name = ProjectName(project);
  if (!CanAddBookmarks(fClient, project)) {
    fLookupProject = 0;
    DoError(kBookmarkAddRightMissing, 0, BookmarkPrivilegeText("add", name));
    // The open project is offered instead, unless it is the one refused.
    const TEnumProject* open = OpenProjectRecord();
    // This second lookup cannot repeat without end: if the open project is refused too, its id
    // equals project and the dialog closes.
    if (cbProjects->isEnabled() && open && open->Id != project) {
      if (fProjectProxy) fProjectProxy->SelectFolder(open->Id);
      StartLookup(open->Id);
    } else {
      CloseLater();
    }
    return;
  }
  // The caller already named this project when opening the dialog, so the bookmark is added there
  // without a question.
  if (fLookupOnOpen) {
    TakeLookupProject();
    fLookupOnOpen = false;
    return;
  }
  const int answer = MessageDlg(fmt::format("Bookmark not present in \"{}\" project. Do you wish to add it?", name),
                                TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes) {
    TakeLookupProject();
    return;
  }
  fLookupProject = 0;
  // Declining returns the combo to the earlier destination; with none to return to, the dialog
  // closes.
  if (fDestProject > 0)
    SelectDestProject();
  else
    CloseLater();
}

// Makes the looked-up project the destination of a new bookmark. The Id is cleared so that the
// record is not taken for the stored one of the former project; the fields keep what the user has
// entered.
void TBookmarkPropertiesForm::TakeLookupProject() {
  fDestProject = fLookupProject;
  fLookupProject = 0;
  ReloadCategories();
  const bool wasStored = fBookmark.Id != 0;
  fBookmark.Id = 0;
  UpdateCaption();
  // The filter depends on whether Id is zero, so the folders need another pass only if that has
  // just changed.
  if (wasStored && fProjectProxy) fProjectProxy->ReevaluateFolders();
  SelectDestProject();
}

void TBookmarkPropertiesForm::ProjectChosen(int) {
  if (!fProjectProxy) return;
  const TEnumFolder* node = fProjectProxy->GetSelected();
  // Picking the current destination or a disabled project starts no lookup. Otherwise fDestProject
  // stays as it is until the answer has been dealt with.
  if (!node || !fProjectProxy->IsSelectedEnabled() || node->Id == fDestProject) return;
  StartLookup(node->Id);
}

// ---- activation and OK ----------------------------------------------------------------------

void TBookmarkPropertiesForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Queued so that the window appears before a possible error message.
  if (fCheckModifyOnActivate)
    QMetaObject::invokeMethod(this, &TBookmarkPropertiesForm::CheckModifyRight, Qt::QueuedConnection);
}

void TBookmarkPropertiesForm::CheckModifyRight() {
  if (!fCheckModifyOnActivate || !isVisible()) return;
  // Cleared before the check, so showing the form again does not repeat it.
  fCheckModifyOnActivate = false;
  if (CanModifyBookmarks(fClient, fDestProject)) return;
  // Draws the form at once, before the error message takes over.
  repaint();
  DoError(kBookmarkModifyAtOpenMissing, 0, BookmarkPrivilegeText("modify", ProjectName(fDestProject)));
  CloseLater();
}

// QDialog's accept and reject both end here, so OK, Cancel and CloseLater share this path. The
// visibility test stops a queued close from finishing a dialog that has already ended.
void TBookmarkPropertiesForm::done(int result) {
  if (!isVisible()) return;
  if (result == QDialog::Accepted) {
    // Returning without calling the base class keeps the dialog open for correction. Both checks
    // come before StoreFields, so a refused OK leaves fBookmark as it was.
    if (!ValidateFields() || !CheckKeywordLimit()) return;
    StoreFields();
    SendBookmark();
  }
  StopLookup();
  fLookupProject = 0;
  TBaseForm::done(result);
}

// Reports the one field named by CheckBookmarkFields and puts the focus there after the message is
// closed. A missing proxy counts as no project selected.
bool TBookmarkPropertiesForm::ValidateFields() {
  const TEnumFolder* selected = fProjectProxy ? fProjectProxy->GetSelected() : nullptr;
  const bool selectable = fProjectProxy && fProjectProxy->IsSelectedEnabled();
  const TBookmarkFieldCheck check = CheckBookmarkFields(selected, selectable, editName->text().toStdString(),
                                                        cbCategory->currentText().toStdString());
  if (check.Field == TBookmarkField::None) return true;
  MessageDlg(check.Text, TMsgDlgType::Error, QMessageBox::Ok);
  switch (check.Field) {
    case TBookmarkField::Project: cbProjects->setFocus(); break;
    case TBookmarkField::Description: editName->setFocus(); break;
    case TBookmarkField::Category: cbCategory->setFocus(); break;
    case TBookmarkField::None: break;
  }
  return false;
}

bool TBookmarkPropertiesForm::CheckKeywordLimit() {
  const TEnumProject* open = OpenProjectRecord();
  // The new library keywords are judged together with those of the open project; with no project
  // open they are judged against an empty list.
  if (!KeywordLimitExceeded(open ? open->Keywords : std::string(), memoAddLibraryKeywords->toPlainText().toStdString()))
    return true;
  MessageDlg(KeywordLimitText(), TMsgDlgType::Error, QMessageBox::Ok);
  return false;
}

void TBookmarkPropertiesForm::StoreFields() {
  fBookmark.Description = Trim(editName->text().toStdString());
  // Picks up a comment still being typed, as OK can be triggered from the keyboard without the box
  // losing the focus.
  StoreComment();
  fBookmark.CategoryId = fCategoryProxy->GetSelectedId();
  fBookmark.Rating = static_cast<uint8_t>(trackBarUserRating->value());
  fBookmark.RatingUnknown = chkUserRatingUnknown->isChecked() ? 1 : 0;
  fBookmark.Keywords = TidyKeywords(BoxTextToRecord(memoAddKeywords->toPlainText()));
  fBookmark.AutoKeywords = Trim(BoxTextToRecord(memoAutoKeywords->toPlainText()));
}

void TBookmarkPropertiesForm::SendBookmark() {
  std::string record;
  if (!SaveBlockToStr(kRecordVersion, TEnumBookmark::Tag,
                      [this](TStream& s, uint16_t v) { fBookmark.WriteToStream(s, v); }, record)) {
    ReportError(LastErr());
    return;
  }
  // The category also travels as text, because a newly typed name has no place in the record,
  // which holds only an id.
  fClient.BookmarkProps(fDestProject, record, cbCategory->currentText().toStdString(),
                        BoxTextToRecord(memoAddLibraryKeywords->toPlainText()));
}

// ---- the caller's side ------------------------------------------------------------------------

bool EditBookmark(TBrowserClient& client, THooks& hub, int32_t projectId, const TEnumBookmark& bookmark, bool lookup,
                  bool projectSelectable, const std::string& captionName, int32_t* chosenProject, QWidget* owner) {
  TBookmarkPropertiesForm form(client, hub, owner);
  form.Prepare(projectId, bookmark, lookup, projectSelectable, captionName);
  const bool confirmed = RunModal(&form) == QDialog::Accepted;
  // Written after a cancel too, so the caller must look at the return value before acting on the
  // project.
  if (projectSelectable && chosenProject) *chosenProject = form.DestProject();
  return confirmed;
}
