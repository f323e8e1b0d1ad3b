// The composer's controls, their hints and layout, and what they are bound to.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "collab/ComposerProgress.h"
#include "collab/FEmailMsgWnd.h"
#include "core/Smtp.h"
#include "ui/forms/HelpContexts.h"

namespace {
// Width of the empty widget at the status bar's right end, which keeps the progress panel clear of
// the window's edge.
constexpr int kComposerRightPanelWidth = 20;
}  // namespace

// Makes the controls first, then lays them out, and binds them last. The order in which the
// controls are made is also their Tab order, so moving one moves it for keyboard users too. The
// signals bound at the end also fire for text set by code, so filling the fields afterwards counts
// as a change just as typing does.
void TEmailMessageWindow::Build() {
  setWindowTitle("Send Email");
  setToolTip("Compose and send an email message");
  SetWidgetHelpContext(*this, kHelpSendEmail);
  InstallHelpKey(*this);
  resize(427, 296);
  // Larger than the size just asked for, so Qt grows the window at once: it starts at 435 by 300,
  // not 427 by 296.
  setMinimumSize(435, 300);
  auto* grid = new QGridLayout;
  const auto label = [this](const char* text) { return new QLabel(text, this); };
  // Each edit belongs to the window through its parent, so nothing here is deleted by hand.
  const auto line = [this](const char* name, const char* hint) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    return edit;
  };
  cbTo = new QComboBox(this);
  cbTo->setObjectName("cbTo");
  cbTo->setEditable(true);
  // Pressing Enter must not add the typed text to the list: its entries are the To history, which
  // has its own order and limit.
  cbTo->setInsertPolicy(QComboBox::NoInsert);
  cbTo->setToolTip("Specify recipient email address(es)\nE.g. jane@example.com; John Smith <john@example.com>");
  btnAddressBook = new QToolButton(this);
  btnAddressBook->setObjectName("btnAddressBook");
  btnAddressBook->setText("...");
  btnAddressBook->setToolTip("Click to select an address from your Windows address book");
  menuAddressBook = new QMenu(this);
  menuAddressBook->setObjectName("menuAddressBook");
  edtFrom = line("edtFrom", "Your sender name and email address - as specified at the View Options menu");
  edtCarbonCopy = line("edtCarbonCopy", "Send a 'carbon copy' of the message to this email address");
  edtBlindCarbonCopy = line("edtBlindCarbonCopy",
                            "Send a 'blind carbon copy' to this email address (bcc entries are invisible to recipients)");
  edtSubject = line("edtSubject", "Type the subject of your message here (default=page title)");
  cbSignature = new QComboBox(this);
  cbSignature->setObjectName("cbSignature");
  cbSignature->setToolTip("Select a signature file (e.g. company.sig, private.sig etc.) to append to this message");
  btnAttachment = new QPushButton("&Attach...", this);
  btnAttachment->setObjectName("btnAttachment");
  btnAttachment->setToolTip("Select any required file(s) to send with the message");
  lvAttachments = new QListWidget(this);
  lvAttachments->setObjectName("lvAttachments");
  lvAttachments->setViewMode(QListView::IconMode);
  lvAttachments->setMaximumHeight(60);
  lvAttachments->setAcceptDrops(true);
  // Drags over a list view arrive at its viewport, so that has to accept drops as well as the view
  // itself.
  lvAttachments->viewport()->setAcceptDrops(true);
  memoMessage = new QPlainTextEdit(this);
  memoMessage->setObjectName("memoMessage");
  memoMessage->setFont(QFont("Courier New", 10));
  // A bar that is always there keeps the width for text the same, so lines do not wrap anew when
  // the message outgrows the memo.
  memoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoMessage->setToolTip("Type your message here - press [Enter] to start a new paragraph");
  btnSend = new QPushButton("&Send", this);
  btnSend->setObjectName("btnSend");
  btnSend->setToolTip("Send off the message");
  btnCancel = new QPushButton("&Stop", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setToolTip("Stop sending message");
  // Stop has nothing to act on until a client exists. A hidden button takes no room in the row.
  btnCancel->hide();

  // Labels go in column 0 and fields in column 1; a row with two controls gets a nested layout in
  // column 1.
  grid->addWidget(label("To"), 0, 0);
  auto* toRow = new QHBoxLayout;
  toRow->addWidget(cbTo, 1);
  toRow->addWidget(btnAddressBook);
  grid->addLayout(toRow, 0, 1);
  grid->addWidget(label("From"), 1, 0);
  grid->addWidget(edtFrom, 1, 1);
  grid->addWidget(label("cc"), 2, 0);
  grid->addWidget(edtCarbonCopy, 2, 1);
  grid->addWidget(label("bcc"), 3, 0);
  grid->addWidget(edtBlindCarbonCopy, 3, 1);
  grid->addWidget(label("Subject"), 4, 0);
  grid->addWidget(edtSubject, 4, 1);
  grid->addWidget(label("Signature"), 5, 0);
  auto* signatureRow = new QHBoxLayout;
  signatureRow->addWidget(cbSignature, 1);
  signatureRow->addWidget(btnAttachment);
  grid->addLayout(signatureRow, 5, 1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  fStatusLabel = new QLabel(this);
  auto* progress = new TComposerProgress(this);
  fProgressPanel = progress;
  // At width 0 the panel takes no room, so no progress shows until it is widened.
  fProgressPanel->setFixedWidth(0);
  auto* right = new QWidget(this);
  right->setFixedWidth(kComposerRightPanelWidth);
  // The stretch gives the label whatever width the two permanent widgets at the right leave over.
  StatusBar->addWidget(fStatusLabel, 1);
  StatusBar->addPermanentWidget(fProgressPanel);
  StatusBar->addPermanentWidget(right);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSend);
  buttons->addWidget(btnCancel);
  // Given the window as its parent, this becomes the window's own layout, and the grid and button
  // row added below pass to it. Only the memo stretches, so extra height goes to the message.
  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addWidget(lvAttachments);
  column->addWidget(memoMessage, 1);
  column->addLayout(buttons);
  column->addWidget(StatusBar);

  connect(btnSend, &QPushButton::clicked, this, [this] {
    // A client exists only while a message is being sent, so another click then checks the fields
    // but starts no second sending.
    if (ValidateMessage() && !fClient) StartSending();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    // Only asks the client to stop: the client itself stays in place here.
    if (fClient) fClient->Abort();
  });
  connect(btnAttachment, &QPushButton::clicked, this, &TEmailMessageWindow::AttachmentClick);
  connect(btnAddressBook, &QToolButton::clicked, this, &TEmailMessageWindow::AddressBookClick);
  connect(cbTo, &QComboBox::editTextChanged, this, &TEmailMessageWindow::MarkChanged);
  connect(edtFrom, &QLineEdit::textChanged, this, &TEmailMessageWindow::FromChanged);
  for (QLineEdit* edit : {edtSubject, edtCarbonCopy, edtBlindCarbonCopy})
    connect(edit, &QLineEdit::textChanged, this, &TEmailMessageWindow::MarkChanged);
  connect(memoMessage, &QPlainTextEdit::textChanged, this, &TEmailMessageWindow::MarkChanged);
  cbTo->installEventFilter(this);
  // An editable combo box hands typing and focus to its inner edit, so watching the box alone
  // would miss them. The edit exists only because setEditable(true) was called above; before that
  // lineEdit() is null.
  cbTo->lineEdit()->installEventFilter(this);
  lvAttachments->installEventFilter(this);
  // Mouse and drag events of a scrolling control reach its viewport, not the control, so
  // eventFilter has to watch the viewports too.
  lvAttachments->viewport()->installEventFilter(this);
  memoMessage->viewport()->installEventFilter(this);
}
