// The history window's delete and transfer commands on the Contents
// view's items (bookmarks, snippets, resources).
#include "core/AccessWeek.h"
#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/ProjectItemCommands.h"

namespace {

// What a delete or transfer says and sends for one kind of item.
struct TItemFacts {
  const char* Noun = "";      // in the questions
  const char* KindName = "";  // in the transfer dialog
  int32_t KindCode = 0;
  int32_t Id = 0;
  int32_t CreatorId = 0;
  int32_t CategoryId = 0;
};

bool FactsOf(const TProxyRecord& record, TItemFacts& facts) {
  if (const TEnumBookmark* bookmark = record.Bookmark()) {
    facts = {"bookmark", "bookmark", 2, bookmark->Id, bookmark->CreatorId, bookmark->CategoryId};
  } else if (const TEnumSnippet* snippet = record.Snippet()) {
    facts = {"snippet", "snippet", 4, snippet->Id, snippet->CreatorId, snippet->CategoryId};
  } else if (const TEnumResource* resource = record.Resource()) {
    facts = {"resource", "resource file", 3, resource->Id, resource->CreatorId, resource->CategoryId};
  } else {
    return false;
  }
  return true;
}

bool Confirmed(const std::string& question) {
  return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

void THistoryCommands::miBookmarkDeleteClick() {
  const TProxyRecord record = THistoryForm::SelectedRecord(fForm.ContentsView());
  if (!record.Empty()) DeleteItem({}, record);
}

void THistoryCommands::DeleteItem(const TProxySender&, const TProxyRecord& record) {
  TProjectFacts project;
  if (OpenProject(project)) DeleteProjectItem(fForm.Client(), project, record);
}

// The list's key always marks for deletion, but it honours the author lock
// as the menu does.
void THistoryCommands::DeleteBookmarkKey(const TProxySender&, const TEnumBookmark& bookmark) {
  TProjectFacts project;
  if (!OpenProject(project)) return;
  if (AuthorLockRefuses(project, fForm.Client().GetUserId(), bookmark.CreatorId, "bookmark"))
    return;
  if (!Confirmed("Delete selected bookmark?")) return;
  fForm.Client().BookmarkDeletePend(project.Id, PackedId(bookmark.Id), kItemMarkDeleted);
}

void THistoryCommands::miBookmarksTransferClick() {
  const TProxyRecord record = THistoryForm::SelectedRecord(fForm.ContentsView());
  TItemFacts item;
  IHistoryWindowPort* port = fForm.Port();
  TBrowserClient& client = fForm.Client();
  const int32_t source = client.CurrentProjectId;
  if (!port || source <= 0 || !FactsOf(record, item)) return;
  IHistoryWindowPort::TTransferChoice choice;
  if (!port->ChooseTransfer(item.KindName, item.KindCode, item.CategoryId, source, choice)) return;
  // A negative category is a new one: its name is what the user typed.
  const std::string categoryName = choice.CategoryId < 0 ? Trim(choice.CategoryText) : std::string();
  const int32_t mode = choice.Copy ? 1 : 2;
  const std::string ids = PackedId(item.Id);
  if (record.Resource())
    client.ResourceTransfer(source, choice.DestProjectId, mode, categoryName, ids, choice.CategoryId);
  else if (record.Snippet())
    client.SnippetTransfer(source, choice.DestProjectId, mode, categoryName, ids, choice.CategoryId);
  else
    client.BookmarkTransfer(source, choice.DestProjectId, mode, categoryName, ids, choice.CategoryId);
}
