// The windows and services the main window's services call that come
// later (the resource manager's transfers and handler table, the e-mail
// composer; the new-document dialog is one of
// browser/window/ResourceDialogs.h). Each is a named placeholder that says it was reached (see
// browser/window/WindowSeams.h) and does nothing.
#pragma once

#include "browser/viewer/SendEmail.h"
#include "browser/window/ResourceServices.h"
#include "browser/window/WindowSeams.h"

namespace seam {

// The e-mail composer (or the system's mail program) takes the completed job.
inline void ShowEmailComposer(const TSendFileParams& params) {
  Reached("ShowEmailComposer");
  (void)params;
}
// The keyword finder window, when it exists, shows the web search's text.
inline void KeywordFinderSearchText(const std::string& text) {
  Reached("KeywordFinderSearchText");
  (void)text;
}

class TPlaceholderResourceManager : public IResourceManager {
 public:
  bool UploadFile(int32_t, const std::string&, const std::string&, uint32_t, const TEnumResource&,
                  const std::string&) override {
    Reached("UploadFile");
    return false;
  }
  bool GetURLFileType(const std::string&, TUrlFileType&) override {
    Reached("GetURLFileType");
    return false;
  }
  bool UploadURL(int32_t, const std::string&, const std::string&, const TEnumResource&, const std::string&) override {
    Reached("UploadURL");
    return false;
  }
  // The handler table comes with the resource manager; filling it reaches
  // no window, so it says nothing.
  void ClearExtHandlers() override {}
  void RegisterExtHandler(const TExtHandlerRec&) override {}
};

}  // namespace seam
