// The panes' commands on the open project's resources.
#include <fmt/format.h>

#include "browser/operations/WindowPaneOperations.h"
#include "browser/services/MainWindow.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/ResourceServices.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumResources.h"
#include "core/records/Permissions.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/WindowHelpers.h"

namespace {

// ViewResource and OpenResourceWith share kResourceViewRefused, since both test prView; the other
// codes each belong to one command.
constexpr uint16_t kResourceViewRefused = 6006, kResourceEditRefused = 6007, kResourceDeleteRefused = 6009,
                   kResourcePropertiesRefused = 6010, kResourceCategoryRefused = 6049;
constexpr const char* kSelectResourceFirst = "A resource must be selected first";
// The resource jobs' download mode and flags: read-only, and for editing.
constexpr int kDownloadMode = 1, kViewFlags = 0x80, kEditFlags = 0x180;
// A resource whose file name the user may not change.
constexpr uint8_t kFixedFileName = 0x40;

}  // namespace

// The guards run in a fixed order. With no open project it leaves silently, with no selection it
// shows a box, and the right is judged last, so a user who selected nothing does not get a
// privilege error. No job starts when ResourceJobs yields null.
void TPaneOperations::ViewResource(const TEnumResource* resource) {
  if (OpenProjectId() <= 0) return;
  if (!resource) return Information(kSelectResourceFirst);
  if (!RightOrError(pcResources, prView, kResourceViewRefused, "Resource", "view")) return;
  if (TEditResourcesManager* jobs = ResourceJobs(Client()))
    jobs->DownloadAndView(OpenProjectId(), resource, kDownloadMode, kViewFlags);
}

void TPaneOperations::EditResource(const TEnumResource* resource) {
  const TEnumProject* project = CurrentProject();
  if (!project) return;
  if (!resource) return Information(kSelectResourceFirst);
  if (!RightOrError(pcResources, prModify, kResourceEditRefused, "Resource", "modify")) return;
  // Holding prModify is not enough: with the project's author lock on, the user must also be the
  // resource's creator or the project's author.
  if (LockedAgainst(*project, resource->CreatorId)) return Information("You must be the author of this resource to edit");
  if (TEditResourcesManager* jobs = ResourceJobs(Client()))
    jobs->DownloadAndEdit(project->Id, resource, nullptr, kDownloadMode, kEditFlags);
}

