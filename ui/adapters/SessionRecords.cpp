/*
 * Finds a command's records again after a question to the user, and tells the user when they have
 * gone. The lookups and the wording both depend on TSessionMark::Lasts.
 */
#include "ui/adapters/SessionRecords.h"

#include "core/records/EnumFolders.h"
#include "ui/forms/FBase.h"

TLiveRef<const TEnumResource> ResourceNamed(const TSessionMark& session, const TBrowserClient& client,
                                            int32_t projectId, const std::string& fileName, bool& listed) {
  // The list is also null once the session has ended, so `listed` is false then as well.
  const TEnumResources2* list = SessionList(session, client.Resources, projectId).Get();
  listed = list != nullptr;
  const TEnumResource* found = list ? list->FindByFileName(fileName) : nullptr;
  // Only the id is kept from the name lookup; the reference searches the list again on each use,
  // so no record pointer is held meanwhile.
  return found ? SessionRecord(session, client.Resources, projectId, found->Id) : TLiveRef<const TEnumResource>();
}

std::string GoneText(const TSessionMark& session, const std::string& what) {
  if (!session.Lasts()) return kConnectionLostText;
  return "'" + what + "' was deleted by another user";
}

void TellGone(const TSessionMark& session, const std::string& what) {
  MessageDlg(GoneText(session, what), TMsgDlgType::Information, QMessageBox::Ok);
}

void TellConnectionLost() { MessageDlg(kConnectionLostText, TMsgDlgType::Information, QMessageBox::Ok); }

bool ProjectStandsOrTold(const TSessionMark& session, const TBrowserClient& client, int32_t projectId,
                         const std::string& name) {
  // A null node means either an ended session or an id no longer listed; GoneText tells the two
  // apart.
  const TEnumFolder* node = session.Lasts() ? client.Folders.FindById(projectId) : nullptr;
  if (node && !node->IsDeleted()) return true;
  if (!node || projectId != client.CurrentProjectId) TellGone(session, name);
  return false;
}
