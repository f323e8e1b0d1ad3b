/*
 * Composes an email and sends it in the background. ShowComposer creates the window, SetParams
 * fills it, and StartSending has PrepareSMTP copy the fields into a TWVSMTP client. The client's
 * reports return as hub events to SmtpProgressHook, which updates the status line and ends the
 * transfer. A non-null fClient means that a transfer is running: it blocks drops, changes the
 * closing question and has to be paired with the wait cursor and the busy signal. ValidateMessage
 * has to pass before StartSending, because PrepareSMTP relies on fSettings being set. The To
 * history is read in the constructor and written back in the destructor.
 */
#include "collab/FEmailMsgWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include "collab/FNewPost.h"
#include "collab/MailText.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/RegistryLists.h"
#include "core/Smtp.h"
#include "core/Streams.h"
#include "core/TextUtils.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "collab/ComposerProgress.h"
#include "ui/forms/FBase.h"

namespace {

constexpr int kComposerProgressWidth = 75;

constexpr const char* kAttachmentMissing = "Attachment \"%s\" does not exist or is currently inaccessible";
constexpr const char* kAddressMissing = "The %s email address is missing";

// Hub codes carry a sub code in bits 8 to 15 above the hook id. For 0x8105 the shift gives 0x81;
// the mask drops anything higher.
int32_t ComposerSubCode(int32_t code) { return (code >> 8) & 0xFF; }

// Compares the status as it stands, whereas the label text in SmtpProgressHook is chosen after
// masking with 0x7F. A status with bit 0x80 set can therefore still change the text while the
// panel goes to width 0.
bool ComposerProgressShownFor(int status) { return status == ssBody || status == ssAttachments || status == ssEncoding; }

std::vector<std::string> ComposerSmtpEntries(const QString& field) {
  return ToSmtpAddresses(SplitAddresses(field.toStdString()));
}

// What choosing an address-book entry adds to the To field. The field is
// split into recipients at the first "@" of each and read up to "<": a
// name holding "@" or an angle bracket (a card without a name of its own
// shows its address as the name) would be read as a second recipient or a
// wrong address, so such an entry adds its bare address.
std::string AddressBookRecipient(const TAddressEntry& entry) {
  // A name such as "Front Desk" passes and is kept, while "Desk @ Lobby" contains "@", so an empty
  // name is passed and the bare address remains.
  const bool nameSurvives = entry.Name != entry.Address && entry.Name.find_first_of("@<>") == std::string::npos;
  return RecipientText(nameSurvives ? entry.Name : std::string(), entry.Address);
}

}  // namespace

// The history is kept per server and per user. The id follows the GUID without a separator, so
// user 7 gets a key part made of "MRU", the GUID and "7".
std::string EmailToHistoryKey(const TGuid& server, int32_t userId) {
  return fmt::sprintf("%s\\MRU%s%d\\Email To", kSettingsKey, GuidToString(server), userId);
}

// The window has no parent and deletes itself once a close is accepted. The initializers read
// fLinks, not links, because links has already been moved from.
TEmailMessageWindow::TEmailMessageWindow(TComposerLinks links)
    : QWidget(nullptr), fLinks(std::move(links)), fSettings(fLinks.Settings),
      fAddressBook(fLinks.Users, fLinks.ContactsFile) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("EmailMessageWindow");
  fAttachmentFolder = ProgramDir();
  Build();
  if (fLinks.Register) fLinks.Register(true, this);
  if (fLinks.Hub) {
    // Kept so that later code can tell whether the hub still exists before using the raw pointer
    // in fLinks.
    fHubLife = fLinks.Hub->Lifetime();
    fLinks.Hub->AddHook(hkAppMinimize, this, &TEmailMessageWindow::AppMinimizeHook);
    fLinks.Hub->AddHook2(hkSmtpProgress, this, &TEmailMessageWindow::SmtpProgressHook);
  }
  // Has to follow Build, because it fills the cbTo combo box.
  LoadToHistory();
}

