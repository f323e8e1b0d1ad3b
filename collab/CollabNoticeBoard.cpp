/*
 * Shows the server's notice and lets the user edit it in place. A hub hook delivers the notice as
 * a serialized record; it is unpacked into fBoard, and the text and the author labels are drawn
 * from there. Editing goes the other way: the text is snapshotted, changed in the control,
 * compared with the snapshot and sent through the client, while fBoard waits for the hub to
 * deliver a new record. No flag stores the edit state: it is read from whether the Edit button is
 * hidden. fBoard.Posted above zero marks a notice as known.
 */
#include "collab/CollabNoticeBoard.h"

#include <fmt/printf.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "collab/RichNotesMenu.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/ForumView.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/FBase.h"
#include "ui/forms/LiveRef.h"
#include "ui/forms/OutsideLinks.h"

namespace {

// Goes through fmt::sprintf with one argument, so the text may hold just the one %s; a literal
// percent sign would have to be doubled.
constexpr const char* kDefaultNotice =
    "{\\rtf1\\ansi\\ansicpg850\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
    "{\\colortbl ;\\red0\\green0\\blue127;}\r\n"
    "\\viewkind4\\uc1\\pard\\qc\\cf1\\f0\\fs28 %s Noticeboard\\b\\par\r\n"
    "\\pard\\cf0\\fs20\\par\r\n"
    "Use the NoticeBoard to record notes for users of this server\\b0\\par\r\n"
    "\\cf1\\fs28\\par\r\n"
    "}\r\n";
constexpr const char* kProductName = "Corvallumen Browser";
constexpr const char* kNotAvailable = "<na>";
constexpr const char* kPageHint = "Right-click for menu options";
constexpr const char* kSaveQuestion = "Noticeboard is in edit mode - save changes?";
// Only the addresses of these tags count, not their values: together with the page pointer they
// make the hook keys, so they must stay two separate objects.
const int kNoticeTag = 0, kUsersTag = 0;

}  // namespace

TCollabNoticeBoard::TCollabNoticeBoard(TBrowserClient& client, THooks* hub, QWidget* parent)
    : QWidget(parent), fClient(client), fHub(hub ? hub : MainHub()) {
  setObjectName("tsNoticeBoard");
  setToolTip(tr(kPageHint));
  richNoticeBoard = new TURLRichEdit(this);
  richNoticeBoard->setObjectName("richNoticeBoard");
  richNoticeBoard->SetMaxLength(kNoticeBoardLimit);
  richNoticeBoard->setReadOnly(true);
  richNoticeBoard->setContextMenuPolicy(Qt::CustomContextMenu);
  // Notices are other users' words: their links leave through the shared routine.
  richNoticeBoard->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& text) {
    // Opening is put off to the next turn of the event loop, after the control's click handling
    // has returned. The page is the timer's context, so a page destroyed before then cancels the
    // call; the link text is captured by copy.
    QTimer::singleShot(0, this, [this, text] {
      if (fHub) OpenOutsideLink(*fHub, text.toStdString(), 1);
    });
  };
  connect(richNoticeBoard, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    menuNoticeBoardPopup();
    menuNoticeBoard->popup(richNoticeBoard->viewport()->mapToGlobal(at));
  });

  auto label = [this](const char* name, const char* caption) {
    auto* made = new QLabel(tr(caption), this);
    made->setObjectName(name);
    made->setTextFormat(Qt::PlainText);
    return made;
  };
  lblNoticeLastMod = label("lblNoticeLastMod", "Last modified by:");
  lblLastModUser = label("lblLastModUser", kNotAvailable);
  lblLastModDate = label("lblLastModDate", "Date modified:");
  lblLastMod = label("lblLastMod", kNotAvailable);
  auto button = [this](const char* name, const char* caption, void (TCollabNoticeBoard::*click)()) {
    auto* made = new QPushButton(tr(caption), this);
    made->setObjectName(name);
    connect(made, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    return made;
  };
  btnEdit = button("btnEdit", "&Edit", &TCollabNoticeBoard::btnEditClick);
  btnApply = button("btnApply", "&Apply", &TCollabNoticeBoard::btnApplyClick);
  btnCancel = button("btnCancel", "Ca&ncel", &TCollabNoticeBoard::btnCancelClick);
  // Hidden Apply and Cancel with a shown Edit is the state that Editing() reads as not editing.
  btnApply->hide();
  btnCancel->hide();

  auto* bottom = new QHBoxLayout;
  for (QWidget* widget : {static_cast<QWidget*>(lblNoticeLastMod), static_cast<QWidget*>(lblLastModUser),
                          static_cast<QWidget*>(lblLastModDate), static_cast<QWidget*>(lblLastMod)})
    bottom->addWidget(widget);
  bottom->addStretch();
  bottom->addWidget(btnEdit);
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(richNoticeBoard, 1);
  layout->addLayout(bottom);
  MakeMenu();

  if (fHub) {
    fHub->AddHook(chNoticeboard, MakeHookFn(this, &kNoticeTag, [this](int32_t, intptr_t, const std::string& text) {
                    NoticeBoardHook(text);
                  }));
    // The author's name is looked up when the labels are drawn, so a change in the user list has
    // to redraw them.
    fHub->AddHook(hidUsers, MakeHookFn(this, &kUsersTag, [this](int32_t, intptr_t, const std::string&) {
                    ShowNoticeBoardInfo();
                  }));
  }
  LoadDefaultNoticeBoard();
  ShowNoticeBoardInfo();
}

