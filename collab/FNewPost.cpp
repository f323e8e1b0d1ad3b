/*
 * Lets the user write a forum message and hands the entries back through getters; nothing is sent
 * from here. The opener fills the form with the setters, calls SetReplyMode if the subject is
 * fixed, and reads the texts once the dialog is accepted. Line ends are LF inside the memo and CR
 * LF outside it, converted on the way in and out. The client is used just to look up the topic's
 * title.
 */
#include "collab/FNewPost.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "core/TextUtils.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/EllipsisLabel.h"

// "R&D" becomes "R&&D", which a label shows as "R&D".
QString DoubledAmpersands(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

namespace {

// The memo stops taking text at its limit, typed or pasted.
void LimitMemo(QPlainTextEdit* memo, int limit) {
  // Setting the cut text fires textChanged again; that inner call finds the length at the limit
  // and returns, which ends the recursion.
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, limit] {
    const QString text = memo->toPlainText();
    if (text.size() <= limit) return;
    QTextCursor cursor = memo->textCursor();
    // Read before setPlainText, which moves the cursor to the start. A paste that leaves the
    // cursor at 600 puts it back at 512, the last position the cut text has.
    const int position = std::min(cursor.position(), limit);
    memo->setPlainText(text.left(limit));
    cursor = memo->textCursor();
    cursor.setPosition(position);
    memo->setTextCursor(cursor);
  });
}

}  // namespace

TNewPostForm::TNewPostForm(TBrowserClient& client, QWidget* owner) : TBaseForm(owner), fClient(client) {
  setObjectName("NewPostForm");
  setWindowTitle(tr("Add sub-topic"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(tr("Topic"), this), 0, 0);
  lblTopic = new TEllipsisLabel(this);
  lblTopic->setObjectName("lblTopic");
  lblTopic->SetCaption(tr("topic..."));
  grid->addWidget(lblTopic, 0, 1);
  auto* lblSubject = new QLabel(tr("Subject"), this);
  editSubject = new QLineEdit(this);
  editSubject->setObjectName("editSubject");
  editSubject->setMaxLength(kNewPostSubjectLimit);
  lblSubject->setBuddy(editSubject);
  grid->addWidget(lblSubject, 1, 0);
  grid->addWidget(editSubject, 1, 1);
  auto* lblMessage = new QLabel(tr("Message"), this);
  memoMessage = new QPlainTextEdit(this);
  memoMessage->setObjectName("memoMessage");
  memoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab goes on to the next control instead of entering a tab character.
  memoMessage->setTabChangesFocus(true);
  LimitMemo(memoMessage, kNewPostMessageLimit);
  lblMessage->setBuddy(memoMessage);
  grid->addWidget(lblMessage, 2, 0, Qt::AlignTop);
  grid->addWidget(memoMessage, 2, 1);
  chkbMailOnReply = new QCheckBox(tr("Email me when messages are added to this subject"), this);
  chkbMailOnReply->setObjectName("chkbMailOnReply");
  grid->addWidget(chkbMailOnReply, 3, 1);
  QPushButton* help = nullptr;
  MakeOkCancelHelp(btnOk, btnCancel, help);
  // The helper makes three buttons, but this dialog shows no Help.
  delete help;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 4, 0, 1, 2);
  resize(374, 180);
  // Screen centre minus form centre gives the top left corner: on a 1920 by 1040 area, (959, 519)
  // less (186, 89) is (773, 430).
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

TNewPostForm::~TNewPostForm() = default;

void TNewPostForm::SetMessageText(const std::string& text) {
  memoMessage->setPlainText(QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}
// Stored texts end their lines with CR LF, as every other client's do.
std::string TNewPostForm::GetMessageText() const {
  // The memo's limit counts a line break as one character, while here it becomes two: 512
  // characters with 10 breaks come out as 522.
  return memoMessage->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
}
void TNewPostForm::SetSubject(const std::string& text) { editSubject->setText(QString::fromStdString(text)); }
std::string TNewPostForm::GetSubject() const { return editSubject->text().toStdString(); }
void TNewPostForm::SetNotify(bool notify) { chkbMailOnReply->setChecked(notify); }
bool TNewPostForm::GetNotify() const { return chkbMailOnReply->isChecked(); }

// Nothing switches back to the new-topic state. The subject is still checked on OK, so the opener
// must set it.
void TNewPostForm::SetReplyMode() {
  fReplyMode = true;
  setWindowTitle(tr("Add message"));
  editSubject->setReadOnly(true);
  QPalette palette = editSubject->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  editSubject->setPalette(palette);
}

// Only the topic's title is kept: the dialog holds nothing of the client's
// lists while it asks (a session may end meanwhile).
void TNewPostForm::SetTopic(int32_t projectId, int32_t topicId) {
  // With no open session, no forum at hand or no such topic, the label reads "unknown".
  const TForumPosts2* forum = fClient.SessionOpen() ? fClient.ForumPosts.Peek(projectId) : nullptr;
  const TForumPost* topic = forum ? forum->FindById(topicId) : nullptr;
  lblTopic->SetCaption(topic ? DoubledAmpersands(topic->Title) : tr("unknown"));
}

void TNewPostForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  (fReplyMode ? static_cast<QWidget*>(memoMessage) : editSubject)->setFocus();
}

void TNewPostForm::done(int result) {
  // QDialog's accept() comes through here, so returning early keeps the form open. Other results
  // pass unchecked. Trimming serves the test alone: the getters return the text with its blanks.
  if (result == QDialog::Accepted) {
    if (Trim(GetSubject()).empty()) {
      MessageDlg("Enter a subject", TMsgDlgType::Information, QMessageBox::Ok);
      editSubject->setFocus();
      return;
    }
    if (Trim(GetMessageText()).empty()) {
      MessageDlg("Enter a message", TMsgDlgType::Information, QMessageBox::Ok);
      memoMessage->setFocus();
      return;
    }
  }
  TBaseForm::done(result);
}
