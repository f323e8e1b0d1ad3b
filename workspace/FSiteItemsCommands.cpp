// The Domainsift window's item commands: open, open elsewhere, the pop-up
// menu's state, copy link, properties and delete.
#include <QClipboard>
#include <QGuiApplication>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SessionRecords.h"
#include "workspace/FSiteItems.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/PrivilegeText.h"
#include "workspace/ProjectItemCommands.h"

namespace {


// The list also holds pages that were merely visited. They have a bookmark record too, but without
// the kBookmarked bit, and cannot be edited or deleted from the menu.
bool IsRealBookmark(const TProxyRecord& record) {
  return record.Bookmark() && (record.Bookmark()->Status & kBookmarked) != 0;
}

void TellSiteInformation(const std::string& text) { MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok); }

}  // namespace

// Asks about the user and the project the client has at this moment, not about fProjectId, which
// SetItems keeps for the collections on show.
bool TSiteItemsForm::HasRight(uint8_t category, uint8_t right) const {
  return fClient.Permissions.HasRight(fClient.GetUserId(), fClient.CurrentProjectId, category, right);
}

// Serves double click, Enter and the Open command. With a folder or nothing selected no branch
// applies and nothing happens.
void TSiteItemsForm::OpenSelected() {
  const TProxyRecord record = CurrentAdapter().GetSelected();
  if (const TEnumBookmark* bookmark = record.Bookmark()) {
    if (fHub) fHub->Post(hkOpenURL, 0, bookmark->Url);
  } else if (const TEnumSnippet* snippet = record.Snippet()) {
    // The command is packed above the low eight bits of the hook number: a command of 2 would add
    // 512. The snippet travels by its id, unlike in AnnounceSnippet, which passes a pointer.
    if (fHub) fHub->Fire(hkSnippetBox + (kShowSnippet << 8), snippet->Id, {});
  } else if (const TEnumResource* resource = record.Resource()) {
    // The right is checked before the port is asked for, so a user without it is told so even when
    // no viewer is available.
    if (!HasRight(pcResources, prView)) {
      DoError(kResourceViewMissing, 0, PrivilegeText("Resource", "view", ProjectName()));
      return;
    }
    if (IHistoryWindowPort* port = Port ? Port() : nullptr) port->DownloadAndView(fClient.CurrentProjectId, *resource);
  }
}

void TSiteItemsForm::MenuPopup() {
  const TProxyRecord record = CurrentAdapter().GetSelected();
  const TSiteMapFolder* folder = CurrentAdapter().SelectedFolder();
  miItemsCopyLink->setEnabled(!record.Empty() || folder);
  miItemsCopyLink->setText(record.Snippet() ? "&Copy Snippet source URL link" : "&Copy Link");
  // Any page with a URL can go to another window, including one only visited; Properties and
  // Delete below need a stored item. For snippets and resources the two window commands disappear.
  const bool elsewhere = record.Bookmark() || folder;
  miItemsSendtoNewWindow->setVisible(elsewhere);
  miItemsOpeninNewWindow->setVisible(elsewhere);
  const bool editable = IsRealBookmark(record) || record.Snippet() || record.Resource();
  miItemsProperties->setEnabled(editable);
  miItemsDelete->setEnabled(editable);
  miExpandAll->setVisible(rdoSiteMapView->isChecked());
  miCollapseAll->setVisible(rdoSiteMapView->isChecked());
}

// The mode goes on to the hkOpenURL listeners: 1 opens a new window and switches to it, 2 sends
// the page there and stays, while OpenSelected passes 0 for a plain open. Snippets and resources
// leave the URL empty, so nothing is posted.
void TSiteItemsForm::OpenInWindow(int mode) {
  const TProxyRecord record = CurrentAdapter().GetSelected();
  std::string url;
  if (const TEnumBookmark* bookmark = record.Bookmark())
    url = bookmark->Url;
  else if (const TSiteMapFolder* folder = CurrentAdapter().SelectedFolder())
    url = folder->Path;
  if (!url.empty() && fHub) fHub->Post(hkOpenURL, mode, url);
}