void TPaneOperations::DeleteResources(const TResourceList& list) {
  const TEnumProject* project = CurrentProject();
  TBrowserClient* client = Client();
  if (!project || !client) return;
  // Every box below runs a loop of its own, in which the project's record and
  // the resources may go: what the command needs of them is read first.
  const int32_t projectId = project->Id;
  const bool permanent = DeletesPermanently(*project);
  // Taken before the first box, so the lookups after the question are judged against the session
  // the records were read in.
  const TSessionMark session(*client);
  // What is kept of one selected resource across the boxes: a reference to look it up again after
  // the question, and its name and lock verdict as they stood at the start, so that the messages
  // need no record.
  struct TAsked {
    TLiveRef<const TEnumResource> Record;
    std::string Name;
    bool Locked;
  };
  std::vector<TAsked> remaining;
  for (const TEnumResource* resource : list)
    remaining.push_back({SessionRecord(session, client->Resources, projectId, resource->Id), resource->Description,
                         LockedAgainst(*project, resource->CreatorId)});
  // Tested before the list is checked for being empty, so a user without the right gets the
  // privilege error even with nothing selected.
  if (!RightOrError(pcResources, prDelete, kResourceDeleteRefused, "Resource", "delete")) return;
  if (remaining.empty()) return Information("Select resources to delete");
  // Examined from the last to the first, each refusal told on its own.
  for (size_t i = remaining.size(); i-- > 0;) {
    // Walking down keeps erase from shifting entries not yet looked at. With three resources of
    // which 0 and 2 are locked, i = 2 is told and erased, 1 stays, 0 is told and erased, and the
    // question then counts one.
    if (!remaining[i].Locked) continue;
    Information(fmt::format("You must be the author of {} to delete", remaining[i].Name));
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (remaining.empty()) return;
  if (!Confirmed(fmt::format("{} {} resource(s) from project?", permanent ? "Permanently delete" : "Delete",
                             remaining.size())))
    return;
  std::string ids;
  for (const TAsked& asked : remaining) {
    // One resource that is no longer found ends the command before anything is sent: the request
    // goes out for the whole confirmed list or not at all.
    const TEnumResource* resource = FoundOrTold(session, asked.Record, asked.Name);
    if (!resource) return;
    AppendPackedId(ids, resource->Id);
  }
  // Mode 2 deletes for good and 1 is the ordinary delete. It agrees with the wording of the
  // question because both use the value read at the start.
  client->ResourceDeletePend(projectId, ids, permanent ? 2 : 1);
}

void TPaneOperations::EditResourceProperties(const TEnumResource* resource) {
  TBrowserClient* client = Client();
  const int32_t projectId = OpenProjectId();
  if (projectId <= 0 || !client) return;
  // Without a selection the command becomes the project's categories dialog, and no resource right
  // is asked for on this path.
  if (!resource) return ShowProjectCategories(projectId);
  if (!RightOrError(pcResources, prModify, kResourcePropertiesRefused, "Resource", "modify")) return;
  // The dialog gets this copy, so a cancel leaves the session's record as it was.
  TEnumResource copy = *resource;
  // Kept apart because the dialog can write to the copy, while the message about a vanished
  // resource uses the name it had before.
  const std::string name = copy.Description;
  // Deleted elsewhere while the dialog is open, it is not stored again.
  const TSessionMark session(*client);
  const TLiveRef<const TEnumResource> held = SessionRecord(session, client->Resources, projectId, copy.Id);
  std::string categoryText, record;
  // The third argument tells whether the file name may be edited: Flags 0x41 has bit 0x40 set and
  // gives false, 0x01 gives true.
  if (!fWindow.ResourceDialogs().EditResourceProperties(projectId, copy,
                                                                   (copy.Flags & kFixedFileName) == 0, categoryText))
    return;
  if (!FoundOrTold(session, held, name)) return;
  // If the edited copy cannot be packed into a record, the update is not sent.
  if (!SaveBlockToStr(
          kRecordVersion, TEnumResource::Tag, [&copy](TStream& s, uint16_t v) { copy.WriteToStream(s, v); }, record))
    return;
  client->ResourceUpdate(projectId, record, categoryText);
}

void TPaneOperations::TransferResourcesToCategory(int32_t categoryId, const TResourceList& list) {
  if (list.empty()) return Information(kSelectResourceFirst);
  if (!RightOrError(pcResources, prModify, kResourceCategoryRefused, "Resource", "modify")) return;
  std::vector<TCategorisedItem> items;
  // The present category travels with each id, so that items already in the target can be left out
  // of the move.
  for (const TEnumResource* resource : list) items.push_back({resource->Id, resource->CategoryId});
  ChangeCategory(TCategorisedKind::Resources, categoryId, OpenProjectId(), items, CurrentCategories());
}

void TPaneOperations::LockResource(const TEnumResource* resource) {
  if (!resource) return Information("Select a resource to lock");
  if (TBrowserClient* client = Client()) client->ResourceLock(OpenProjectId(), resource->Id, 1);
}

void TPaneOperations::UnlockResource(const TEnumResource* resource) {
  if (!resource) return Information("Select a resource to unlock");
  // Read before the question, whose loop may see the record go; after a yes the command needs
  // nothing more of it.
  const int32_t id = resource->Id;
  if (!ConfirmedYes(fmt::format("Unlock '{}'?", resource->Description))) return;
  if (TBrowserClient* client = Client()) client->ResourceLock(OpenProjectId(), id, 0);
}

void TPaneOperations::OpenResourceWith(const TEnumResource* resource) {
  if (OpenProjectId() <= 0) return;
  if (!resource) return Information(kSelectResourceFirst);
  if (!RightOrError(pcResources, prView, kResourceViewRefused, "Resource", "view")) return;
  if (TEditResourcesManager* jobs = ResourceJobs(Client())) jobs->ResourceOpenWith(OpenProjectId(), resource);
}

void TPaneOperations::SaveResourceAs(const TEnumResource* resource) {
  if (!resource) return Information("Select a resource to save");
  // Copied whole for the same reason: the file dialog runs a loop, and the download afterwards
  // still needs the record's fields.
  const TEnumResource copy = *resource;
  TFileDialogOptions options;
  options.Title = "Save Resource As...";
  options.Filter = "All Files (*.*)|*.*";
  // What the program writes starts in the data folder.
  options.Folder = DataDir();
  options.FileName = copy.FileName;
  options.ConfirmOverwrite = true;
  std::string path;
  if (!ChooseSaveFile(options, path, DialogOwner())) return;
  if (TEditResourcesManager* jobs = ResourceJobs(Client())) jobs->DownloadToFile(OpenProjectId(), &copy, path);
}

void TPaneOperations::EmailResource(const TEnumResource* resource) {
  if (!resource) return Information("Select a resource to email");
  if (TEditResourcesManager* jobs = ResourceJobs(Client())) jobs->DownloadAndEmail(OpenProjectId(), resource);
}

void TPaneOperations::TransferResourcesToProject(const TEnumProject* project, const TResourceList& list) {
  if (!project) return;
  if (list.empty()) return Information("Select resources to transfer");
  std::vector<int32_t> ids;
  for (const TEnumResource* resource : list) ids.push_back(resource->Id);
  // The first resource's category stands for the whole selection in the dialog's setup: for
  // resources in categories 4 and 9, in that order, it is 4.
  TransferToProject({"Resources", pcResources, 0, list.front()->CategoryId, project->Id}, ids,
                    TCategorisedKind::Resources);
}
