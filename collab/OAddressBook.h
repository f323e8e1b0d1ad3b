// The composer's address book: the users of the server the client knows
// (those with an address) followed by the contacts the user keeps in
// "contacts.vcf" of the data folder (vCard 3.0: a card's FN is the name,
// its first EMAIL the address; a card of kind "group" is a distribution
// list). New contacts are appended to that file as cards of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/VCard.h"
#include "core/SendFileParams.h"

class QWidget;

// Failure codes of the address book (the thread's error record).
inline constexpr uint16_t kContactRefused = 6240;   // the address is not one
inline constexpr uint16_t kContactNotSaved = 6241;  // the contacts file cannot be written

class TAddressBook {
 public:
  using TUsers = std::function<std::vector<TSendFilePerson>()>;

  // `users` lists the server's users; `contactsFile` defaults to
  // "contacts.vcf" in the data folder.
  explicit TAddressBook(TUsers users, std::string contactsFile = {});

  // Re-reads every entry. False when the contacts file exists but cannot
  // be read (the users read stay in the list); a missing file is empty.
  bool Load();
  int Count() const { return static_cast<int>(fEntries.size()); }
  // The entry, or null outside the range.
  const TAddressEntry* Entry(int index) const;
  const std::string& ContactsFile() const { return fContactsFile; }

  // Appends the contact to the contacts file (made when missing); false
  // when it cannot be written or the address is not one, with the error
  // record saying which (kContactRefused, kContactNotSaved).
  bool AddContact(const std::string& name, const std::string& address);
  // The dialog for a new contact; true when one was added. A refused
  // address or a file that cannot be written is told, and the dialog stays
  // open with what was typed; only the user's cancel ends it without one.
  bool NewContact(QWidget* parent);
  // The dialog that filters the entries by a text; the chosen mail user,
  // or null when none was chosen.
  const TAddressEntry* FindContact(QWidget* parent);
  void Close() { fEntries.clear(); }

 private:
  TUsers fUsers;
  std::string fContactsFile;
  std::vector<TAddressEntry> fEntries;
};
