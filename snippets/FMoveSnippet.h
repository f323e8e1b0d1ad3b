// The copy or move dialog: a destination project and a category (chosen or
// typed as a new name), and whether to copy or move. In its select mode it is
// the category chooser of every snippet capture; the browser window uses it
// with another item name for bookmarks and resources.
//
// GUI thread only. Created for one use, run modally, freed by its caller.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class TBrowserClient;
class TFolderCBProxy;
class TProjectCategoryCBProxy;
class TEnumFolder;
class TProjectCategories2;

constexpr THelpContext kMoveSnippetHelp = kHelpMoveSnippet;
constexpr THelpContext kSelectSnippetCategoryHelp = kHelpSnippetCategory;
constexpr int kSnippetCategoryMax = 20;
constexpr uint16_t kSelectModeAddRightMissing = 6034;

class TMoveSnippetForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TMoveSnippetForm(TBrowserClient& client, QWidget* owner = nullptr);
  ~TMoveSnippetForm() override;

  // The items come from `categoryId` of `projectId`; both become the choice.
  void SetSource(int32_t categoryId, int32_t projectId);
  void SetSelectMode();
  void SetItemName(const std::string& name);
  // The rights category of the items: 2 bookmarks, 3 resources, 4 snippets.
  void SetRightsCategory(uint8_t category);

  bool IsCopy() const;
  // The chosen or typed category's id; -1 for a new name, an empty text or
  // the prompt.
  int32_t GetCategoryId() const;
  std::string GetCategoryName() const;
  // The chosen project (null when none), read after OK.
  const TEnumFolder* ChosenProject() const;

  QLabel* lblMessage = nullptr;
  QComboBox* cbProjects = nullptr;
  QComboBox* cboFolder = nullptr;
  QRadioButton* rdoCopy = nullptr;
  QRadioButton* rdoMove = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 public:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ProjectFilter(const TEnumFolder& node, int32_t& state) const;
  void ProjectChanged();
  void ShowCategoriesOf(int32_t projectId);
  void CheckAddRightOnShow();
  // The category box's prompt, and the box ready for a name again.
  void ShowPrompt();
  void LeavePrompt();
  // The reason OK is refused, empty when the choice stands; `projectField`
  // says which control gets the focus.
  std::string CloseProblem(bool& projectField) const;

  TBrowserClient& fClient;
  int32_t fSourceCategory = -1;
  int32_t fChosenProject = 0;
  int32_t fSourceProject = 0;
  std::unique_ptr<TFolderCBProxy> fProjectsView;
  std::unique_ptr<TProjectCategoryCBProxy> fCategoriesView;
  TProjectCategories2* fChosenCategories = nullptr;
  bool fAddRight = false;
  bool fCheckSameCategory = true;
  bool fShownOnce = false;
  std::string fItemName;
  uint8_t fRightsCategory = 4;
};