// Runs after an accepted close, possibly in the middle of a transfer. The child controls still
// exist here, so RememberTo can read the To field, and it does so whether or not the message was
// sent.
TEmailMessageWindow::~TEmailMessageWindow() {
  // A hub freed before this window takes its subscriptions with it.
  if (fHubLife.expired()) fLinks.Hub = nullptr;
  if (fLinks.Hub) {
    fLinks.Hub->RemoveHook(this, &TEmailMessageWindow::AppMinimizeHook);
    fLinks.Hub->RemoveHook2(this, &TEmailMessageWindow::SmtpProgressHook);
  }
  RememberTo();
  if (!fLinks.HistoryKey.empty() && !SaveMRUList(HKEY_CURRENT_USER, fLinks.HistoryKey, fToHistory))
    DSA("Email To history not saved: %s", fLinks.HistoryKey);
  // A client still present means that no final report was handled, so the wait cursor and busy
  // signal set by StartSending are still on and have to be undone here.
  if (fClient) {
    fClient.reset();  // aborts the transfer and waits for its thread
    QApplication::restoreOverrideCursor();
    BusyOff();
  }
  if (fLinks.Register) fLinks.Register(false, this);
}

// Fills the fields from the parameters and takes ownership of them at the end. Call it before the
// first show, because showEvent then sets the prompt and clears the changed mark.
void TEmailMessageWindow::SetParams(TSendFileParams&& params) {
  const TSendFilePerson& from = params.From();
  fSenderName = from.Name;
  fSenderAddress = from.Address;
  // The "Name <address>" form needs both parts. With either one missing, just the address is
  // shown, which may be empty.
  edtFrom->setText(QString::fromStdString(
      !from.Name.empty() && !from.Address.empty() ? from.Name + " <" + from.Address + ">" : from.Address));
  // Joins people with ";" and no trailing separator. The flag is passed on to RecipientText: off
  // for To, on for the two copy fields.
  const auto joined = [](const std::vector<TSendFilePerson>& people, bool alwaysBracket) {
    std::string text;
    for (const TSendFilePerson& person : people) {
      if (!text.empty()) text += ";";
      text += RecipientText(person.Name, person.Address, alwaysBracket);
    }
    return QString::fromStdString(text);
  };
  cbTo->setEditText(joined(params.To(), false));
  edtCarbonCopy->setText(joined(params.CC(), true));
  edtBlindCarbonCopy->setText(joined(params.BCC(), true));
  // With no signature file given, the default one in the program folder is tried. If it isn't
  // there, the list stays on "<None>".
  FillSignatures(!params.SignatureFile.empty() ? params.SignatureFile : JoinPath(ProgramDir(), "vendimar.sig"));
  // Size 0 makes AddAttachment open the file and measure it, so a missing file is reported now and
  // left out of the list.
  for (const TSendFileObj& file : params.Attachments()) AddAttachment(file.DisplayName, file.Path, 0);
  edtSubject->setText(QString::fromStdString(Trim(params.Subject)));
  memoMessage->setPlainText(QString::fromStdString(params.Text));
  // The move comes last because "from" refers into params and the lines above read its other
  // members.
  fParams = std::move(params);
}

// Lists the signature files beside the given one and selects it. fSignaturePaths runs parallel to
// the combo box: index 0 is the empty path for "<None>", and PrepareSMTP uses the combo index to
// find the file.
void TEmailMessageWindow::FillSignatures(const std::string& path) {
  cbSignature->clear();
  fSignaturePaths = {std::string()};
  cbSignature->addItem("<None>");
  std::string chosen = Trim(path);
  // The settings have no default signature of their own: a blank path
  // lists the program folder's signatures with none chosen.
  QString folder = QString::fromStdString(ProgramDir());
  QString pattern = "*.sig";
  if (!chosen.empty()) {
    const QFileInfo info(QString::fromStdString(chosen));
    folder = info.absolutePath();
    // The given file's extension decides what is listed: "work.txt" gives "*.txt", and a name
    // without an extension gives "*", which matches every file in the folder.
    pattern = "*" + (info.suffix().isEmpty() ? QString() : "." + info.suffix());
  }
  const QFileInfoList files = QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Name);
  int selected = 0;
  for (const QFileInfo& file : files) {
    const std::string full = file.absoluteFilePath().toStdString();
    fSignaturePaths.push_back(full);
    cbSignature->addItem(file.completeBaseName());
    // The index is that of the entry just pushed: with "<None>" and two files in the list, the
    // size is 3 and the second file gets 2. Without a match, selected stays 0.
    if (!chosen.empty() && QString::fromStdString(full).compare(QString::fromStdString(chosen), Qt::CaseInsensitive) == 0)
      selected = static_cast<int>(fSignaturePaths.size()) - 1;
  }
  cbSignature->setCurrentIndex(selected);
}

