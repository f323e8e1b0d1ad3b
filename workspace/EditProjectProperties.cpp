/*
 * Runs the properties form on one project, packs the edited record into a versioned block and
 * sends it. Only then may the keywords be announced. Cancelling the form or failing to pack the
 * record returns false with nothing sent or announced.
 */
#include "workspace/EditProjectProperties.h"

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "workspace/FProjectCategories.h"

namespace {

// The client's record still holds the keywords from before the update (the
// server's answer brings the new ones); without a record nothing says they
// stayed the same.
bool KeywordsChanged(const TBrowserClient& client, int32_t projectId, const std::string& keywords) {
  const TEnumProject* held = client.Projects.FindProject(projectId);
  return !held || held->Keywords != keywords;
}

}  // namespace

bool EditProjectProperties(TBrowserClient& client, THooks& hub, int32_t projectId,
                           const TProjectPropertiesOptions& options, QWidget* owner) {
  TProjectPropertiesForm form(client, hub, owner);
  if (options.CategoriesDialog) {
    form.SetCategoriesDialog(options.CategoriesDialog);
  } else {
    form.SetCategoriesDialog([&client](int32_t id, QWidget* parent) { TProjectCategoriesForm::ShowForProject(client, parent, id); });
  }
  form.SetProject(projectId);
  if (RunModal(&form) != QDialog::Accepted) return false;
  const TEnumProject& project = form.Project();
  std::string record;
  if (!SaveBlockToStr(kRecordVersion, TEnumProject::Tag, [&project](TStream& s, uint16_t v) { project.WriteToStream(s, v); },
                      record)) {
    // A record that cannot be written ends the edit here, before the client is called.
    ReportError(LastErr());
    return false;
  }
  client.ProjectUpdate(projectId, record);
  // The record's address points into the local form, so it is good only until this function
  // returns: a hook handler must not keep it. With OnlyChangedKeywords off, the comparison is
  // skipped and the keywords are announced.
  if (options.AnnounceKeywords && (!options.OnlyChangedKeywords || KeywordsChanged(client, projectId, project.Keywords)))
    hub.Fire(hkProjectKeywords, reinterpret_cast<intptr_t>(&project), project.Keywords);
  return true;
}
