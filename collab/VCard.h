// The contacts file of the address book: vCard 3.0 cards read (FN the
// name, the first EMAIL the address, a card of kind "group" a distribution
// list) and written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum TAddressEntryType { aeMailUser = 1, aeDistributionList = 2 };

struct TAddressEntry {
  int Type = aeMailUser;
  std::string Name;
  std::string Address;
  std::string HomePage;
  friend bool operator==(const TAddressEntry&, const TAddressEntry&) = default;
};

// The cards of a vCard file in order. Folded lines are joined, the
// property's group prefix and parameters read, escapes (\n \, \; \\)
// undone; a card without FN takes its first address as the name. Damaged
// cards (no END, no name and no address) are skipped. "END:VCARDBEGIN:VCARD"
// (two files joined without a line break) is read as two lines.
std::vector<TAddressEntry> ParseVCards(std::string_view bytes);

// A contact as a vCard 3.0 card with CR LF line ends; the texts escaped,
// so a line break in them stays inside its value.
std::string VCardOf(const std::string& name, const std::string& address);
