// TResourcePropertiesForm: the modal dialog in which the user names,
// describes and files a project resource before it is uploaded, or reviews
// those of a stored one. It edits only its own copy of the record and
// collects the destination project, the category and an optional password;
// the caller uploads or updates afterwards.
//
// The file name the dialog shows and returns is the name the file was
// added under (core/records/ResourceFields.h): the server keeps its stored
// name to itself.
//
// Use: set EditableFileName (and HideOpenButton, ShowArchiveChoice) first,
// then SetResource; SourceFile before or after; run it; on OK read
// Resource(), ResourcePassword(), DestProjectId(), CategoryText(),
// SourceFile and IsArchiveChosen().
//
// GUI thread only. The client outlives the dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/records/EnumResources.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TBrowserClient;
class TEllipsisLabel;
class TEnumFolder;
class TEnumResources2;
class TFolderCBProxy;
class TProjectCategories2;
class TProjectCategoryCBProxy;

class TResourcePropertiesForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TResourcePropertiesForm(TBrowserClient& client, QWidget* owner = nullptr);
  ~TResourcePropertiesForm() override;

  // Before SetResource: the file name is typed rather than shown.
  bool EditableFileName = false;
  // Before SetResource: the open button stays hidden.
  void HideOpenButton();
  // Before SetResource: the web-archive box shows, ticked or not.
  void ShowArchiveChoice(bool checked);

  // Fills the dialog from a copy of the resource for the project. The
  // caller's record gets the cleaned file name too.
  void SetResource(int32_t projectId, TEnumResource& resource);

  // The file to upload: the caller's, or the one the user chose.
  std::string SourceFile;

  const TEnumResource& Resource() const { return fResource; }
  const std::string& ResourcePassword() const { return fPassword; }
  int32_t DestProjectId() const { return fDestId; }
  // The category box's text (a new category's name when Resource's
  // category id is -1).
  std::string CategoryText() const;
  bool IsArchiveChosen() const;
  bool QuickShareFile() const { return fQuickShare; }
  bool DescriptionEdited() const { return fDescriptionEdited; }

  // The project box's access filter (ui/adapters/FolderAccess.h).
  void ProjectFilter(const TEnumFolder& node, int32_t& state) const;

  // OK runs the checks and the duplicate test; the dialog stays open when
  // one fails.
  void done(int result) override;

  // The controls, named as the dialog names them.
  QLineEdit* editDescription = nullptr;
  QLabel* lblProject = nullptr;
  QComboBox* cbProjects = nullptr;
  QLabel* lblCategory = nullptr;
  QComboBox* cbCategory = nullptr;
  QLabel* lblFileName = nullptr;
  QWidget* pnlFilename = nullptr;
  TEllipsisLabel* txtFileName = nullptr;
  QLineEdit* editFilename = nullptr;
  QPushButton* btnOpen = nullptr;
  QLabel* lblPassword = nullptr;
  QLineEdit* editPassword = nullptr;
  QCheckBox* chkbArchive = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ReleaseReplicas();
  void BindDestination(int32_t folderId);
  void ProjectChosen(int row);
  void CheckAddRight();
  void OpenClick();
  QString ShownFileName() const;
  void SetShownFileName(const QString& name);
  bool ValidateFields();
  bool PassesDuplicateTest();
  void ApplyFields();

  TBrowserClient& fClient;
  TEnumResource fResource;
  std::string fPassword;
  std::string fStartExtension;
  int32_t fDestId = 0;
  bool fQuickShare = false;
  bool fOpenHidden = false;
  bool fDescriptionEdited = false;
  bool fCheckRightOnShow = false;
  TProjectCategories2* fCategories = nullptr;
  TEnumResources2* fResources = nullptr;
  // The session the destination's lists were taken in.
  TSessionMark fBoundSession{fClient};
  std::unique_ptr<TProjectCategoryCBProxy> fCategoryProxy;
  std::unique_ptr<TFolderCBProxy> fProjectProxy;
};
