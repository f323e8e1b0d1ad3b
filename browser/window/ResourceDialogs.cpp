/*
 * Runs the resource properties form modally for a new or a stored resource and copies its answers
 * into the caller's references. The copying waits for Accepted, so without a client or after a
 * cancel the arguments keep their values and the result is false.
 */
#include "browser/window/ResourceDialogs.h"

#include "browser/window/FBrowser.h"
#include "browser/window/WindowSeams.h"
#include "ui/forms/FBase.h"
#include "workspace/FResourceProps.h"

bool TResourceDialogs::EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText,
                                       int32_t& categoryId, std::string& categoryName, TArchiveOption& archive,
                                       std::string& sourceFile) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return false;
  TResourcePropertiesForm form(*client, &fWindow);
  // The caller's own file is the one uploaded: no other is offered.
  if (!sourceFile.empty()) form.HideOpenButton();
  if (archive.Shown) form.ShowArchiveChoice(archive.Checked);
  form.SetResource(projectId, resource);
  form.SourceFile = sourceFile;
  if (RunModal(&form) != QDialog::Accepted) return false;
  resource = form.Resource();
  // The destination chosen in the form may differ from the project passed in, so the caller must
  // go on with the new id.
  projectId = form.DestProjectId();
  // Read from the resource just copied back, so these lines must follow that assignment.
  typeText = resource.TypeText;
  categoryId = resource.CategoryId;
  categoryName = form.CategoryText();
  archive.Checked = form.IsArchiveChosen();
  sourceFile = form.SourceFile;
  return true;
}

bool TResourceDialogs::EditResourceProperties(int32_t projectId, TEnumResource& resource, bool fileNameEditable,
                                              std::string& categoryText) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return false;
  TResourcePropertiesForm form(*client, &fWindow);
  form.EditableFileName = fileNameEditable;
  form.SetResource(projectId, resource);
  if (RunModal(&form) != QDialog::Accepted) return false;
  // Unlike for a new resource, no project id comes back: it is passed by value.
  resource = form.Resource();
  categoryText = form.CategoryText();
  return true;
}

bool TResourceDialogs::NewDocument(int32_t, TEnumResource&, TNewDocumentChoice&) {
  seam::Reached("NewDocumentDialog");
  return false;
}

void TResourceDialogs::Information(const std::string& text) {
  MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
}