// The set-up is limited to the first show, because AppMinimizeHook can show the window again
// later. Repeating it would then swap the buttons back during a transfer and forget that the
// message was changed.
void TEmailMessageWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (property("shownOnce").toBool()) return;
  setProperty("shownOnce", true);
  btnSend->show();
  btnCancel->hide();
  SetProgressWidth(0);
  // The prompt is real text in the field, so code that reads the To field has to compare it with
  // kEmailToPrompt and treat it as empty.
  if (Trim(cbTo->currentText().toStdString()).empty()) cbTo->setEditText(kEmailToPrompt);
  // The message has the focus first, so the prompt stays until To is entered.
  memoMessage->setFocus();
  // Filling the fields may have set the mark; clearing it lets an untouched message close without
  // a question.
  fChanged = false;
}

// Handles three things for watched controls: removing the To prompt on focus, deleting attachments
// by key, and drag and drop. Returning true consumes the event; false lets the control handle it
// as usual.
bool TEmailMessageWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == cbTo || watched == cbTo->lineEdit()) && event->type() == QEvent::FocusIn) {
    if (cbTo->currentText() == kEmailToPrompt) cbTo->setEditText({});
    return false;
  }
  if (watched == lvAttachments && event->type() == QEvent::KeyPress) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && lvAttachments->currentItem()) {
      // Deleting the item removes it from the list together with its stored path, which is where
      // PrepareSMTP gets the attachments from.
      delete lvAttachments->currentItem();
      MarkChanged();
      return true;
    }
    return false;
  }
  // Drag events of a scroll area arrive at its viewport, not at the list or editor itself.
  const bool onList = watched == lvAttachments->viewport();
  const bool onMemo = watched == memoMessage->viewport();
  if (!onList && !onMemo) return QWidget::eventFilter(watched, event);
  // The list takes files only, the message plain text only.
  const auto wanted = [onList](const QMimeData* data) {
    if (!data) return false;
    if (onList) {
      if (!data->hasUrls()) return false;
      // One address that isn't a local file refuses the whole drag, so a mixed selection is never
      // attached in part.
      for (const QUrl& url : data->urls())
        if (!url.isLocalFile()) return false;
      return true;
    }
    // Dragged files often offer their paths as text too; testing for URLs keeps such paths out of
    // the message.
    return data->hasText() && !data->hasUrls();
  };
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (wanted(drag->mimeData()) && !fClient)
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // The test is repeated at the drop because a transfer may have started since the drag was
      // accepted.
      if (!wanted(drop->mimeData()) || fClient) {
        drop->ignore();
        return true;
      }
      if (onList) {
        for (const QUrl& url : drop->mimeData()->urls()) {
          const std::string path = url.toLocalFile().toStdString();
          AddAttachment(ExtractFileName(path), path, 0);
        }
      } else {
        memoMessage->appendPlainText(drop->mimeData()->text());
      }
      drop->acceptProposedAction();
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

// Keeps the parsed name and address in step with the field; PrepareSMTP sends these two members
// and does not read the field.
void TEmailMessageWindow::FromChanged() {
  fChanged = true;
  ParseSender(edtFrom->text().toStdString(), fSenderName, fSenderAddress);
}

