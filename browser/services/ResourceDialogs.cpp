/*
 * Runs the modal forms behind the main window's resource dialogs and copies their answers into the
 * caller's variables. The methods that open a form need a client from the window and return false
 * without one. The caller's variables are written only after the form was accepted, so a cancel
 * leaves them as they were. The new-document answer is first put together by NewDocumentChoiceOf,
 * which depends on its arguments alone, and the password is added afterwards.
 */
#include "browser/services/ResourceDialogs.h"

#include "browser/services/MainWindow.h"
#include "core/records/ResourceFields.h"
#include "documents/FNewDocument.h"
#include "documents/NewDocumentRules.h"
#include "ui/forms/FBase.h"
#include "workspace/FResourceProps.h"

bool TResourceDialogs::EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText,
                                       int32_t& categoryId, std::string& categoryName, TArchiveOption& archive,
                                       std::string& sourceFile, std::string* password) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return false;
  TResourcePropertiesForm form(*client, &fWindow.Widget());
  // The caller's own file is the one uploaded: no other is offered.
  if (!sourceFile.empty()) form.HideOpenButton();
  // Checked goes in as the box's starting state and comes back below as the user's answer.
  if (archive.Shown) form.ShowArchiveChoice(archive.Checked);
  form.SetResource(projectId, resource);
  form.SourceFile = sourceFile;
  if (RunModal(&form) != QDialog::Accepted) return false;
  resource = form.Resource();
  projectId = form.DestProjectId();
  // Type and category id come from the accepted record and so agree with `resource`; the
  // category's name is the form's own text, which the id alone could not give for a new category.
  typeText = resource.TypeText;
  categoryId = resource.CategoryId;
  categoryName = form.CategoryText();
  archive.Checked = form.IsArchiveChosen();
  sourceFile = form.SourceFile;
  if (password) *password = form.ResourcePassword();
  return true;
}

bool TResourceDialogs::EditResourceProperties(int32_t projectId, TEnumResource& resource, bool fileNameEditable,
                                              std::string& categoryText) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return false;
  TResourcePropertiesForm form(*client, &fWindow.Widget());
  form.EditableFileName = fileNameEditable;
  form.SetResource(projectId, resource);
  if (RunModal(&form) != QDialog::Accepted) return false;
  resource = form.Resource();
  categoryText = form.CategoryText();
  return true;
}

TNewDocumentChoice NewDocumentChoiceOf(const TEnumResource& resource, int documentType, int32_t templateId,
                                       const std::string& categoryText) {
  TNewDocumentChoice choice;
  // Type kNewTypeTemplate with template 0 gives 2, another type with template 57 also gives 2, and
  // another type with template 0 gives 1.
  choice.Kind = documentType == kNewTypeTemplate || templateId != 0 ? 2 : 1;
  choice.TemplateId = templateId;
  choice.Name = ResourceFileName(resource);
  choice.Title = resource.Description;
  choice.TypeText = resource.TypeText;
  choice.CategoryText = categoryText;
  return choice;
}

bool TResourceDialogs::NewDocument(int32_t projectId, TEnumResource& resource, TNewDocumentChoice& choice) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return false;
  TNewDocumentForm form(*client, &fWindow.Widget());
  form.SetData(projectId, resource);
  if (RunModal(&form) != QDialog::Accepted) return false;
  resource = form.Resource();
  // Null when no template was picked; it is passed on as id 0, which by itself does not make the
  // choice kind 2.
  const TEnumResource* chosen = form.GetSelectedTemplate();
  choice = NewDocumentChoiceOf(resource, form.GetDocumentType(), chosen ? chosen->Id : 0, form.CategoryText());
  choice.Password = form.Password();
  return true;
}

void TResourceDialogs::Information(const std::string& text) {
  MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
}
