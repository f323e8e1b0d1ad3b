#include "collab/OAddressBook.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>

#include "collab/MailText.h"
#include "core/TextUtils.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"

namespace {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A property value as one line of text: escapes undone, line breaks and
// other control characters made blanks (names and addresses are one line).
std::string UnescapedValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      c = next == 'n' || next == 'N' ? ' ' : next;
    }
    out += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
  }
  return Trim(out);
}

std::string EscapedValue(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\' || c == ',' || c == ';') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\r') continue;
    out += c;
  }
  return out;
}

// The lines of the file with folded continuations joined.
std::vector<std::string> UnfoldedLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back().append(line.substr(1));
    else
      lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

// The property name (group prefix removed, upper case), its parameters and
// its value; false for a line without a colon outside quotes.
bool SplitProperty(const std::string& line, std::string& name, std::string& params, std::string& value) {
  bool quoted = false;
  size_t colon = std::string::npos;
  for (size_t i = 0; i < line.size() && colon == std::string::npos; ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) colon = i;
  }
  if (colon == std::string::npos) return false;
  std::string head = line.substr(0, colon);
  value = line.substr(colon + 1);
  const size_t semicolon = head.find(';');
  params = semicolon == std::string::npos ? std::string() : UpperAscii(head.substr(semicolon + 1));
  head = head.substr(0, semicolon);
  const size_t dot = head.rfind('.');
  name = UpperAscii(dot == std::string::npos ? head : head.substr(dot + 1));
  return true;
}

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
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  QLineEdit* Name;
  QLineEdit* Address;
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
    return item ? fEntries[static_cast<size_t>(item->data(Qt::UserRole).toInt())] : nullptr;
  }
  QLineEdit* Filter;
  QListWidget* List;

 private:
  void Fill() {
    List->clear();
    const QString text = Filter->text().trimmed();
    for (size_t i = 0; i < fEntries.size(); ++i) {
      const QString shown = QString::fromStdString(RecipientText(fEntries[i]->Name, fEntries[i]->Address));
      if (!text.isEmpty() && !shown.contains(text, Qt::CaseInsensitive)) continue;
      auto* item = new QListWidgetItem(shown, List);
      item->setData(Qt::UserRole, static_cast<int>(i));
    }
    if (List->count() > 0) List->setCurrentRow(0);
  }
  std::vector<const TAddressEntry*> fEntries;
};

}  // namespace

std::vector<TAddressEntry> ParseVCards(std::string_view bytes) {
  std::vector<TAddressEntry> entries;
  bool inCard = false;
  TAddressEntry card;
  for (const std::string& line : UnfoldedLines(bytes)) {
    std::string name, params, value;
    if (!SplitProperty(line, name, params, value)) continue;
    const std::string upperValue = UpperAscii(Trim(value));
    if (name == "BEGIN" && upperValue == "VCARD") {
      inCard = true;  // a card left open is dropped
      card = {};
    } else if (!inCard) {
      continue;
    } else if (name == "END" && upperValue == "VCARD") {
      inCard = false;
      if (card.Name.empty()) card.Name = card.Address;
      if (!card.Name.empty()) entries.push_back(std::move(card));
      card = {};
    } else if (name == "FN") {
      card.Name = UnescapedValue(value);
    } else if (name == "EMAIL" && card.Address.empty()) {
      card.Address = UnescapedValue(value);
    } else if (name == "URL" && card.HomePage.empty()) {
      card.HomePage = UnescapedValue(value);
    } else if ((name == "KIND" || name == "X-ADDRESSBOOKSERVER-KIND") && upperValue == "GROUP") {
      card.Type = aeDistributionList;
    }
  }
  return entries;
}

std::string VCardOf(const std::string& name, const std::string& address) {
  const std::string n = EscapedValue(name);
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + n + ";;;;\r\nFN:" + n + "\r\nEMAIL;TYPE=INTERNET:" +
         EscapedValue(address) + "\r\nEND:VCARD\r\n";
}

TAddressBook::TAddressBook(TUsers users, std::string contactsFile)
    : fUsers(std::move(users)),
      fContactsFile(contactsFile.empty() ? JoinPath(DataDir(), "contacts.vcf") : std::move(contactsFile)) {}

bool TAddressBook::Load() {
  fEntries.clear();
  if (fUsers)
    for (const TSendFilePerson& user : fUsers())
      if (!Trim(user.Address).empty()) fEntries.push_back({aeMailUser, user.Name, user.Address, {}});
  QFile file(QString::fromStdString(fContactsFile));
  if (!QFileInfo::exists(file.fileName())) return true;
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  for (TAddressEntry& entry : ParseVCards(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))
    fEntries.push_back(std::move(entry));
  return true;
}

const TAddressEntry* TAddressBook::Entry(int index) const {
  return index >= 0 && index < Count() ? &fEntries[static_cast<size_t>(index)] : nullptr;
}

bool TAddressBook::AddContact(const std::string& name, const std::string& address) {
  const std::string trimmed = Trim(address);
  if (!PlausibleAddress(trimmed)) return false;
  const std::string shown = Trim(name).empty() ? trimmed : Trim(name);
  std::ofstream out(fContactsFile, std::ios::binary | std::ios::app);
  out << VCardOf(shown, trimmed);
  out.close();
  if (!out) return false;
  fEntries.push_back({aeMailUser, shown, trimmed, {}});
  return true;
}

bool TAddressBook::NewContact(QWidget* parent) {
  TNewContactForm form(parent);
  if (RunModal(&form) != QDialog::Accepted) return false;
  return AddContact(form.Name->text().toStdString(), form.Address->text().toStdString());
}

const TAddressEntry* TAddressBook::FindContact(QWidget* parent) {
  std::vector<const TAddressEntry*> users;
  for (const TAddressEntry& entry : fEntries)
    if (entry.Type == aeMailUser && !entry.Address.empty()) users.push_back(&entry);
  TFindContactForm form(parent, users);
  if (RunModal(&form) != QDialog::Accepted) return nullptr;
  return form.Chosen();
}