// Adds a file to the attachment list. Size 0 means "not known": the file is opened and measured,
// and a failure shows a message and returns false. Any other size is taken as given without
// touching the file.
bool TEmailMessageWindow::AddAttachment(const std::string& name, const std::string& path, int64_t size) {
  if (size == 0) {
    TFileStream file(path, TFileStream::OpenRead);
    if (!file.IsOpen() || QFileInfo(QString::fromStdString(path)).isDir()) {
      MessageDlg(fmt::sprintf(kAttachmentMissing, name), TMsgDlgType::Error, QMessageBox::Ok);
      return false;
    }
    size = file.Size();
  }
  // Whole kilobytes are shown, rounded down: 2560 bytes give "(2Kb)" and 500 bytes give "(0Kb)".
  // Passing the list to the constructor adds the item to it.
  auto* item = new QListWidgetItem(QString::fromStdString(fmt::sprintf("%s (%-dKb)", name, size / 1024)), lvAttachments);
  // The visible text is for the user; path and name are stored separately so that PrepareSMTP need
  // not parse it.
  item->setData(kComposerRolePath, QString::fromStdString(path));
  item->setData(kComposerRoleName, QString::fromStdString(name));
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  MarkChanged();
  return true;
}

void TEmailMessageWindow::AttachmentClick() {
  const QString file = QFileDialog::getOpenFileName(this, "Select Attachment", QString::fromStdString(fAttachmentFolder),
                                                    "All Files (*)", nullptr, QFileDialog::ReadOnly);
  if (file.isEmpty()) return;
  const std::string path = file.toStdString();
  // The next dialog opens in the folder of the last file chosen.
  fAttachmentFolder = ExtractFileDir(path);
  AddAttachment(ExtractFileName(path), path, 0);
}

