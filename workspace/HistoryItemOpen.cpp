// The history window's item commands that open or show an item: opening
// by the item's class, the properties of bookmarks, resources and snippets,
// copying a link; and what the commands ask of the client about the open
// project and the user.

#include <QClipboard>
#include <QGuiApplication>

#include "core/AccessWeek.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/PrivilegeText.h"
#include "workspace/ProjectItemCommands.h"

namespace {

constexpr uint16_t kSnippetModifyMissing = 6017;
constexpr uint16_t kBookmarkModifyMissing = 6019;

void Information(const std::string& text) { DoError(0, erfInformation, text); }

}  // namespace

bool THistoryCommands::OpenProject(TProjectFacts& project) const {
  return ProjectFactsOf(fForm.Client(), fForm.Client().CurrentProjectId, project);
}

// Empty when no project is open, so the refusal messages built from it need no check of their own.
std::string THistoryCommands::OpenProjectName() const {
  TProjectFacts project;
  return OpenProject(project) ? project.Name : std::string();
}

// Asks about the logged-on user in the current project, as both stand at the moment of the call.
bool THistoryCommands::HasRight(uint8_t category, uint8_t right) const {
  const TBrowserClient& client = fForm.Client();
  return client.Permissions.HasRight(client.GetUserId(), client.CurrentProjectId, category, right);
}

// ---- open

void THistoryCommands::OpenSelected(int32_t mode) {
  // The mode travels through the view as a pointer value, not as an address: OpenItem turns it
  // back into a number, and nothing may dereference it.
  if (IHistoryProxy* view = fForm.CurrentView()) view->OpenSelected(OpenModeParam(mode));
}

// The record's class picks the way: URLs, bookmarks and snippets are fired as hooks, a resource
// goes through the window's port. An empty record matches no branch and does nothing.
void THistoryCommands::OpenItem(const TProxySender&, const TProxyRecord& record, void* param) {
  const int32_t mode = OpenModeOf(param);
  THooks& hub = fForm.Hub();
  if (const TEnumUrl* entry = record.Url()) {
    // Navigation entries keep no site type of their own: they open as plain pages.
    hub.Fire(hkOpenURL, mode, entry->Url);
  } else if (const TEnumBookmark* bookmark = record.Bookmark()) {
    // The page flags ride above the low 16 bits of the hook id: flags of 1 add 65536 to hkOpenURL,
    // flags of 0 leave it as it is for a navigation entry.
    hub.Fire(hkOpenURL + (static_cast<int32_t>(bookmark->PageFlags) << 16), mode, bookmark->Url);
  } else if (const TEnumSnippet* snippet = record.Snippet()) {
    // The snippet command is packed from bit 8 up, and the snippet's id takes the argument that
    // carries the open mode for URLs.
    hub.Fire(hkSnippetBox + (kShowSnippet << 8), snippet->Id, {});
  } else if (const TEnumResource* resource = record.Resource()) {
    // Of the kinds handled here only a resource needs a right to be opened; the check comes before
    // the port is asked for anything.
    if (!HasRight(pcResources, prView)) {
      DoError(kResourceViewMissing, 0, PrivilegeText("Resource", "view", OpenProjectName()));
      return;
    }
    if (IHistoryWindowPort* port = fForm.Port()) port->DownloadAndView(fForm.Client().CurrentProjectId, *resource);
  }
}

// ---- properties

void THistoryCommands::miBookmarkPropertiesClick() {
  // Reads the Contents view, not the current one, and passes on just the id, so each properties
  // method looks its record up afresh.
  const TProxyRecord record = THistoryForm::SelectedRecord(fForm.ContentsView());
  if (const TEnumBookmark* bookmark = record.Bookmark())
    EditBookmarkProperties(bookmark->Id);
  else if (const TEnumResource* resource = record.Resource())
    EditResourceProperties(resource->Id);
  else if (const TEnumSnippet* snippet = record.Snippet())
    EditSnippetProperties(snippet->Id);
}

