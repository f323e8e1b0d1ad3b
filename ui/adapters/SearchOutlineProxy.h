// Edits one search request (TSearchBlob) in a window's controls: an outline
// of what to search (check nodes) and where (radio nodes for the project
// scope), the search-text combo box, the "search all" check box, and the
// match mode in an exact-phrase check box or, without one, in three radio
// buttons the window assigns. Requests move in and out as versioned-record
// texts (record type 51).
//
// Outline keys: 13 bookmark descriptions, 14 snippets, 15 resource
// descriptions; 11 local drives, 12 network drives; 4 all projects, 5 my
// projects, 16 the open project. Roots have key 0 and so sort by caption.
// GUI thread only.
#pragma once

#include <string>

#include "core/records/SearchBlob.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class TSearchOutlineProxy {
 public:
  // The controls are not owned and must outlive the proxy; `exactPhrase`
  // may be null; `users` is not used.
  TSearchOutlineProxy(QTreeWidget* outline, QComboBox* searchText, QCheckBox* searchAll, QCheckBox* exactPhrase,
                      const void* users = nullptr);

  // The match-mode buttons of a window without an exact-phrase check box.
  QRadioButton* AnyWord = nullptr;
  QRadioButton* AllWords = nullptr;
  QRadioButton* ExactPhrase = nullptr;
  // Expand the roots and make the first node current when the outline is built.
  bool Expand = false;

  // The controls read into the request, as its record text.
  std::string GetSearchData();
  // Takes a request from its record text, an empty text keeping the current
  // one, and shows it. False (the request kept, the thread's error set) when
  // the text holds no search request.
  bool SetSearchData(const std::string& text);

  void ReadControls();
  void WriteControls();
  QTreeWidgetItem* FindNode(int key) const;
  const TSearchBlob& Request() const { return fRequest; }

 private:
  bool NodeChecked(int key) const;

  QTreeWidget* fOutline;
  QComboBox* fSearchText;
  QCheckBox* fSearchAll;
  QCheckBox* fExactPhrase;
  TSearchBlob fRequest;
};
