/*
 * Forwards uploads, URL type queries and file handler registration to functions supplied in
 * fManager, which may be empty. The three upload-side calls first ask Uploads for the operations
 * object and fail when there is none. The two handler calls just do nothing when their function is
 * not set.
 */
#include "browser/ports/ResourceManagerPort.h"

#include "browser/services/WindowSeams.h"
#include "documents/exchange/ResourceUploads.h"

TResourceUploads* TResourceManagerPort::Uploads(const char* call) const {
  // Null has two causes, no function set or a function that returns null, and both are reported
  // under the caller's name.
  TResourceUploads* uploads = fManager.Uploads ? fManager.Uploads() : nullptr;
  if (!uploads) seam::Reached(call);
  return uploads;
}

bool TResourceManagerPort::UploadFile(int32_t projectId, const std::string& file, const std::string& typeText,
                                      uint32_t flags, const TEnumResource& resource, const std::string& categoryName,
                                      const std::string& password) {
  TResourceUploads* uploads = Uploads("UploadFile");
  if (!uploads) return false;
  // The caller's record is const, so the type text goes into a copy. An empty type text leaves the
  // record's own TypeText in place.
  TEnumResource record = resource;
  if (!typeText.empty()) record.TypeText = typeText;
  return uploads->UploadFile(projectId, file, password, flags, record, categoryName);
}

bool TResourceManagerPort::GetURLFileType(const std::string& url, TUrlFileType& type) {
  TResourceUploads* uploads = Uploads("GetURLFileType");
  return uploads && uploads->GetURLFileType(url, type.Extension, type.ContentType);
}

bool TResourceManagerPort::UploadURL(int32_t projectId, const std::string& url, const std::string& typeText,
                                     const TEnumResource& resource, const std::string& categoryName,
                                     const std::string& password) {
  TResourceUploads* uploads = Uploads("UploadURL");
  if (!uploads) return false;
  TEnumResource record = resource;
  if (!typeText.empty()) record.TypeText = typeText;
  // The upload operation returns a code in which 0 means started; only that becomes true.
  return uploads->UploadURL(projectId, url, password, record, categoryName) == 0;
}

// Filling the table reaches no window: without a manager it says nothing.
void TResourceManagerPort::ClearExtHandlers() {
  if (fManager.ClearExtHandlers) fManager.ClearExtHandlers();
}

void TResourceManagerPort::RegisterExtHandler(const TExtHandlerRec& handler) {
  if (fManager.RegisterExtHandler) fManager.RegisterExtHandler(handler);
}
