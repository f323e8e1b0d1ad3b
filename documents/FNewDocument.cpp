/*
 * Gathers the properties of a new document or template and turns them into a resource record.
 * SetData copies the record, takes the project's category and resource lists from the client and
 * fills the fields, with prompts standing in for missing values. On OK, done validates the fields,
 * then looks for a resource of the same name, and only then writes the fields into fResource. The
 * lists are held from SetData until the destructor gives them back, and fListSession marks the
 * session they belong to.
 */
#include "documents/FNewDocument.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <fmt/printf.h>

#include "core/TextUtils.h"
#include "core/records/ResourceFields.h"
#include "documents/DocTemplates.h"
#include "documents/NewDocumentRules.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/forms/DialogButtons.h"

namespace {

// These limit what is typed, before NewDocumentFileName adds an extension: 80 characters without a
// dot become 84. The file name and description prompts have 22 characters each and fit their
// limits, while the category's limit has to be lifted for its prompt.
constexpr int kFileNameMax = 80;
constexpr int kDescriptionMax = 64;
constexpr int kCategoryMax = 20;

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// A field's text, its prompt counting as nothing typed.
std::string Typed(const QString& text) { return text.toStdString(); }

}  // namespace

TNewDocumentForm::TNewDocumentForm(TBrowserClient& client, QWidget* owner) : TBaseForm(owner), fClient(client) {
  setObjectName("NewDocumentForm");
  setWindowTitle(QStringLiteral("New Document or Template"));
  SetHelpContext(kNewDocumentHelpContext);
  BuildControls();
  // Needs cbCategory, so it follows BuildControls. The template proxy has to wait for SetData,
  // since it is built on the resource list.
  fCategoryProxy = std::make_unique<TProjectCategoryCBProxy>(cbCategory);
}

TNewDocumentForm::~TNewDocumentForm() {
  // The proxies were given the lists, so they go first. Left to the automatic destruction of
  // members, they would outlive the lists, because members are destroyed after this body has run.
  fCategoryProxy.reset();
  fTemplateProxy.reset();
  ReleaseLists();
}

void TNewDocumentForm::ReleaseLists() {
  // Either list is null if SetData never ran. Clearing the pointers afterwards makes a second call
  // harmless, as each acquired list may be released just once.
  if (fCategories) fClient.Categories.Release(fCategories);
  if (fResources) fClient.Resources.Release(fResources);
  fCategories = nullptr;
  fResources = nullptr;
}

void TNewDocumentForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Adds one labelled row and moves the shared row counter on, so the order of the calls is the
  // order on screen. The label is returned for the one row that is hidden later, the password.
  auto add = [&](const char* name, const char* caption, const char* hint, QWidget* field) {
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setObjectName(name);
    field->setToolTip(QString::fromUtf8(hint));
    field->setStatusTip(field->toolTip());
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
    return label;
  };

  editFilename = new QLineEdit(this);
  editFilename->setObjectName("editFilename");
  editFilename->setMaxLength(kFileNameMax);
  add("lblFilename", "File Name", "Specify a file name for this resource", editFilename);

  editDescription = new QLineEdit(this);
  editDescription->setObjectName("editDescription");
  editDescription->setMaxLength(kDescriptionMax);
  add("lblDescription", "Description", "Specify a description for this resource", editDescription);

  txtProject = new QLabel(this);
  txtProject->setObjectName("txtProject");
  txtProject->setTextFormat(Qt::PlainText);
  add("lblProject", "Project", "Review the project this document will be saved to", txtProject);

  cbCategory = new QComboBox(this);
  cbCategory->setObjectName("cbCategory");
  cbCategory->setEditable(true);
  cbCategory->setInsertPolicy(QComboBox::NoInsert);
  add("lblCategory", "Category",
      "Select from the available categories for this resource, or type a new category name", cbCategory);

  cbTemplates = new QComboBox(this);
  cbTemplates->setObjectName("cbTemplates");
  add("lblTemplate", "Template", "Select a template document to create a new document based on that template",
      cbTemplates);

  auto* type = new QGroupBox(QStringLiteral("Type"), this);
  type->setObjectName("grpType");
  auto* typeRow = new QHBoxLayout(type);
  radioDocument = new QRadioButton(QStringLiteral("Document"), type);
  radioDocument->setObjectName("radioDocument");
  radioDocument->setToolTip(QStringLiteral("Select to create a standard document"));
  radioTemplate = new QRadioButton(QStringLiteral("Template"), type);
  radioTemplate->setObjectName("radioTemplate");
  radioTemplate->setToolTip(QStringLiteral(
      "Select to create a template document, which will be available in the Template drop-down below"));
  typeRow->addWidget(radioDocument);
  typeRow->addWidget(radioTemplate);
  grid->addWidget(type, row++, 0, 1, 2);

  editPassword = new QLineEdit(this);
  editPassword->setObjectName("editPassword");
  editPassword->setEchoMode(QLineEdit::Password);
  lblPassword = add("lblPassword", "Password", "", editPassword);
  editPassword->setToolTip({});
  editPassword->setStatusTip({});

  QHBoxLayout* buttons = NewOkCancelRow(this, btnOk, btnCancel);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName("btnHelp");
  BindHelpButton(btnHelp);
  buttons->addWidget(btnHelp);
  grid->addLayout(buttons, row, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  // A prompt gives way when the user comes to type. The category's edit
  // takes the focus through its box, which hands the event on directly.
  for (QObject* field : {static_cast<QObject*>(editFilename), static_cast<QObject*>(editDescription),
                         static_cast<QObject*>(cbCategory), static_cast<QObject*>(cbCategory->lineEdit())})
    field->installEventFilter(this);
  resize(420, 300);
}