// The right is checked before the lookup, so a user without it gets the privilege message even
// when the bookmark is missing. Nothing is sent from here: the port receives the copy.
void THistoryCommands::EditBookmarkProperties(int32_t id) {
  IHistoryWindowPort* port = fForm.Port();
  if (!port) return;
  TBrowserClient& client = fForm.Client();
  if (!HasRight(pcBookmarks, prModify)) {
    DoError(kBookmarkModifyMissing, 0, PrivilegeText("Bookmark", "modify", OpenProjectName()));
    return;
  }
  // A missing list and an unknown id end alike, in the message below.
  const TEnumBookmark* bookmark = fForm.Bookmarks() ? fForm.Bookmarks()->FindById(id) : nullptr;
  if (!bookmark) {
    Information("Bookmark properties are not available");
    return;
  }
  // The dialog may outlive the list's record: it works on a copy.
  const TEnumBookmark copy = *bookmark;
  // A record without the kBookmarked bit is in the list only as a tour site. Yes goes on to the
  // properties dialog; No leaves everything as it was.
  if ((copy.Status & kBookmarked) == 0 &&
      MessageDlg("Tour site is not bookmarked - add to project bookmarks?", TMsgDlgType::Confirmation,
                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
    return;
  port->EditBookmarkProperties(client.CurrentProjectId, copy, false, false, "Current Project");
}

// Unlike the bookmark and snippet methods, this one sends the result itself: the port's dialog
// edits a copy, the resource is looked up once more, and only then is the copy packed and sent.
void THistoryCommands::EditResourceProperties(int32_t id) {
  TBrowserClient& client = fForm.Client();
  if (!HasRight(pcResources, prModify)) {
    DoError(kResourceModifyMissing, 0, PrivilegeText("Resource", "modify", OpenProjectName()));
    return;
  }
  int index = 0;
  const TEnumResource* found = fForm.Resources() ? fForm.Resources()->Find(id, index) : nullptr;
  if (!found) {
    Information("Resource properties are not available");
    return;
  }
  IHistoryWindowPort* port = fForm.Port();
  if (!port) return;
  TEnumResource resource = *found;
  std::string categoryText;
  // Fixed before the dialog opens, so the update goes to the project the resource was read from
  // even if another becomes current meanwhile.
  const int32_t project = client.CurrentProjectId;
  // Deleted elsewhere while the dialog is open, it is not stored again.
  const std::string name = resource.Description;
  // Marks the session as it is before the dialog, so the lookup afterwards can tell whether it
  // still lasts.
  const TSessionMark session(client);
  // Holds a way to find the resource rather than a pointer to it: each call searches the form's
  // list again by id and gives null once the session has ended, the list is gone or the id is no
  // longer in it.
  const TLiveRef<const TEnumResource> held([this, session, id]() -> const TEnumResource* {
    int at = 0;
    const TEnumResources2* list = session.Lasts() ? fForm.Resources() : nullptr;
    return list ? list->Find(id, at) : nullptr;
  });
  // The third argument is true when the kResourceFixedName bit is clear. Cancelling leaves the
  // list's record untouched, since only the copy was edited.
  if (!port->EditResourceProperties(project, resource, (resource.Flags & kResourceFixedName) == 0, categoryText))
    return;
  // `name` is the description from before the dialog, which may have changed the one in the copy.
  if (!FoundOrTold(session, held, name)) return;
  std::string record;
  if (!SaveBlockToStr(
          kRecordVersion, TEnumResource::Tag, [&resource](TStream& s, uint16_t v) { resource.WriteToStream(s, v); },
          record))
    return;
  client.ResourceUpdate(project, record, categoryText);
}

// Follows the order of EditBookmarkProperties: port, right, lookup, then a copy for the port.
void THistoryCommands::EditSnippetProperties(int32_t id) {
  IHistoryWindowPort* port = fForm.Port();
  if (!port) return;
  TBrowserClient& client = fForm.Client();
  if (!HasRight(pcSnippets, prModify)) {
    DoError(kSnippetModifyMissing, 0, PrivilegeText("Snippet", "modify", OpenProjectName()));
    return;
  }
  int index = 0;
  const TEnumSnippet* snippet = fForm.Snippets() ? fForm.Snippets()->Find(id, index) : nullptr;
  if (!snippet) {
    Information("Snippet properties are not available");
    return;
  }
  // Copied so that the dialog does not depend on a record the list may drop while it is open.
  const TEnumSnippet copy = *snippet;
  port->EditSnippetProperties(copy);
}

// ---- copy link

void THistoryCommands::CopyLinkClick() {
  // Works on whichever view is current, so it serves navigation entries as well as project items.
  IHistoryProxy* view = fForm.CurrentView();
  if (!view) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Emptied first: a row without a URL leaves nothing behind from before.
  clipboard->clear();
  const std::string url = view->GetSelectedUrl();
  if (!url.empty()) clipboard->setText(QString::fromStdString(url));
}
