// The main window's way to the resource edit manager: uploads of files and
// URLs and a URL's type go to the manager's upload operations
// (documents/exchange/ResourceUploads.h), the program's own file handlers
// to its handler table. Until the window is given the manager, nothing
// starts: each call says it was reached (browser/services/WindowSeams.h) and
// fails.
#pragma once

#include <functional>

#include "browser/services/ResourceServices.h"

class TResourceUploads;

class TResourceManagerPort : public IResourceManager {
 public:
  struct TManager {
    // The client's upload operations; null while the client has no manager.
    std::function<TResourceUploads*()> Uploads;
    std::function<void()> ClearExtHandlers;
    std::function<void(const TExtHandlerRec&)> RegisterExtHandler;
  };
  TResourceManagerPort() = default;
  explicit TResourceManagerPort(TManager manager) : fManager(std::move(manager)) {}
  void SetManager(TManager manager) { fManager = std::move(manager); }

  // The file uploaded (enciphered when a password is given), the type text in the record.
  bool UploadFile(int32_t projectId, const std::string& file, const std::string& typeText, uint32_t flags,
                  const TEnumResource& resource, const std::string& categoryName,
                  const std::string& password = {}) override;
  bool GetURLFileType(const std::string& url, TUrlFileType& type) override;
  // True when the fetch started; its failure otherwise stays the thread's last error.
  bool UploadURL(int32_t projectId, const std::string& url, const std::string& typeText, const TEnumResource& resource,
                 const std::string& categoryName, const std::string& password = {}) override;
  void ClearExtHandlers() override;
  void RegisterExtHandler(const TExtHandlerRec& handler) override;

 private:
  TResourceUploads* Uploads(const char* call) const;

  TManager fManager;
};
