// The main window's resource dialogs: the resource properties dialog
// (workspace/FResourceProps.h) for a new resource and for a stored one, the
// window's information box, and the new-document dialog, which a later
// window brings (a named placeholder until then). GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "browser/window/ResourceServices.h"

class TBrowserForm;

class TResourceDialogs : public IResourceDialogs {
 public:
  explicit TResourceDialogs(TBrowserForm& window) : fWindow(window) {}

  bool EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText, int32_t& categoryId,
                       std::string& categoryName, TArchiveOption& archive, std::string& sourceFile) override;
  bool NewDocument(int32_t projectId, TEnumResource& resource, TNewDocumentChoice& choice) override;
  void Information(const std::string& text) override;

  bool EditResourceProperties(int32_t projectId, TEnumResource& resource, bool fileNameEditable,
                              std::string& categoryText) override;

 private:
  TBrowserForm& fWindow;
};
