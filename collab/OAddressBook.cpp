/*
 * Keeps one list of mail addresses, server users first and then the cards of a contacts file, with
 * dialogs to add to it and to search it. Load rebuilds the list from both sources; AddContact
 * writes to the file first and adds to the list only on success, so the two stay in step. The
 * new-contact dialog saves through a callback before it closes. Callers receive pointers into the
 * list, not copies.
 */
#include "collab/OAddressBook.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include <functional>

#include "collab/MailText.h"
#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"

namespace {

class TNewContactForm : public TBaseForm {
 public:
  explicit TNewContactForm(QWidget* owner) : TBaseForm(owner) {
    setWindowTitle("New Contact");
    auto* form = new QFormLayout(this);
    Name = new QLineEdit(this);
    Name->setObjectName("edtName");
    Address = new QLineEdit(this);
    Address->setObjectName("edtAddress");
    form->addRow("&Name", Name);
    form->addRow("&Email", Address);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  QLineEdit* Name;
  QLineEdit* Address;
  // Stores the contact; false (with the error record) when it could not.
  std::function<bool()> Save;

 protected:
  // OK closes only once the contact is stored: a refusal is told and the
  // typed entries stay for the user to correct or cancel.
  void done(int result) override {
    // Both OK and Cancel end here, through accept and reject. Save runs only for OK, and returning
    // without calling the base keeps the dialog open.
    if (result == QDialog::Accepted && Save && !Save()) {
      // The code is read before the message is shown, since the error record could change while
      // the message is open.
      const bool refused = LastErr().Code == kContactRefused;
      MessageDlg(LastErr().Text, TMsgDlgType::Error, QMessageBox::Ok);
      // Only a refused address can be cured by editing it; when the file could not be written the
      // focus is left alone.
      if (refused) Address->setFocus();
      return;
    }
    TBaseForm::done(result);
  }
};

class TFindContactForm : public TBaseForm {
 public:
  TFindContactForm(QWidget* owner, const std::vector<const TAddressEntry*>& entries)
      : TBaseForm(owner), fEntries(entries) {
    setWindowTitle("Find Contact");
    auto* layout = new QVBoxLayout(this);
    Filter = new QLineEdit(this);
    Filter->setObjectName("edtFind");
    List = new QListWidget(this);
    List->setObjectName("lbContacts");
    layout->addWidget(Filter);
    layout->addWidget(List);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(List, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(Filter, &QLineEdit::textChanged, this, [this] { Fill(); });
    Fill();
  }
  // The entry of the current row, or null.
  const TAddressEntry* Chosen() const {
    const QListWidgetItem* item = List->currentItem();
    // The stored index is used, not the row number, because filtering leaves gaps: if entries 2
    // and 5 match, row 1 stands for entry 5.
    return item ? fEntries[static_cast<size_t>(item->data(Qt::UserRole).toInt())] : nullptr;
  }
  QLineEdit* Filter;
  QListWidget* List;

 private:
  void Fill() {
    List->clear();
    const QString text = Filter->text().trimmed();
    for (size_t i = 0; i < fEntries.size(); ++i) {
      // The filter searches the text as shown, so it matches the name or the address, in either
      // case of letters.
      const QString shown = QString::fromStdString(RecipientText(fEntries[i]->Name, fEntries[i]->Address));
      if (!text.isEmpty() && !shown.contains(text, Qt::CaseInsensitive)) continue;
      auto* item = new QListWidgetItem(shown, List);
      item->setData(Qt::UserRole, static_cast<int>(i));
    }
    // The first match becomes current, so typing a filter and pressing OK chooses it. With no
    // match there is no current row and Chosen returns null.
    if (List->count() > 0) List->setCurrentRow(0);
  }
  std::vector<const TAddressEntry*> fEntries;
};

}  // namespace

TAddressBook::TAddressBook(TUsers users, std::string contactsFile)
    : fUsers(std::move(users)),
      fContactsFile(contactsFile.empty() ? JoinPath(DataDir(), "contacts.vcf") : std::move(contactsFile)) {}

bool TAddressBook::Load() {
  // Clearing first keeps a second Load from doubling the entries.
  fEntries.clear();
  if (fUsers)
    for (const TSendFilePerson& user : fUsers())
      if (!Trim(user.Address).empty()) fEntries.push_back({aeMailUser, user.Name, user.Address, {}});
  QFile file(QString::fromStdString(fContactsFile));
  if (!QFileInfo::exists(file.fileName())) return true;
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it could read, so a failure part-way shows only in error(). Nothing
  // is parsed then, and the list holds just the users.
  if (file.error() != QFileDevice::NoError) return false;
  for (TAddressEntry& entry : ParseVCards(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))
    fEntries.push_back(std::move(entry));
  return true;
}

// The pointer leads into fEntries. Load, AddContact and Close can all make it invalid, so it must
// not be kept across them.
const TAddressEntry* TAddressBook::Entry(int index) const {
  return index >= 0 && index < Count() ? &fEntries[static_cast<size_t>(index)] : nullptr;
}

bool TAddressBook::AddContact(const std::string& name, const std::string& address) {
  const std::string trimmed = Trim(address);
  if (!PlausibleAddress(trimmed)) {
    SetLastErr(kContactRefused, 0, fmt::sprintf(kAddressInvalidText, trimmed));
    return false;
  }
  // A contact without a name takes its address as the name.
  const std::string shown = Trim(name).empty() ? trimmed : Trim(name);
  QByteArray card = QByteArray::fromStdString(VCardOf(shown, trimmed));
  QFile file(QString::fromStdString(fContactsFile));
  bool written = file.open(QIODevice::ReadWrite | QIODevice::Append);
  // A file that another program ended without a line break would join its
  // last card's END line with the new BEGIN line, and the new name would
  // show with the old card's address: the new card starts a line of its own.
  if (written && file.size() > 0) {
    // An empty file skips this step and gets no leading line break. If a seek or the read fails,
    // written turns false and the card is not written.
    char last = 0;
    written = file.seek(file.size() - 1) && file.getChar(&last) && file.seek(file.size());
    if (last != '\n') card.prepend("\r\n");
  }
  // QFile buffers its writes, so a full disk may show only at the flush. The entry joins the list
  // after that has succeeded.
  if (!written || file.write(card) != card.size() || !file.flush()) {
    SetLastErr(kContactNotSaved, 0,
               fmt::sprintf("The contact could not be saved in \"%s\": %s", fContactsFile,
                            file.errorString().toStdString()));
    return false;
  }
  file.close();
  fEntries.push_back({aeMailUser, shown, trimmed, {}});
  return true;
}

bool TAddressBook::NewContact(QWidget* parent) {
  TNewContactForm form(parent);
  // The callback refers to the local form, which is sound because it runs from the form's own
  // done(). Accepted therefore means that AddContact returned true.
  form.Save = [this, &form] { return AddContact(form.Name->text().toStdString(), form.Address->text().toStdString()); };
  return RunModal(&form) == QDialog::Accepted;
}

const TAddressEntry* TAddressBook::FindContact(QWidget* parent) {
  std::vector<const TAddressEntry*> users;
  for (const TAddressEntry& entry : fEntries)
    if (entry.Type == aeMailUser && !entry.Address.empty()) users.push_back(&entry);
  TFindContactForm form(parent, users);
  if (RunModal(&form) != QDialog::Accepted) return nullptr;
  return form.Chosen();
}