// Rebuilds the menu from a freshly loaded address book on each click. popup() returns at once, so
// the actions run after this method has ended.
void TEmailMessageWindow::AddressBookClick() {
  menuAddressBook->clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool loaded = fAddressBook.Load();
  QApplication::restoreOverrideCursor();
  if (!loaded) {
    MessageDlg("Error reading address book", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  // Appends to the To field with "; " between recipients, taking the prompt for an empty field.
  // The menu actions copy this lambda, as the local one is gone by the time they run.
  const auto append = [this](const TAddressEntry& entry) {
    QString text = cbTo->currentText();
    if (text == kEmailToPrompt) text.clear();
    if (!text.isEmpty()) text += "; ";
    cbTo->setEditText(text + QString::fromStdString(AddressBookRecipient(entry)));
  };
  bool any = false;
  for (int i = 0; i < fAddressBook.Count(); ++i) {
    const TAddressEntry& entry = *fAddressBook.Entry(i);
    if (entry.Type != aeMailUser || entry.Address.empty()) continue;
    any = true;
    QAction* action = menuAddressBook->addAction(DoubledAmpersands(entry.Name + " <" + entry.Address + ">"));
    action->setData(i);
    // Captures the index, not the entry's address, and looks the entry up again when clicked, with
    // a check for null.
    connect(action, &QAction::triggered, this, [this, i, append] {
      if (const TAddressEntry* chosen = fAddressBook.Entry(i)) append(*chosen);
    });
  }
  if (!any) menuAddressBook->addAction("<no addresses available>")->setEnabled(false);
  menuAddressBook->addSeparator();
  connect(menuAddressBook->addAction("&New contact..."), &QAction::triggered, this,
          [this] { fAddressBook.NewContact(this); });
  connect(menuAddressBook->addAction("&Find Contact..."), &QAction::triggered, this, [this, append] {
    if (const TAddressEntry* chosen = fAddressBook.FindContact(this)) append(*chosen);
  });
  menuAddressBook->popup(btnAddressBook->mapToGlobal(QPoint(0, btnAddressBook->height())));
}

// Shows the problem and returns false in every case, so that ValidateMessage can report and fail
// in one statement.
bool TEmailMessageWindow::Refuse(const std::string& text) {
  // The box comes in front of this window, which may be kept on top.
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok);
  return false;
}

// Stops at the first problem, so the user sees one message at a time: first the server setting,
// then the recipient, then the sender. A To field still holding the prompt counts as missing.
bool TEmailMessageWindow::ValidateMessage() {
  if (!fSettings || Trim(fSettings->SMTPServer).empty())
    return Refuse("Your SMTP email server is not configured in Corehall Options");
  const std::string to = cbTo->currentText().toStdString();
  if (Trim(to).empty() || to == kEmailToPrompt) return Refuse(fmt::sprintf(kAddressMissing, "recipient"));
  if (!PlausibleAddress(to)) return Refuse(fmt::sprintf(kAddressInvalidText, to));
  const std::string from = edtFrom->text().toStdString();
  if (Trim(from).empty()) return Refuse(fmt::sprintf(kAddressMissing, "sender"));
  if (!PlausibleAddress(from)) return Refuse(fmt::sprintf(kAddressInvalidText, from));
  return true;
}

// Copies the settings and fields into the client. False means that nothing may be sent; the caller
// then drops the partly filled client. Precondition: fSettings is not null.
bool TEmailMessageWindow::PrepareSMTP(TWVSMTP& client) {
  try {
    client.Server = Trim(fSettings->SMTPServer);
    // The client takes the sender as "address|name", or as the bare address when there is no name.
    client.From = fSenderName.empty() ? fSenderAddress : fSenderAddress + "|" + fSenderName;
    if (!Trim(edtCarbonCopy->text().toStdString()).empty()) client.CC = ComposerSmtpEntries(edtCarbonCopy->text());
    if (!Trim(edtBlindCarbonCopy->text().toStdString()).empty()) client.BCC = ComposerSmtpEntries(edtBlindCarbonCopy->text());
    client.Subject = Trim(edtSubject->text().toStdString());
    client.Body = WrapText(memoMessage->toPlainText().toStdString());
    const int signature = cbSignature->currentIndex();
    // Index 0 is "<None>" and -1 means no selection, so neither adds a signature. A signature file
    // that can't be opened is skipped and the message goes out without it.
    if (signature > 0 && static_cast<size_t>(signature) < fSignaturePaths.size()) {
      QFile file(QString::fromStdString(fSignaturePaths[static_cast<size_t>(signature)]));
      if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        for (std::string& line : SignatureLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))
          client.Body.push_back(std::move(line));
      }
    }
    client.Attachments.clear();
    for (int i = 0; i < lvAttachments->count(); ++i) {
      const QListWidgetItem* item = lvAttachments->item(i);
      const std::string path = item->data(kComposerRolePath).toString().toStdString();
      // The file is opened again here because it may have vanished since it was attached. The open
      // stream goes to the client with the name; a single failure stops the whole send.
      auto stream = std::make_shared<TFileStream>(path, TFileStream::OpenRead);
      if (!stream->IsOpen() || QFileInfo(QString::fromStdString(path)).isDir()) {
        MessageDlg(fmt::sprintf(kAttachmentMissing, path), TMsgDlgType::Error, QMessageBox::Ok);
        return false;
      }
      client.Attachments.push_back({item->data(kComposerRoleName).toString().toStdString(), std::move(stream)});
    }
    // Encode type 1 selects UU and any other value MIME; likewise, character set 2 selects ISO
    // 8859 and any other value US-ASCII.
    client.SetEncoding(fSettings->EncodeType == 1 ? etUU : etMIME);
    client.SetCharSet(fSettings->CharSet == 2 ? csISO8859 : csUSASCII);
    client.Recipients = ComposerSmtpEntries(cbTo->currentText());
    bool enabled = false;
    std::string user, password;
    fSettings->MailAuth.GetForServer(client.Server, enabled, user, password);
    if (enabled) client.SetAuthDetails(user, password);
    return true;
  } catch (const std::exception& e) {
    DSA("TEmailMessageWindow.PrepareSMTP: %s", e.what());
    return false;
  }
}

// Prepares the client before touching the window, so a failure leaves the message editable. The
// busy signal, disabled fields and wait cursor set here must each be undone once when the transfer
// ends, in SmtpProgressHook or the destructor.
void TEmailMessageWindow::StartSending() {
  auto client = std::make_unique<TWVSMTP>();
  if (!PrepareSMTP(*client)) return;
  fClient = std::move(client);
  BusyOn();
  SetFieldsEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Reports cross to the GUI thread as queued hub events carrying the
  // client, so each composer picks out its own.
  THooks* hub = fLinks.Hub;
  std::weak_ptr<const void> life = fHubLife;
  TWVSMTP* sender = fClient.get();
  // The callback captures the hub, its lifetime and the client's address instead of this window,
  // so a report never has to reach into the window from another thread.
  fClient->OnHook = [hub, life, sender](void*, int32_t code, intptr_t data, const std::string& text) {
    // Keeps the sub code and replaces the low byte: 0x8105 becomes 0x8100 plus hkSmtpProgress.
    if (hub && !life.expired()) hub->PostFrom(sender, (code & 0xFF00) + hkSmtpProgress, data, text);
  };
  // Starting comes last because reports can follow immediately, and SmtpProgressHook drops those
  // whose sender isn't fClient.
  fClient->Start();
}

