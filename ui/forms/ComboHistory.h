// A history of texts typed into a combo box, kept in the user's registry
// file under one key (values "H0", "H1", ..., most recent first), at most
// 16 entries. The lists of search texts and of document link addresses are
// such histories, one per server configuration and user. GUI thread only.
#pragma once

#include <string>
#include <vector>

class QComboBox;

class TComboHistory {
 public:
  static constexpr int kMaxEntries = 16;

  explicit TComboHistory(std::string key) : fKey(std::move(key)) {}

  // Reads the stored list (an absent key gives an empty list); entries past
  // the sixteenth are dropped. False when the key does not exist.
  bool Load();
  // Puts the trimmed text at the top: a stored one equal but for case moves
  // up with the new spelling, a new one pushes out the oldest of a full list.
  // Returns 0, or -1 (nothing changed) for a blank text.
  int Add(const std::string& text);
  // Writes the list back; false (the thread's error set) when it could not.
  bool Save() const;

  const std::vector<std::string>& Entries() const { return fEntries; }
  const std::string& Key() const { return fKey; }

  // Replaces the combo box's items with the list, keeping its edit text.
  void ShowIn(QComboBox* box) const;
  // Add, Save and ShowIn for the combo box's text, its selection moved to
  // the top entry. False when the text is blank or the list was not saved.
  bool Remember(QComboBox* box);

 private:
  std::string fKey;
  std::vector<std::string> fEntries;
};
