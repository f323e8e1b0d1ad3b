// The main window's resource dialogs: the resource properties dialog
// (workspace/FResourceProps.h) for a new resource and for a stored one, the
// window's information box, and the new-document dialog
// (documents/FNewDocument.h). GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "browser/services/ResourceServices.h"

class IMainWindow;

// What the new-document dialog's answer asks of New Document: the dialog's
// record named as users see it, its description, type texts and category
// text. Kind 2 (from a template) when the dialog's type is 1 (a template)
// or a template was chosen to start from, so that a document chosen to
// start from a template is the server's copy of it.
TNewDocumentChoice NewDocumentChoiceOf(const TEnumResource& resource, int documentType, int32_t templateId,
                                       const std::string& categoryText);

class TResourceDialogs : public IResourceDialogs {
 public:
  explicit TResourceDialogs(IMainWindow& window) : fWindow(window) {}

  bool EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText, int32_t& categoryId,
                       std::string& categoryName, TArchiveOption& archive, std::string& sourceFile,
                       std::string* password = nullptr) override;
  bool NewDocument(int32_t projectId, TEnumResource& resource, TNewDocumentChoice& choice) override;
  void Information(const std::string& text) override;

  bool EditResourceProperties(int32_t projectId, TEnumResource& resource, bool fileNameEditable,
                              std::string& categoryText) override;

 private:
  IMainWindow& fWindow;
};
