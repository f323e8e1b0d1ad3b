#include "workspace/EditProjectProperties.h"

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"

bool EditProjectProperties(TBrowserClient& client, THooks& hub, int32_t projectId,
                           const TProjectPropertiesOptions& options, QWidget* owner) {
  TProjectPropertiesForm form(client, hub, owner);
  if (options.CategoriesDialog) form.SetCategoriesDialog(options.CategoriesDialog);
  form.SetProject(projectId);
  if (RunModal(&form) != QDialog::Accepted) return false;
  const TEnumProject& project = form.Project();
  std::string record;
  if (!SaveBlockToStr(kRecordVersion, TEnumProject::Tag, [&project](TStream& s, uint16_t v) { project.WriteToStream(s, v); },
                      record)) {
    ReportError(LastErr());
    return false;
  }
  client.ProjectUpdate(projectId, record);
  if (options.AnnounceKeywords) hub.Fire(hkProjectKeywords, reinterpret_cast<intptr_t>(&project), project.Keywords);
  return true;
}
