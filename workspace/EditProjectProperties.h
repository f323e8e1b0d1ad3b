// Editing a project's properties from a command (the main window's
// "Project Properties...", the Scrapbook's properties, the projects
// window's "Properties..."): the dialog on the project, and on OK the
// edited record sent as the project's update and, when asked, its keywords
// announced on the hub (hkProjectKeywords, the record as data), always or
// only when they changed.
#pragma once

#include <cstdint>

#include "workspace/FProjectProps.h"

class QWidget;
class TBrowserClient;
class THooks;

struct TProjectPropertiesOptions {
  bool AnnounceKeywords = true;  // the Scrapbook's properties do not
  // Announced only when they differ from the keywords of the client's own
  // record of the project (the import wizard's tree): the open pages are not
  // rated again for keywords that stayed the same.
  bool OnlyChangedKeywords = false;
  // Empty: the project categories dialog.
  TProjectPropertiesForm::TCategoriesDialog CategoriesDialog;
};

// True on OK (the update is sent).
bool EditProjectProperties(TBrowserClient& client, THooks& hub, int32_t projectId,
                           const TProjectPropertiesOptions& options = {}, QWidget* owner = nullptr);