// The lists are acquired on the first call only, so one dialog serves one project. The session
// mark is taken before them, and CheckOverwrite later uses it to tell whether they still hold.
void TNewDocumentForm::SetData(int32_t projectId, const TEnumResource& resource) {
  fResource = resource;
  fProjectId = projectId;
  fListSession = TSessionMark(fClient);
  txtProject->setText(FromUtf8(fClient.Folders.GetName(projectId)));
  if (!fCategories) {
    fClient.Categories.Acquire(projectId, fCategories);
    fCategoryProxy->SetData(fCategories);
  }
  if (!fTemplateProxy) {
    fClient.Resources.Acquire(projectId, fResources);
    fTemplateProxy = std::make_unique<TDocTemplateCBProxy>(fResources, cbTemplates);
  }
  editFilename->setText(FromUtf8(ResourceFileName(resource)));
  editDescription->setText(FromUtf8(resource.Description));
  if (resource.CategoryId > 0) fCategoryProxy->SelectCategory(resource.CategoryId);
  // Runs after the record's values are in place, because it fills only fields that are still
  // blank. A resource with a description but no category gets just the category prompt.
  ShowPrompts();
  const bool isNew = resource.Id == 0;
  lblPassword->setVisible(isNew);
  editPassword->setVisible(isNew);
}

void TNewDocumentForm::ShowPrompts() {
  if (editFilename->text().trimmed().isEmpty()) editFilename->setText(QString::fromUtf8(kFileNamePrompt));
  if (editDescription->text().trimmed().isEmpty()) editDescription->setText(QString::fromUtf8(kDescriptionPrompt));
  if (cbCategory->currentText().trimmed().isEmpty()) {
    // The prompt is longer than a category name may be.
    cbCategory->lineEdit()->setMaxLength(32767);
    cbCategory->setEditText(QString::fromUtf8(kCategoryPrompt));
  }
}

void TNewDocumentForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Neither button is checked until the dialog is shown, so GetDocumentType gives kNewTypeNone
  // before that. Each showing starts again from "Document".
  radioDocument->setChecked(true);
}

