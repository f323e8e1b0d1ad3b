// The two dialogs on a project's category list.
//
// TProjectCategoriesForm adds, renames and deletes the categories of one
// project, each change sent to the server at once (CategoryUpdate: {0, name}
// adds, {id, name} renames, {id, ""} deletes; the list shows the change when
// the server's broadcast reaches the project's category replica). In local
// mode it edits a list that is not yet a project's directly.
//
// TTransferToCategoryForm lets the user pick an existing category of a
// project or type the name of a new one; SelectTransferCategory runs it.
//
// GUI thread only. The client outlives the dialogs; a local list outlives
// the dialog editing it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TBrowserClient;
class TEllipsisLabel;
class TProjectCategories;
class TProjectCategories2;
class TProjectCategoryCBProxy;
class TProjectCategoryLBProxy;

constexpr THelpContext kProjectCategoriesHelp = kHelpProjectCategories;
constexpr THelpContext kTransferToCategoryHelp = kHelpTransferToCategory;
constexpr int kCategoryNameMax = 20;

// The first failing check of a category name as typed (the characters a
// file name may not hold, then the length), as its message; empty when it
// passes.
std::string CategoryNameProblem(const std::string& text);

class TProjectCategoriesForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TProjectCategoriesForm(TBrowserClient& client, QWidget* owner = nullptr);
  ~TProjectCategoriesForm() override;

  // Shows the project's categories (asked of the server when not cached).
  void SetProject(int32_t projectId);
  // Local mode: the list is edited directly; the caller owns it.
  void SetCategories(TProjectCategories* categories);

  // The dialog on the project's categories (owner: `owner`); returns once
  // it is closed, every change already sent.
  static void ShowForProject(TBrowserClient& client, QWidget* owner, int32_t projectId);
  // The dialog on a list of the caller's (local mode).
  static void EditList(TBrowserClient& client, QWidget* owner, TProjectCategories& categories);

  int32_t ProjectId() const { return fProjectId; }
  int32_t SelectedId() const { return fSelectedId; }

  // The controls, named as the dialog names them.
  TEllipsisLabel* txtProjectName = nullptr;
  QListWidget* lbCategories = nullptr;
  QLineEdit* editCategoryName = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnUpdate = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnHelp = nullptr;

 private:
  void BuildControls();
  void ReleaseProjectList();
  void CategoryChosen();
  void NameChanged();
  bool ValidateName();
  void AddClicked();
  void UpdateClicked();
  void DeleteClicked();
  void SendCategory(int32_t id, const std::string& name);

  TBrowserClient& fClient;
  std::unique_ptr<TProjectCategoryLBProxy> fProxy;
  TProjectCategories* fCategories = nullptr;
  TProjectCategories2* fAcquired = nullptr;  // the project's list, released with the dialog
  int32_t fProjectId = -1;
  int32_t fSelectedId = -1;
};

class TTransferToCategoryForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TTransferToCategoryForm(QWidget* owner = nullptr);
  ~TTransferToCategoryForm() override;

  void SetCategories(TProjectCategories* categories);
  // After OK: the chosen category (-1 or 0 when the name typed is none),
  // and the trimmed name typed when it is not above 0, else "". A category
  // that left the list while it was chosen is still reported by its id, so
  // that the caller can tell the user it went rather than make a new one of
  // its name.
  int32_t CategoryId() const { return fCategoryId; }
  const std::string& NewCategoryName() const { return fNewCategoryName; }
  // The name shown for the choice at OK (trimmed).
  const std::string& ChosenName() const { return fChosenName; }

  // OK checks the choice; the dialog stays open when there is none.
  void done(int result) override;

  QLabel* lblCategory = nullptr;
  QComboBox* cbCategory = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  // The chosen row is about to leave the list: remember it, and keep its
  // name in the box once the combo box has moved on to a neighbour.
  void ChosenRowLeaving(int first, int last);
  void KeepGoneChoiceShown();

  std::unique_ptr<TProjectCategoryCBProxy> fProxy;
  int32_t fCategoryId = -1;
  std::string fNewCategoryName;
  std::string fChosenName;
  int32_t fGoneId = -1;
  QString fGoneName;
  bool fGoneToShow = false;
};

// Runs the transfer dialog (owned by the dialog owner) on the list: true on
// OK with the chosen category id and the new category's name (-1 and the
// trimmed name for a name that is not a category, else the id and "").
bool SelectTransferCategory(QWidget* owner, TProjectCategories* categories, int32_t& categoryId,
                            std::string& categoryName);

// The same on the client's category list of a project the server holds.
// The dialog lets the server's messages in: the chosen category is looked
// up again after it, and when it went meanwhile (deleted by another user,
// or the session ended) the user is told and false is returned.
bool SelectProjectTransferCategory(QWidget* owner, const TBrowserClient& client, int32_t projectId,
                                   int32_t& categoryId, std::string& categoryName);