TCollabNoticeBoard::~TCollabNoticeBoard() {
  if (fHub) {
    // The keys are rebuilt from the same page pointer and tags as in the constructor; the null
    // function plays no part. The hub outlives the page, so a hook left behind would call into a
    // destroyed object.
    fHub->RemoveHook(MakeHookFn(this, &kNoticeTag, nullptr).Key);
    fHub->RemoveHook(MakeHookFn(this, &kUsersTag, nullptr).Key);
  }
}

void TCollabNoticeBoard::MakeMenu() {
  const TRichNotesMenu made = MakeRichNotesMenu(this, richNoticeBoard, "menuNoticeBoard", [this] { miNotesFontClick(); });
  menuNoticeBoard = made.Menu;
  miNotesCut = made.Cut;
  miNotesCopy = made.Copy;
  miNotesPaste = made.Paste;
  miNotesSelectAll = made.SelectAll;
  miNotesFont = made.Font;
}

void TCollabNoticeBoard::LoadDefaultNoticeBoard() {
  richNoticeBoard->SetRichText(QByteArray::fromStdString(fmt::sprintf(kDefaultNotice, kProductName)));
}

// Posted is the sole test for a known notice. Without one the four labels are hidden and their
// values go back to the placeholder, so no earlier author or time lingers.
void TCollabNoticeBoard::ShowNoticeBoardInfo() {
  const bool known = fBoard.Posted > 0;
  for (QLabel* label : {lblNoticeLastMod, lblLastModUser, lblLastModDate, lblLastMod}) label->setVisible(known);
  if (known) {
    lblLastModUser->setText(
        QString::fromStdString(ForumUserName(fClient, static_cast<int32_t>(fBoard.AuthorId), "??")));
    lblLastMod->setText(QString::fromStdString(ForumTime(fBoard.Posted)));
  } else {
    lblLastModUser->setText(tr(kNotAvailable));
    lblLastMod->setText(tr(kNotAvailable));
  }
}

void TCollabNoticeBoard::NoticeBoardHook(const std::string& text) {
  TServerNoticeBoard board;
  // A damaged record leaves the page as it was.
  if (!LoadRecordText(text, board)) return;
  fBoard = board;
  richNoticeBoard->clear();
  richNoticeBoard->SetRichText(QByteArray::fromStdString(fBoard.NoticeText));
  // The test is on the plain text because rich text holds markup even when it shows nothing; a
  // notice of blanks alone gives way to the default one.
  if (richNoticeBoard->toPlainText().trimmed().isEmpty()) LoadDefaultNoticeBoard();
  richNoticeBoard->update();
  ShowNoticeBoardInfo();
}

// isHidden() reports the button's own setting, so the answer holds while the whole page is on a
// hidden tab; isVisible() would be false there.
bool TCollabNoticeBoard::Editing() const { return btnEdit->isHidden(); }

// Meaningful only while editing. Both sides come from RichText(), so the control's own rewriting
// of the markup doesn't count as a change.
bool TCollabNoticeBoard::NoticeBoardChanged() const {
  return richNoticeBoard->RichText().toStdString() != fSnapshot;
}

void TCollabNoticeBoard::SetEditing(bool editing) {
  btnApply->setVisible(editing);
  btnCancel->setVisible(editing);
  btnEdit->setVisible(!editing);
  richNoticeBoard->setReadOnly(!editing);
}

void TCollabNoticeBoard::btnEditClick() {
  fSnapshot = richNoticeBoard->RichText().toStdString();
  SetEditing(true);
  richNoticeBoard->setFocus();
}

// Only the text is filled in. The author and time labels keep their old values until a record
// arrives through NoticeBoardHook.
void TCollabNoticeBoard::btnApplyClick() {
  if (NoticeBoardChanged()) {
    TServerNoticeBoard board;
    board.NoticeText = richNoticeBoard->RichText().toStdString();
    fClient.NoticeBoardUpdate(RecordText(board));
  }
  SetEditing(false);
}

void TCollabNoticeBoard::btnCancelClick() {
  SetEditing(false);
  // The snapshot has to be put back before it is cleared.
  richNoticeBoard->SetRichText(QByteArray::fromStdString(fSnapshot));
  fSnapshot.clear();
}

void TCollabNoticeBoard::NoticeBoardEditEnd() {
  if (!Editing()) return;
  if (!NoticeBoardChanged()) {
    btnCancelClick();
    return;
  }
  const bool save =
      MessageDlg(kSaveQuestion, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  save ? btnApplyClick() : btnCancelClick();
  ShowAndFocus();
}

// Cancelling comes first because it writes the snapshot into the control, which would otherwise
// cover the default notice. Zeroing Posted is enough to hide the labels, whatever else fBoard
// still holds.
void TCollabNoticeBoard::Reset() {
  if (Editing()) btnCancelClick();
  fBoard.Posted = 0;
  LoadDefaultNoticeBoard();
  ShowNoticeBoardInfo();
}

// Copy needs only a selection and so works on a read-only notice; Cut, Paste and Font change the
// text and need edit mode.
void TCollabNoticeBoard::menuNoticeBoardPopup() {
  const bool editing = Editing();
  miNotesCopy->setEnabled(richNoticeBoard->textCursor().hasSelection());
  for (QAction* item : {miNotesCut, miNotesPaste, miNotesFont}) item->setEnabled(editing);
}

void TCollabNoticeBoard::miNotesFontClick() {
  if (!Editing()) return;
  // The board may go with its session while the dialog runs.
  const TLiveRef<TCollabNoticeBoard> board = Guarded(this);
  ChooseSelectionFont(richNoticeBoard, window());
  if (board.Alive()) ShowAndFocus();
}

void TCollabNoticeBoard::ShowAndFocus() {
  if (OnShowAndFocus) OnShowAndFocus();
}
