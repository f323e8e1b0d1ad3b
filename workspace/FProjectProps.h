// TProjectPropertiesForm: the modal dialog that edits a copy of one
// project's record (title, description, keyword library, folio and billing
// references, start page, author lock, whether the project document shows
// when the project opens) and which users and workgroups have access to it.
// The caller sends the copy (Project()) after OK; the dialog itself sends
// only the access list's changes, on OK, when the user may change it
// (core/records/ProjectAccessRule.h).
//
// The dialog follows the client's record of the project (hub id 144): until
// the record has come from the server every field is disabled; each update
// of it fills the fields the user has not touched yet and applies the
// enabling rules again, so nothing the user typed is lost to a change made
// meanwhile elsewhere.
//
// GUI thread only. The client and the hub outlive the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/records/EnumProject.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TBrowserClient;
class THooks;
class TUserGroupAccessCLBProxy;

constexpr THelpContext kProjectPropsHelp = kHelpProjectProperties;

// Servers above this protocol keep a start page per project.
constexpr int kStartPageProtocol = 27;

class TProjectPropertiesForm : public TBaseForm {
  Q_OBJECT

 public:
  TProjectPropertiesForm(TBrowserClient& client, THooks& hub, QWidget* owner = nullptr);
  ~TProjectPropertiesForm() override;

  // The project to edit: its record is asked of the client's registry
  // (fetched when new) and fills the dialog as soon as it is there.
  void SetProject(int32_t projectId);
  // The edited copy; the caller reads it after OK.
  const TEnumProject& Project() const { return *fProject; }
  // Whether the user may change the access list (the list shows only then).
  bool CanEditAccess() const;

  // The categories dialog of the project; the button stays greyed without one.
  using TCategoriesDialog = std::function<void(int32_t projectId, QWidget* owner)>;
  void SetCategoriesDialog(TCategoriesDialog dialog);

  // OK runs the checks, stores the fields and applies the access list; the
  // dialog stays open when a check fails.
  void done(int result) override;

  // The controls, named as the dialog names them.
  QLineEdit* editProjectName = nullptr;
  QLineEdit* editDescription = nullptr;
  QPlainTextEdit* memoKeywords = nullptr;
  QComboBox* cbFolioRef = nullptr;
  QComboBox* cbBillingRef = nullptr;
  QLabel* lblHomePage = nullptr;
  QLineEdit* editHomePage = nullptr;
  QPushButton* btnGoToHomePage = nullptr;
  QCheckBox* chkAuthorLock = nullptr;
  QCheckBox* chkLoadProjectDocument = nullptr;
  QLabel* lblGroups = nullptr;
  QListWidget* clbGroups = nullptr;
  QPushButton* btnCategories = nullptr;
  QPushButton* btnImportAuth = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The fields a user's change keeps from being refilled.
  enum TField { fdTitle, fdDescription, fdKeywords, fdFolio, fdBilling, fdHomePage, fdLock, fdShowDocument, fdCount };

  void BuildControls();
  void ProjectHook(int32_t code, intptr_t data, const std::string& text);
  void RecordChanged();
  void FillFields();
  void ApplyRules();
  void SetInputsEnabled(bool on);
  void SetEditable(QLineEdit* edit, bool editable);
  void Touch(TField field);
  bool Touched(TField field) const { return fTouched[field]; }
  bool IsAuthor() const;
  bool InBriefcase() const;

  void AuthorLockClicked();
  void BillingChanged();
  void HomePageChanged();
  void GoToHomePage();
  void CategoriesClicked();
  void ShrinkWithoutAccessList();

  bool Validate();
  bool Refuse(const std::string& text, QWidget* focus);
  bool TitleTakenInParent(const std::string& title, std::string& parentName) const;
  void StoreFields();

  TBrowserClient& fClient;
  THooks& fHub;
  std::unique_ptr<TEnumProject> fProject;
  TEnumProject* fRecord = nullptr;  // the client's record, acquired
  int32_t fProjectId = 0;
  bool fFilling = false;
  bool fTouched[fdCount] = {};
  bool fShrunk = false;
  TCategoriesDialog fCategoriesDialog;
  std::unique_ptr<TUserGroupAccessCLBProxy> fAccess;
};
