// The "New Document or Template" dialog: the name, description, category
// and type of a new document of the built-in editor, optionally a template
// of the open project to start from, and a password for a new resource.
//
// Use: SetData with the project and the prepared record, run it, and on OK
// read Resource(), Password(), CategoryText(), GetDocumentType() and
// GetSelectedTemplate(). OK checks the fields and asks before a name the
// project already has is used; the dialog stays open when either fails.
//
// GUI thread only. The client outlives the dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/records/EnumResources.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBrowserClient;
class TDocTemplateCBProxy;
class TEnumResources2;
class TProjectCategories2;
class TProjectCategoryCBProxy;

constexpr THelpContext kNewDocumentHelpContext = kHelpResourceProperties;

class TNewDocumentForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TNewDocumentForm(TBrowserClient& client, QWidget* owner = nullptr);
  ~TNewDocumentForm() override;

  // Fills the dialog from a copy of the record, for the project.
  void SetData(int32_t projectId, const TEnumResource& resource);

  // 1 "Template", 2 "Document", 0 neither checked.
  int GetDocumentType() const;
  const TEnumResource* GetSelectedTemplate() const;
  const TEnumResource& Resource() const { return fResource; }
  const std::string& Password() const { return fPassword; }
  std::string CategoryText() const;

  void done(int result) override;

  QLineEdit* editFilename = nullptr;
  QLineEdit* editDescription = nullptr;
  QLabel* txtProject = nullptr;
  QComboBox* cbCategory = nullptr;
  QComboBox* cbTemplates = nullptr;
  QRadioButton* radioDocument = nullptr;
  QRadioButton* radioTemplate = nullptr;
  QLabel* lblPassword = nullptr;
  QLineEdit* editPassword = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ShowPrompts();
  bool ValidateInput();
  bool CheckOverwrite();
  void ApplyToResource();
  void ReleaseLists();

  TBrowserClient& fClient;
  // The project the lists are of, and the session they were taken in.
  int32_t fProjectId = 0;
  TSessionMark fListSession{fClient};
  TEnumResource fResource;
  std::string fPassword;
  TProjectCategories2* fCategories = nullptr;
  TEnumResources2* fResources = nullptr;
  std::unique_ptr<TProjectCategoryCBProxy> fCategoryProxy;
  std::unique_ptr<TDocTemplateCBProxy> fTemplateProxy;
};