bool TNewDocumentForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == editFilename && editFilename->text() == QLatin1String(kFileNamePrompt)) editFilename->clear();
    if (watched == editDescription && editDescription->text() == QLatin1String(kDescriptionPrompt))
      editDescription->clear();
    if (watched == cbCategory || watched == cbCategory->lineEdit()) {
      // The prompt is removed before the limit returns. In the other order the line edit would cut
      // the prompt to 20 characters, the comparison would fail and the remains would pass for a
      // typed category.
      if (cbCategory->currentText() == QLatin1String(kCategoryPrompt)) cbCategory->setEditText(QString());
      cbCategory->lineEdit()->setMaxLength(kCategoryMax);
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

int TNewDocumentForm::GetDocumentType() const {
  if (radioTemplate->isChecked()) return kNewTypeTemplate;
  if (radioDocument->isChecked()) return kNewTypeDocument;
  return kNewTypeNone;
}

const TEnumResource* TNewDocumentForm::GetSelectedTemplate() const {
  return fTemplateProxy ? fTemplateProxy->GetSelectedTemplate() : nullptr;
}

std::string TNewDocumentForm::CategoryText() const { return cbCategory->currentText().toStdString(); }

void TNewDocumentForm::done(int result) {
  if (!isVisible()) return;
  if (result == QDialog::Accepted) {
    // The order matters: the name is looked up only once the fields are valid, and ApplyToResource
    // comes last because CheckOverwrite may replace the whole of fResource with the stored record.
    if (!ValidateInput() || !CheckOverwrite()) return;
    ApplyToResource();
  }
  TBaseForm::done(result);
}

bool TNewDocumentForm::ValidateInput() {
  const TNewDocumentCheck check = CheckNewDocumentFields(Typed(editFilename->text()), Typed(editDescription->text()),
                                                         CategoryText(), GetDocumentType());
  if (check.Field == TNewDocumentField::None) {
    // Taken only when the checks pass, so Password() stays empty until an OK has got this far.
    fPassword = editPassword->text().toStdString();
    return true;
  }
  MessageDlg(check.Text, TMsgDlgType::Error, QMessageBox::Ok);
  switch (check.Field) {
    // The focus also makes eventFilter clear a prompt still standing in the field, so the user can
    // type at once.
    case TNewDocumentField::FileName: editFilename->setFocus(); break;
    case TNewDocumentField::Description: editDescription->setFocus(); break;
    case TNewDocumentField::Category: cbCategory->setFocus(); break;
    case TNewDocumentField::None: break;
  }
  return false;
}

bool TNewDocumentForm::CheckOverwrite() {
  // A record that already has an id is being edited under its own identity, so its name is not
  // looked up.
  if (fResource.Id != 0 || !fResources) return true;
  // The lookup uses the name as it will be stored: typing "report.doc" finds an existing
  // "report.txw".
  const std::string name = NewDocumentFileName(Typed(editFilename->text()));
  // The list and the record may go while the question is open (a deletion
  // elsewhere, a lost connection): only the project and the id cross it.
  bool listed = false;
  const TLiveRef<const TEnumResource> existing = ResourceNamed(fListSession, fClient, fProjectId, name, listed);
  if (!listed) {
    TellGone(fListSession, name);
    return false;
  }
  if (!existing.Alive()) return true;
  const int answer = MessageDlg(fmt::sprintf("Document '%s' already exists - overwrite?", name),
                                TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) {
    // Looked up again after the answer, since the record may have gone while the box was open. If
    // it has, the dialog stays open and nothing is replaced.
    const TEnumResource* now = FoundOrTold(fListSession, existing, name);
    if (!now) return false;
    // Saving then replaces the stored document.
    fResource = *now;
    return true;
  }
  // No: the user names it again.
  if (answer == QMessageBox::No) {
    editFilename->setFocus();
    editFilename->selectAll();
  }
  return false;
}

void TNewDocumentForm::ApplyToResource() {
  const std::string name = NewDocumentFileName(Typed(editFilename->text()));
  SetAddedFileName(fResource, name);
  // A stored document keeps the server's own name for its file.
  if (fResource.Id == 0) SetStoredFileName(fResource, name);
  // The assignment replaces all flags the record carried; a plain document keeps them as they are.
  // The category is not written here, so the caller has to take it from CategoryText().
  if (GetDocumentType() == kNewTypeTemplate) fResource.Flags = rfNewDocument;
  fResource.Description = Trim(Typed(editDescription->text()));
  fResource.TypeText = kDocumentTypeText;
  fResource.Application = kDocumentEditorText;
}