void TSiteItemsForm::CopyLink() {
  const TProxyRecord record = CurrentAdapter().GetSelected();
  std::string text;
  if (const TEnumBookmark* bookmark = record.Bookmark())
    text = bookmark->Url;
  else if (const TEnumSnippet* snippet = record.Snippet())
    text = snippet->SourceUrl;
  else if (const TEnumResource* resource = record.Resource())
    text = ResourceSourceUrl(*resource);
  else if (const TSiteMapFolder* folder = CurrentAdapter().SelectedFolder())
    text = folder->Path;
  // An item without a source address leaves the clipboard as it was.
  if (text.empty()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromStdString(text));
}

void TSiteItemsForm::Properties() {
  const TProxyRecord record = CurrentAdapter().GetSelected();
  IHistoryWindowPort* port = Port ? Port() : nullptr;
  // A site map folder has no record, so it gets this message as well.
  if (record.Empty()) {
    TellSiteInformation("Select an item first");
  } else if (const TEnumSnippet* snippet = record.Snippet()) {
    // The dialogs may outlive the list's record: they work on a copy.
    const TEnumSnippet copy = *snippet;
    if (port) port->EditSnippetProperties(copy);
  } else if (const TEnumBookmark* bookmark = record.Bookmark()) {
    const TEnumBookmark copy = *bookmark;
    if (port) port->EditBookmarkProperties(fClient.CurrentProjectId, copy, false, false, "Current Project");
  } else if (const TEnumResource* resource = record.Resource()) {
    EditResource(*resource);
  }
}

void TSiteItemsForm::EditResource(const TEnumResource& found) {
  if (!HasRight(pcResources, prModify)) {
    DoError(kResourceModifyMissing, 0, PrivilegeText("Resource", "modify", ProjectName()));
    return;
  }
  IHistoryWindowPort* port = Port ? Port() : nullptr;
  if (!port) return;
  // The dialog edits this copy, so cancelling leaves the list's record untouched, and the copy
  // stays usable if the list changes meanwhile.
  TEnumResource resource = found;
  std::string categoryText;
  // Fixed before the dialog opens: the user may switch projects while it is up, and the update has
  // to go to the project the resource came from.
  const int32_t project = fClient.CurrentProjectId;
  // Deleted elsewhere while the dialog is open, or its session ended, it is
  // not stored again.
  const std::string name = resource.Description;
  // The session mark and the live reference must be taken before the dialog runs, since they are
  // what FoundOrTold compares with afterwards. The name is saved too, because the dialog may
  // change the description in the copy.
  const TSessionMark session(fClient);
  const TLiveRef<const TEnumResource> held = SessionRecord(session, fClient.Resources, project, resource.Id);
  if (!port->EditResourceProperties(project, resource, (resource.Flags & kResourceFixedName) == 0, categoryText))
    return;
  if (!FoundOrTold(session, held, name)) return;
  std::string record;
  // The changed resource is packed as a tagged, versioned block. If that fails, no update is sent.
  if (!SaveBlockToStr(
          kRecordVersion, TEnumResource::Tag,
          [&resource](TStream& s, uint16_t v) { resource.WriteToStream(s, v); }, record))
    return;
  fClient.ResourceUpdate(project, record, categoryText);
}

// Works on fProjectId, the project whose collections are on show, since the record was taken from
// them.
void TSiteItemsForm::DeleteSelected() {
  const TProxyRecord record = CurrentAdapter().GetSelected();
  TItemProjectFacts project;
  if (record.Empty() || !ProjectFactsOf(fClient, fProjectId, project)) return;
  // The menu disables Delete for pages only visited; the same rule is kept here so that it holds
  // however this method is called.
  if (record.Bookmark() && !IsRealBookmark(record)) return;
  DeleteProjectItem(fClient, project, record);
}