// Switches between editing and sending; Send and Cancel take turns, so exactly one of them is
// meant to show.
void TEmailMessageWindow::SetFieldsEnabled(bool on) {
  for (QWidget* field : std::initializer_list<QWidget*>{cbTo, edtFrom, cbSignature, edtSubject, edtCarbonCopy,
                                                       edtBlindCarbonCopy, btnAttachment, lvAttachments, memoMessage})
    field->setEnabled(on);
  btnSend->setVisible(on);
  btnCancel->setVisible(!on);
}

// Handles the reports of this window's own client; the sender is compared by address and not
// dereferenced. Sub codes 0x81 and 0x80 update the display, while 0x0B, 0x82 and 0x83 end the
// transfer.
void TEmailMessageWindow::SmtpProgressHook(void* sender, int32_t code, intptr_t data, const std::string& text) {
  if (!fClient || sender != fClient.get()) return;
  switch (ComposerSubCode(code)) {
    case 0x81: {
      fStatus = static_cast<int>(data);
      const char* shown = nullptr;
      // Declared outside the inner switch because shown may point into it until the label has been
      // set.
      std::string connecting;
      switch (fStatus & 0x7F) {
        case ssOpening:
          connecting = fmt::sprintf("Connecting to %s", fClient->Server);
          shown = connecting.c_str();
          break;
        case ssQuitting: shown = "Done"; break;
        case ssBody: shown = "Sending message..."; break;
        case ssAttachments: shown = "Sending attachment..."; break;
        case ssEncoding: shown = "Encoding attachments..."; break;
        default: break;
      }
      // A status without a text of its own leaves the previous text standing.
      if (shown) fStatusLabel->setText(QString::fromUtf8(shown));
      SetProgressWidth(ComposerProgressShownFor(fStatus) ? kComposerProgressWidth : 0);
      break;
    }
    case 0x80:
      // The report carries two 32-bit numbers, done and then total, hence at least 8 bytes.
      // Shorter data, or data arriving while the panel is hidden, is ignored.
      if (ComposerProgressShownFor(fStatus) && text.size() >= 8) {
        TMemoryStream s(text);
        fProgressDone = ReadU32(s);
        fProgressTotal = ReadU32(s);
        static_cast<TComposerProgress*>(fProgressPanel)->SetShare(fProgressDone, fProgressTotal, true);
      }
      break;
    case 0x0B: {
      // The window is made usable again before the error is reported. The text is a packed error
      // record; if it can't be unpacked, nothing is reported.
      FinishSending();
      fStatusLabel->clear();
      QApplication::restoreOverrideCursor();
      BusyOff();
      TDoErrorRec rec;
      if (StrToErrorRec(text, rec)) ReportError(rec);
      break;
    }
    // Ends like an error but without a report, and the window stays open with the message and its
    // changed mark.
    case 0x82:
      FinishSending();
      fStatusLabel->clear();
      QApplication::restoreOverrideCursor();
      BusyOff();
      break;
    case 0x83:
      FinishSending();
      QApplication::restoreOverrideCursor();
      BusyOff();
      // Cleared before closing, as closeEvent would otherwise ask whether to discard a message
      // that has just been sent.
      fChanged = false;
      CloseWhenSent();
      break;
    default:
      break;
  }
}

// Frees the client and makes the fields editable again. It does not touch the wait cursor or the
// busy signal, so callers must restore those themselves.
void TEmailMessageWindow::FinishSending() {
  fStatus = 0;
  SetProgressWidth(0);
  static_cast<TComposerProgress*>(fProgressPanel)->SetShare(0, 0, false);
  fClient.reset();
  SetFieldsEnabled(true);
}

