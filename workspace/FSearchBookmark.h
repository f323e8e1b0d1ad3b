// TSearchBookmarkForm: the modal dialog in which the user states a search
// over the projects and the browser favourites on the drives: the words
// (with the user's search-text history), the match mode, and "Search &All"
// or a choice of what and where to search. It edits a search request
// (TSearchBlob) through the search outline adapter and sends nothing: its
// caller reads SearchData after OK and starts the searches.
//
// GUI thread only. The client outlives the dialog.
#pragma once

#include <memory>
#include <string>

#include "core/records/SearchBlob.h"
#include "ui/forms/FBase.h"
#include "workspace/SearchTextHistory.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TBrowserClient;
class TSearchOutlineProxy;

constexpr THelpContext kSearchBookmarkHelp = kHelpSearchBookmarks;

class TSearchBookmarkForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TSearchBookmarkForm(TBrowserClient& client, QWidget* owner = nullptr);
  ~TSearchBookmarkForm() override;

  // Shows a stored request (its record text); an empty text keeps the
  // defaults. False (the thread's error set, the controls unchanged) when the
  // text holds no search request.
  bool SetSearchData(const std::string& text);
  // After OK: the request as its record text, and the request itself (valid
  // while the dialog lives).
  const std::string& SearchData() const { return fSearchData; }
  const TSearchBlob& GetSearchBlob() const;

  // OK reads and checks the request: a failed check is shown and the dialog
  // stays open; else the words go to the top of the history.
  void done(int result) override;

  // Runs the dialog on the settings record; true on OK with the dialog's
  // settings in it.
  static bool Edit(TBrowserClient& client, QWidget* owner, std::string& settings);

  // The controls, named as the dialog names them.
  QComboBox* cboSearchWords = nullptr;
  QTreeWidget* ovSearchOptions = nullptr;
  QCheckBox* CbxSearchAll = nullptr;
  QRadioButton* rdoAnyWord = nullptr;
  QRadioButton* rdoAllWords = nullptr;
  QRadioButton* rdoExactPhrase = nullptr;
  QPushButton* btnSearch = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  // The options are there to choose only while "Search All" is off.
  void SearchAllClicked();
  bool AcceptRequest();

  std::unique_ptr<TSearchOutlineProxy> fProxy;
  TSearchTextHistory fHistory;
  std::string fSearchData;
};
