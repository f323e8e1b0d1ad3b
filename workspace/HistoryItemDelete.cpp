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

namespace {

// Delete modes: mark for deletion, or delete for good.
constexpr uint8_t kMarkDeleted = 1;
constexpr uint8_t kDeletePermanently = 2;

// One id as the remote operations take id lists: 4 bytes, little-endian.
std::string PackedId(int32_t id) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF);
  return out;
}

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

// The author lock keeps an item from everyone but its creator and the project's author.
bool AuthorLockRefuses(uint8_t projectFlags, int32_t author, int32_t user, int32_t creator, const char* noun) {
  if ((projectFlags & pfAuthorLock) == 0 || user == creator || user == author) return false;
  DoError(0, erfInformation,
          std::string("Project is author locked - only the creator of this ") + noun + " can delete it");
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
  TItemFacts item;
  TProjectFacts project;
  if (!FactsOf(record, item) || !OpenProject(project)) return;
  TBrowserClient& client = fForm.Client();
  const int32_t user = client.GetUserId();
  // Told here before the question; the server refuses such a delete too.
  if (AuthorLockRefuses(project.Flags, project.Author, user, item.CreatorId, item.Noun)) return;
  const bool permanent = client.IsAdministrator() || project.Personal;
  const std::string question =
      std::string(permanent ? "Permanently delete selected " : "Delete selected ") + item.Noun + "?";
  if (!Confirmed(question)) return;
  const uint8_t mode = permanent ? kDeletePermanently : kMarkDeleted;
  const std::string ids = PackedId(item.Id);
  if (record.Bookmark())
    client.BookmarkDeletePend(project.Id, ids, mode);
  else if (record.Snippet())
    client.SnippetDelete(project.Id, ids, mode);
  else
    client.ResourceDeletePend(project.Id, ids, mode);
}

// The list's key always marks for deletion, but it honours the author lock
// as the menu does.
void THistoryCommands::DeleteBookmarkKey(const TProxySender&, const TEnumBookmark& bookmark) {
  TProjectFacts project;
  if (!OpenProject(project)) return;
  if (AuthorLockRefuses(project.Flags, project.Author, fForm.Client().GetUserId(), bookmark.CreatorId, "bookmark"))
    return;
  if (!Confirmed("Delete selected bookmark?")) return;
  fForm.Client().BookmarkDeletePend(project.Id, PackedId(bookmark.Id), kMarkDeleted);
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