// While closeEvent is asking its question, close() would be turned away, so the wish to close is
// noted in fSentWhileAsking instead.
void TEmailMessageWindow::CloseWhenSent() {
  if (fClosingQuestion) {
    fSentWhileAsking = true;  // closes once the question is answered
    return;
  }
  close();
}

// The question runs its own event loop, so reports and further close requests can arrive while it
// is open. If the message goes out meanwhile, the window closes even when the answer is No. Yes
// during a transfer accepts the close, and the destructor then aborts the transfer.
void TEmailMessageWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (fClosingQuestion) return;  // one question at a time
  bool allow = true;
  if (fClient || fChanged) {
    fClosingQuestion = true;
    const int answer = MessageDlg(fClient ? "Abort sending message?" : "Discard email message?",
                                  TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No);
    fClosingQuestion = false;
    allow = answer == QMessageBox::Yes || fSentWhileAsking;
  }
  if (allow) event->accept();
}

// Sub code 0x80 hides the window and 0x81 brings it back, provided it was visible when it was
// hidden.
void TEmailMessageWindow::AppMinimizeHook(int32_t code, intptr_t, const std::string&) {
  if (ComposerSubCode(code) == 0x80) {
    fWasVisible = isVisible();
    hide();
  } else if (ComposerSubCode(code) == 0x81 && fWasVisible) {
    show();
  }
}

void TEmailMessageWindow::LoadToHistory() {
  fToHistory.clear();
  if (!fLinks.HistoryKey.empty()) LoadMRUList(HKEY_CURRENT_USER, fLinks.HistoryKey, fToHistory);
  if (fToHistory.size() > static_cast<size_t>(kEmailToHistorySize)) fToHistory.resize(kEmailToHistorySize);
  // Clearing the combo box also empties its edit line, so the typed text is saved first and put
  // back at the end.
  const QString text = cbTo->currentText();
  cbTo->clear();
  for (const std::string& entry : fToHistory) cbTo->addItem(QString::fromStdString(entry));
  cbTo->setEditText(text);
}

// Puts the current recipient text at the front of the history as one entry, even if it names
// several people. With A, B, C stored, using C gives C, A, B; the oldest entry drops off when the
// list exceeds its limit.
void TEmailMessageWindow::RememberTo() {
  const std::string to = Trim(cbTo->currentText().toStdString());
  if (to.empty() || to == kEmailToPrompt) return;
  // Exact comparison: two spellings of one address are two entries.
  std::erase(fToHistory, to);
  fToHistory.insert(fToHistory.begin(), to);
  if (fToHistory.size() > static_cast<size_t>(kEmailToHistorySize)) fToHistory.resize(kEmailToHistorySize);
}

void TEmailMessageWindow::SetProgressWidth(int width) { fProgressPanel->setFixedWidth(width); }

QString TEmailMessageWindow::StatusText() const { return fStatusLabel->text(); }

int TEmailMessageWindow::ProgressWidth() const { return fProgressPanel->width(); }

// Reports the start of a busy period once. fBusy pairs it with BusyOff, so repeated calls fire
// nothing more, and with no living hub both do nothing.
void TEmailMessageWindow::BusyOn() {
  if (fBusy || !fLinks.Hub || fHubLife.expired()) return;
  fBusy = true;
  fLinks.Hub->Fire(hkUserBusy | (0x80 << 8));
}

void TEmailMessageWindow::BusyOff() {
  if (!fBusy || !fLinks.Hub || fHubLife.expired()) return;
  fBusy = false;
  fLinks.Hub->Fire(hkUserBusy | (0x81 << 8));
}

// Creates, fills and shows a composer, in that order. The settings pointer is copied before links
// is moved away. The window frees itself after closing, so the caller must neither delete it nor
// use the pointer after that.
TEmailMessageWindow* ShowComposer(TComposerLinks links, TSendFileParams&& params) {
  TSettings* settings = links.Settings;
  auto* window = new TEmailMessageWindow(std::move(links));
  if (settings) window->SetSettings(*settings);
  window->SetParams(std::move(params));
  window->show();
  return window;
}
