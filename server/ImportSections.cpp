// TBrowserServer::ReadProjectBody: the sections of a project export body
// stored as a new project of this server.
//
// Everything the import stores is noted as it goes (the project's node and
// row with its files, users it created, blocked URLs, briefcase folders), so
// that a failure at any point removes it all again: a half-imported project
// is never left behind.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fmt/printf.h>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/ErrorRec.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/BannedUrls.h"
#include "core/records/BriefcaseList.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumURLs.h"
#include "core/records/EnumUser.h"
#include "core/records/ForumPosts.h"
#include "core/records/Permissions.h"
#include "server/BookmarkStore.h"
#include "server/Collaboration.h"
#include "server/ContentStore.h"
#include "server/ExportUsers.h"
#include "server/NavigationStore.h"
#include "server/OBriefcaseJournal.h"
#include "server/ProjectExchange.h"
#include "server/ProjectImport.h"
#include "server/ProjectProperties.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"
#include "server/ResourceStore.h"
#include "server/ServerErrors.h"
#include "server/UserStore.h"
#include "core/records/EnumProject.h"

namespace {

// A resource row with this flag is still imported, but ReadResources leaves it out of its
// category's count.
constexpr uint8_t kResourceDeletePending = 0x02;
constexpr uint8_t kProjectImported = 0x08;
// Values of a tour site's ItemKind. ReadTours uses them to pick the id map in which the site's
// item is looked up.
constexpr uint8_t kSiteBookmark = 1, kSiteResource = 2, kSiteSnippet = 3;

// An empty text counts as blank too. The characters are taken as unsigned because std::isspace is
// undefined for negative values.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The base of a stored file made from a name as added: only letters, digits,
// '-' and '_' survive (anything else becomes '_'), so the name can never
// reach outside the resource folder.
std::string ImportedResourceBase(const std::string& added) {
  // A path is cut to its last part first, with either kind of slash: "C:\docs\my plan.pdf" becomes
  // "my plan.pdf" and then "my_plan_pdf". The dot is replaced as well, so the name added has no
  // say in the extension; WriteResourceFile appends its own.
  std::string name = added;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string base;
  for (unsigned char c : name) {
    if (base.size() >= 40) break;
    base += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '_';
  }
  if (base.empty() || std::all_of(base.begin(), base.end(), [](char c) { return c == '_'; })) base = "res";
  return base;
}

// A list of the file taken whole or not at all. The collections step over a
// record whose own reader fails (or that has no id) and keep the rest: an
// import would then complete without it, and without a word. Here such a
// record ends the list, and the import fails naming it.
template <class TList>
class TWholeList final : public TList {
 public:
  using TItem = std::remove_cvref_t<decltype(*std::declval<TList&>().Items().front())>;
  // Only the pointer is kept, so the text must outlive the list; the callers pass string literals.
  explicit TWholeList(const char* record) : fRecord(record) {}

  // Reads the list at the stream's position; false with "import file
  // damaged" naming the record that could not be read (else `list`).
  bool Load(TStream& s, const char* list) {
    // fDamage is filled only when a record failed. When the list fails before that, for instance
    // in its header, the name of the whole list is reported.
    if (this->LoadFromStream(s)) return true;
    return ImportFileDamaged(fDamage.empty() ? std::string(list) : fDamage);
  }

 protected:
  // The count is kept for the error text only, and must still be passed on to the list's own
  // handler.
  void ListCountRead(uint32_t count) override {
    fCount = count;
    TList::ListCountRead(count);
  }
  // The record number is raised before the read, so the first record is 1 and a failure reads like
  // "snippet record 3 of 12: ...". The text of LastErr is copied at once, before later calls can
  // replace it. Stop instead of the list's own result is what keeps the list from stepping over
  // the record.
  TItemRead ReadListItem(TStream& s, uint16_t version, TItem& rec) override {
    ++fRead;
    const TItemRead read = TList::ReadListItem(s, version, rec);
    if (read == TItemRead::Taken) return read;
    fDamage = fmt::sprintf("%s %u of %u: %s", fRecord, fRead, fCount, LastErr().Text);
    return TItemRead::Stop;
  }

 private:
  const char* fRecord;
  uint32_t fCount = 0, fRead = 0;
  std::string fDamage;
};

// One import from start to end. Run does the work and notes what it stores in the fields below;
// Undo takes it back from those notes. Neither calls the other and the destructor undoes nothing,
// so the owner must call Undo when Run returns false or throws.
class TImportRun {
 public:
  // The request, the stream and the info are held by reference and must outlive the run. The info
  // is also written to: Run fills in a missing server or project name, which the caller then sees.
  TImportRun(TServerCore& server, const TImportProjectRequest& request, uint16_t version, TStream& body,
             TExportProjectInfo& info)
      : fServer(server), fRequest(request), fVersion(version), fBody(body), fInfo(info), fUsers(&server) {}

  // The user stays held until here and not just until Run ends, because Undo may still have to
  // restore and save that record.
  ~TImportRun() {
    if (fUser) fServer.ReleaseUser(fUser);
  }
  bool Run();
  void Undo();
  // Zero until the project's node exists, and zero again after Undo. Undo deletes a project only
  // when this is set.
  int32_t ProjectId = 0;

 private:
  bool Section(TExportSection section);
  bool ReadBookmarks(TEnumProject& project);
  bool ReadNavigation(TEnumProject& project);
  bool ReadBlockedUrls();
  bool ReadSnippets(TEnumProject& project);
  bool ReadResources(TEnumProject& project);
  bool ReadTours();
  bool ReadForumPosts();
  bool PrepareBriefcase(int32_t& folderId);
  // Translates a category id of the file. If category 1 was moved to id 7, items of category 1 go
  // to 7; other ids stay as they are.
  int32_t Category(int32_t id) const { return id == 1 && fMovedCategory != 0 ? fMovedCategory : id; }
  void Count(TEnumProject& project, int32_t categoryId, TCategoryItemKind kind);
  bool WriteResourceFile(const std::string& added, uint32_t size, std::string& name);

  TServerCore& fServer;
  const TImportProjectRequest& fRequest;
  const uint16_t fVersion;
  TStream& fBody;
  TExportProjectInfo& fInfo;
  TExportUsers fUsers;
  TImportSections fSections;
  TEnumUser* fUser = nullptr;
  int32_t fMovedCategory = 0;  // the new id of a renamed category 1
  // Ids in the file mapped to the ids given here. The section readers fill them, ReadTours and the
  // rebuilding of the document list in Run read them, so those must come after the readers.
  std::map<int32_t, int32_t> fBookmarkIds, fResourceIds, fSnippetIds;
  std::vector<int32_t> fBlockedUrls;    // rows this import added
  std::vector<int32_t> fFolders;        // briefcase folders this import made
  int32_t fOldBriefcaseFolder = -1;     // the user's briefcase folder before (-1: unchanged)
  int32_t fOldCopy = 0;                 // the briefcase copy this import replaces
  std::vector<std::string> fFiles;      // resource files written
};

// False means that the body has no such section, which is no error: Run skips its reader. In
// bodies without a section table nothing is positioned, so each reader has to leave the stream
// exactly where the next section starts.
bool TImportRun::Section(TExportSection section) {
  if (fVersion < kImportTableSinceVersion) return true;  // older bodies: one section after the other
  const int32_t offset = fSections.Offsets[section];
  if (offset <= 0) return false;
  fBody.SetPosition(offset);
  return true;
}

// Adds one item to a category of the project held in memory; Run's last SaveProject stores the
// result. ItemOrDefault may answer with another category than the one asked for, and the item is
// then counted there. Without any category it is not counted.
void TImportRun::Count(TEnumProject& project, int32_t categoryId, TCategoryItemKind kind) {
  TProjectCategoryRec* category = project.Categories.ItemOrDefault(categoryId);
  if (!category) return;
  if (kind == ckBookmark) ++category->BookmarkCount;
  if (kind == ckSnippet) ++category->SnippetCount;
  if (kind == ckResource) ++category->ResourceCount;
}

// Finds or makes the folder the copy goes into and returns it in `folderId`. It needs fUser, which
// Run ensures by ignoring the briefcase flag when there is no user. On false, folders already made
// stay in fFolders for Undo.
bool TImportRun::PrepareBriefcase(int32_t& folderId) {
  // The user's briefcase folder, then the source server's folder in it.
  int32_t briefcase = fUser->BriefcaseFolderId;
  TEnumFolder* node = nullptr;
  if (briefcase != 0 && fServer.GetFolder(briefcase, node)) {
    // The kind is read before the release, as the node must not be used after it. A folder of
    // another kind is left alone and a new briefcase is made.
    const bool usable = node->Kind == fkBriefcase;
    fServer.ReleaseFolder(node);
    if (!usable) briefcase = 0;
  } else {
    briefcase = 0;
  }
  if (briefcase == 0) {
    briefcase = fServer.ProjectTree().CreateFolder(fUser->HomeFolderId, fUser->Id, 0, "Briefcase", fkBriefcase);
    if (briefcase == 0) return false;
    // The folder and the user's former folder id are noted before the user is changed and saved,
    // so a failing SaveUser can still be undone. The former id may well be 0, which is why -1
    // stands for "unchanged".
    fFolders.push_back(briefcase);
    fOldBriefcaseFolder = fUser->BriefcaseFolderId;
    fUser->BriefcaseFolderId = briefcase;
    if (!fServer.SaveUser(*fUser, true)) return false;
  }
  // The user's entry for the source server names its folder; a file newer
  // than the entry brings the server's current name.
  TBriefcaseJournal* journal = fServer.Journal.get();
  int index = -1;
  TBriefcaseItem* entry = journal ? journal->FindUserBriefcase(fUser->Id, fInfo.HomeServerId, index) : nullptr;
  // The journal entry alone is not enough: its folder may have been deleted since. In that case a
  // new folder is made below and entered in the journal.
  if (entry && fServer.GetFolder(entry->Id, node)) {
    fServer.ReleaseFolder(node);
    folderId = entry->Id;
    // An export of the same age or older leaves the entry as it is, so importing an old file does
    // not bring back an old server name.
    if (fInfo.Created > entry->SourceExportTime) {
      TBriefcaseItem updated(*entry);
      updated.SourceServerName = fInfo.ServerName;
      updated.SourceExportTime = fInfo.Created;
      journal->Merge(updated);
      fServer.Broadcast(bkBriefcase, 0, RecordText(updated), ccUpdate);
    }
    return true;
  }
  const int32_t serverFolder = fServer.ProjectTree().CreateFolder(briefcase, fUser->Id, 0, fInfo.ServerName, fkFolder);
  if (serverFolder == 0) return false;
  fFolders.push_back(serverFolder);
  if (journal) {
    TBriefcaseItem item;
    item.Id = serverFolder;
    item.OwnerUserId = fUser->Id;
    item.SourceServerName = fInfo.ServerName;
    item.SourceServerGUID = fInfo.HomeServerId;
    item.SourceExportTime = fInfo.Created;
    journal->Merge(item);
    fServer.Broadcast(bkBriefcase, 0, RecordText(item), ccUpdate);
  }
  folderId = serverFolder;
  return true;
}

// The order matters: users first, since the records refer to them; then the project record and its
// target folder; then the node, the sections and the rights. The old briefcase copy is deleted
// only after the last step that can fail. False leaves partial work behind for Undo, with the
// reason in LastErr.
bool TImportRun::Run() {
  const int32_t userId = fRequest.UserId;
  // User id 0 is the server importing by itself: fUser stays null and the log names "System".
  if (userId != 0 && !fServer.GetUser(userId, fUser)) {
    SetLastErr(srverr::kImportUserUnknown, 0, srverr::kImportUserUnknownText);
    return false;
  }
  const bool briefcase = (fRequest.Flags & ifBriefcase) != 0 && fUser;
  if (!ReadImportSections(fBody, fVersion, fSections)) return false;

  // The user list is read ahead of the project record because the MapId calls below translate the
  // file's user ids with it.
  if (fVersion >= kImportUsersSinceVersion && fSections.Offsets[esUsers] > 0) {
    fBody.SetPosition(fSections.Offsets[esUsers]);
    if (!LoadBlock(fBody, rtExportUsers, [this](TStream& p, uint16_t v) { fUsers.ReadFromStream(p, v); }))
      return ImportFileDamaged("user list");
    // Only administrators make accounts (the server's own import, by nobody,
    // is one of theirs).
    if (userId != 0 && !fServer.IsAdministrator(userId)) fUsers.StandIn = userId;
    if (!fUsers.Resolve()) return false;
  }

  fBody.SetPosition(fSections.ProjectAt);
  TEnumProject imported;
  const double now = NowUTC();
  if (!LoadBlock(fBody, rtProject, [&imported, now](TStream& p, uint16_t v) { imported.ReadFromStream(p, v, now); }))
    return ImportFileDamaged("project record");
  // Whatever kind the record carries, it is stored as a project.
  imported.Kind = fkProject;
  if (!fRequest.Title.empty()) imported.Name = fRequest.Title;
  if (!fRequest.Description.empty()) imported.Description = fRequest.Description;
  // The name is taken from the request, else from the record, else from the export's info. A title
  // of spaces only passes the test above but is replaced here.
  if (IsBlank(imported.Name)) imported.Name = fInfo.ProjectName.empty() ? "Imported project" : fInfo.ProjectName;
  imported.LimitsStatus = TProjectLimitsStatus{};
  // The file's counts are dropped because Count adds up the items again as they are stored;
  // keeping them would count each item twice.
  for (const auto& category : imported.Categories.Items()) {
    category->BookmarkCount = category->ResourceCount = category->SnippetCount = 0;
  }
  if (TProjectCategoryRec* first = imported.Categories.ItemOrDefault(1);
      first && first->Id == 1 && first->Name != TProjectCategories::kUnknownName) {
    // Category 1 is always "Unknown" here: the file's own category 1 moves
    // to a new id under its name, and its items follow it.
    const std::string name = first->Name;
    // The name was copied beforehand because `first` points to the very record that is removed
    // here.
    imported.Categories.DeleteId(1);
    int32_t id = 0;
    imported.Categories.FindOrAdd(name, id);
    if (id > 1) fMovedCategory = id;
  }
  // ItemOrDefault may return a substitute category, so a result that is not null proves nothing;
  // its id has to be compared as well. The same goes for category 0 below.
  if (!imported.Categories.ItemOrDefault(1) || imported.Categories.ItemOrDefault(1)->Id != 1)
    imported.Categories.AddWithId(TProjectCategories::kUnknownName, 1);
  if (TProjectCategoryRec* zero = imported.Categories.ItemOrDefault(0); zero && zero->Id == 0)
    zero->Name = TProjectCategories::kUnbookmarkedName;
  else
    imported.Categories.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
  if (fInfo.ServerName.empty()) fInfo.ServerName = "Unknown server";
  if (fInfo.ProjectName.empty()) fInfo.ProjectName = imported.Name;

  int32_t folderId = fRequest.FolderId;
  std::string userName = fUser ? fUser->FullName : std::string("System");
  // The id on the source server, kept before imported.Id is overwritten. The journal stores it so
  // that the next import of the same project finds this copy.
  const int32_t sourceProjectId = imported.Id;
  if (briefcase) {
    if (TBriefcaseJournal* journal = fServer.Journal.get()) {
      int index = -1;
      // A copy that somebody has open is refused here, before any folder is made, because a
      // completed import deletes it. Until then it is only remembered, so a failed import leaves
      // the user the old copy.
      if (TBriefcaseItem* copy = journal->FindProjectCopy(userId, fInfo.HomeServerId, index, sourceProjectId)) {
        if (fServer.Collaboration().ProjectOpenCount(copy->Id) > 0) {
          SetLastErr(srverr::kImportBriefcaseInUse, 0, srverr::kImportBriefcaseInUseText);
          return false;
        }
        fOldCopy = copy->Id;
      }
    }
    if (!PrepareBriefcase(folderId)) return false;
    fServer.StatusLog(skInfo, fmt::sprintf(fOldCopy ? "User %s importing project %s into briefcase again"
                                                    : "User %s importing project %s into briefcase",
                                           userName, imported.Name));
  } else {
    TEnumFolder* target = nullptr;
    if (!fServer.GetFolder(folderId, target)) {
      SetLastErr(srverr::kImportFolderUnknown, 0, fmt::sprintf(srverr::kImportFolderUnknownText, folderId));
      return false;
    }
    // The kind, flags and name are taken from the target before it is released.
    const bool personal = target->Kind == fkPersonal || (target->Flags & pfPersonal) != 0;
    const std::string folderName = target->Name;
    fServer.ReleaseFolder(target);
    // A project imported into an ordinary folder now belongs to this server. A briefcase copy
    // keeps the home server named in its record.
    if (fServer.Config) imported.HomeServerId = fServer.Config->ServerId;
    // Whether the project is personal follows from the target folder, not from the flag in the
    // file.
    if (personal)
      imported.Flags |= pfPersonal;
    else
      imported.Flags &= static_cast<uint8_t>(~pfPersonal);
    fServer.StatusLog(skInfo, fmt::sprintf("User %s importing project %s into folder %s", userName, imported.Name,
                                           folderName));
  }
  const bool ownerRights = briefcase || (imported.Flags & pfPersonal) != 0;

  imported.Flags |= kProjectImported;
  imported.Modified = fServer.Clock.Utc();
  imported.ParentId = folderId;
  fUsers.MapId(imported.ModifierId);
  fUsers.MapId(imported.EditorId);
  fUsers.MapId(imported.AuthorId);
  // The importing user becomes the owner, whoever owned the project at its source. Only the
  // server's own import keeps the file's owner, translated to a user here.
  if (userId != 0)
    imported.OwnerId = userId;
  else
    fUsers.MapId(imported.OwnerId);

  // From here on Undo has a project to delete.
  ProjectId = fServer.ProjectTree().CreateFolder(folderId, imported.OwnerId, imported.Flags, imported.Name, fkProject);
  if (ProjectId == 0) return false;
  // Files an earlier project of this id may have left behind.
  fServer.ProjectTree().DeleteProjectFiles(ProjectId);
  THeldProject project(fServer, ProjectId);
  if (!project) return false;
  // The id must be replaced before Assign, or the new node would take over the id the project had
  // on its source server.
  imported.Id = ProjectId;
  project->Assign(imported);
  if (!fServer.SaveProject(*project, false)) return false;
  fUsers.ProjectId = ProjectId;
  fUsers.StoreProjectTimes();

  // The project document's resources get new ids: the list is rebuilt.
  const std::string oldDocuments = project->ResourceList;
  // The old list was copied above; it is translated once the resources have been read and
  // fResourceIds is complete.
  project->ResourceList.clear();

  // Bookmarks, snippets and resources come before tours, whose sites point to them by id. Bodies
  // without a section table are read strictly in this order, so it cannot be changed.
  if (Section(esBookmarks) && !ReadBookmarks(*project)) return false;
  if (Section(esNavigation) && !ReadNavigation(*project)) return false;
  if (Section(esBlockedUrls) && !ReadBlockedUrls()) return false;
  // The version is tested first: for bodies without a section table Section returns true whatever
  // it is asked for, and the reader would run into the data that follows.
  if (fVersion > kImportSnippetsAboveVersion && Section(esSnippets) && !ReadSnippets(*project)) return false;
  if (Section(esResources) && !ReadResources(*project)) return false;
  if (fVersion > kImportToursAboveVersion && Section(esTours) && !ReadTours()) return false;
  if (fVersion > kImportForumAboveVersion && Section(esForumPosts) && !ReadForumPosts()) return false;

  // The list is a string of packed 4-byte ids. A rest shorter than 4 bytes is ignored: 10 bytes
  // give two ids. An id without an imported resource is dropped. memcpy is used because the text
  // need not be aligned for an int32_t.
  for (size_t at = 0; at + 4 <= oldDocuments.size(); at += 4) {
    int32_t old;
    std::memcpy(&old, oldDocuments.data() + at, 4);
    auto found = fResourceIds.find(old);
    if (found != fResourceIds.end()) project->ResourceList.append(reinterpret_cast<const char*>(&found->second), 4);
  }

  if (fServer.Permissions) {
    if (ownerRights) {
      if (userId != 0) fServer.UserStore().GrantOwnerRights(userId, ProjectId);
    } else {
      // For a shared project, the importing user and the groups of the request each get their
      // template rights copied to the new project.
      std::vector<int32_t> principals = fRequest.Groups;
      if (userId != 0) principals.push_back(userId);
      for (int32_t principal : principals)
        fServer.Broadcast(bkPermissions, 0, fServer.Permissions->Copy(principal, kTemplateProject, 0, ProjectId),
                          ccNote2);
    }
  }
  // The second save stores what was gathered since the first one: the category counts, the size
  // totals and the new document list.
  if (!fServer.SaveProject(*project, true)) return false;
  // The statistics are counted from the stored rows once nothing can fail
  // any more, so that a failed import never leaves counts behind: every
  // visible bookmark and every navigation entry in the project's statistics
  // and in its user's statistics in the project, each entry linked to the
  // bookmark row of its URL (whose rating it then carries).
  fServer.NavigationStore().RecalcProjectStats(ProjectId);
  if (briefcase && fServer.Journal) {
    // The new copy is complete: only now does it take the place of the old
    // one (whose journal goes with it).
    if (fOldCopy != 0) fServer.ProjectTree().DeleteFolder(fOldCopy);
    TBriefcaseItem item;
    item.Id = ProjectId;
    item.OwnerUserId = userId;
    item.SourceProjectName = fInfo.ProjectName;
    item.SourceServerName = fInfo.ServerName;
    item.SourceProjectId = sourceProjectId;
    item.SourceServerGUID = fInfo.HomeServerId;
    item.SourceExportTime = fInfo.Created;
    fServer.Journal->Merge(item);
    fServer.Broadcast(bkBriefcase, 0, RecordText(item), ccUpdate);
    fServer.SaveJournalState();
  }
  // New users are announced only now, since a failure before this point makes Undo delete their
  // rows again.
  for (int32_t created : fUsers.Created) {
    TEnumUser* user = nullptr;
    if (!fServer.GetUser(created, user)) continue;
    fServer.Broadcast(bkUsers, created, RecordText(*user), ccAdd);
    fServer.ReleaseUser(user);
  }
  return true;
}

bool TImportRun::ReadBookmarks(TEnumProject& project) {
  TWholeList<TEnumBookmarks> list("bookmark record");
  list.Clock = NowUTC;  // the time older layouts of an exported bookmark lack
  if (!list.Load(fBody, "bookmark list")) return false;
  TTableHold t = fServer.Table(TServerTable::Bookmarks, ProjectId);
  if (!t) return false;
  for (const auto& item : list.Items()) {
    TEnumBookmark& bookmark = *item;
    // The old id has to be kept before it is cleared. Id 0 has the row stored as a new one, and
    // StoreBookmark puts the new id into the record, where the map picks it up. The other readers
    // work the same way.
    const int32_t oldId = bookmark.Id;
    fUsers.MapId(bookmark.CreatorId);
    fUsers.MapId(bookmark.ModifierId);
    fUsers.MapId(bookmark.FlagUserId);
    fUsers.MapId(bookmark.BookmarkedBy);
    for (TBookmarkCommentRec& comment : bookmark.Comments) fUsers.MapId(comment.UserId);
    bookmark.CategoryId = Category(bookmark.CategoryId);
    bookmark.Id = 0;
    bool appended = false;
    if (!fServer.BookmarkStore().StoreBookmark(t.Get(), ProjectId, appended, false, bookmark)) return false;
    fBookmarkIds[oldId] = bookmark.Id;
    // A row that fails this test is stored all the same; it just does not count in its category.
    if ((bookmark.Status & kBookmarked) && !(bookmark.Status & kBookmarkMarked))
      Count(project, bookmark.CategoryId, ckBookmark);
  }
  return true;
}

bool TImportRun::ReadNavigation(TEnumProject& project) {
  TWholeList<TEnumURLs> list("navigation entry");
  if (!list.Load(fBody, "navigation list")) return false;
  TTableHold t = fServer.Table(TServerTable::Nav, ProjectId);
  if (!t) return false;
  for (const auto& item : list.Items()) {
    fUsers.MapId16(item->UserId);
    if (!fServer.BookmarkStore().AppendNavEntry(t.Get(), *item)) return false;
  }
  // Set and not added to, because the project's entries all come from this one list.
  project.LimitsStatus.NavEntryCount = static_cast<uint32_t>(list.Count());
  return true;
}

bool TImportRun::ReadBlockedUrls() {
  TWholeList<TBannedUrls> list("blocked URL");
  if (!list.Load(fBody, "blocked URL list")) return false;
  TTableHold t = fServer.Table(TServerTable::BannedUrls, TContentStore::kBannedUrlObject);
  if (!t) return false;
  // Blocked URLs are the server's, not the project's: an entry the server
  // already has is not added twice.
  std::vector<std::pair<std::string, std::string>> known;
  t->SetIndexFieldNames("Id");
  // Record numbers start at 1. A row that cannot be read is passed over and so is not recognised
  // as a duplicate.
  for (int32_t row = 1, rows = t->RecordCount(); row <= rows; ++row) {
    TBannedURL entry;
    if (t->SetRecNo(row) && fServer.ContentStore().ReadBannedUrlRow(t.Get(), entry))
      known.emplace_back(entry.UrlPattern, entry.ContentPattern);
  }
  for (const auto& item : list.Items()) {
    TBannedURL& entry = *item;
    if (IsBlank(entry.UrlPattern)) continue;
    // Both patterns must match: the same URL pattern with another content pattern is an entry of
    // its own.
    if (std::find(known.begin(), known.end(), std::make_pair(entry.UrlPattern, entry.ContentPattern)) != known.end())
      continue;
    fUsers.MapId(entry.ModifierId);
    entry.Id = 0;
    if (!fServer.ContentStore().SaveBannedUrl(t.Get(), TContentStore::kBannedUrlObject, true, entry)) return false;
    // Only rows added here are noted, so Undo leaves the entries the server already had. Adding
    // the entry to `known` as well catches one that appears twice in the file.
    fBlockedUrls.push_back(entry.Id);
    known.emplace_back(entry.UrlPattern, entry.ContentPattern);
  }
  return true;
}

bool TImportRun::ReadSnippets(TEnumProject& project) {
  TWholeList<TEnumSnippets> list("snippet record");
  if (!list.Load(fBody, "snippet list")) return false;
  TTableHold t = fServer.Table(TServerTable::Snippets, ProjectId);
  if (!t) return false;
  for (const auto& item : list.Items()) {
    TEnumSnippet& snippet = *item;
    const int32_t oldId = snippet.Id;
    // The sum is made in 64 bits and capped: 4294967000 + 500 stays at 4294967295 instead of
    // wrapping round to 204.
    const uint64_t bytes = uint64_t{project.LimitsStatus.SnippetBytes} + snippet.Content.size();
    project.LimitsStatus.SnippetBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
    fUsers.MapId(snippet.CreatorId);
    fUsers.MapId(snippet.ModifierId);
    snippet.CategoryId = Category(snippet.CategoryId);
    snippet.Id = 0;
    snippet.ProjectId = ProjectId;
    if (!fServer.ContentStore().SaveSnippet(t.Get(), ProjectId, false, snippet)) return false;
    fSnippetIds[oldId] = snippet.Id;
    if (snippet.Id >= 0) Count(project, snippet.CategoryId, ckSnippet);
  }
  return true;
}

// Copies the next `size` bytes of the body into a new file of the project's resource folder and
// returns the file's name without the folder. The stream must stand at the first byte of the
// content.
bool TImportRun::WriteResourceFile(const std::string& added, uint32_t size, std::string& name) {
  if (!EnsureResourceFolder(fServer, ProjectId)) return false;
  const std::string folder = fServer.ResourceFilePath(ProjectId, "");
  const std::string base = ImportedResourceBase(added);
  int fd = -1;
  std::string path;
  for (int suffix = 0; suffix < 100000 && fd < 0; ++suffix) {
    name = base + (suffix == 0 ? std::string() : std::to_string(suffix)) + ".dat";
    path = folder + name;
    // O_EXCL makes the call fail when the name is taken, so no existing file is overwritten and
    // the loop tries "plan.dat", "plan1.dat", "plan2.dat" and so on. An error other than EEXIST
    // would not go away with another name and ends the search.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  auto failed = [&](int error) {
    SetLastErr(srverr::kImportResourceFileFailed, 0,
               fmt::sprintf(srverr::kImportResourceFileFailedText, name, std::strerror(error)));
    return false;
  };
  if (fd < 0) return failed(errno);
  // Noted before the first byte is written, so that Undo also removes a file left incomplete.
  fFiles.push_back(path);
  std::string chunk(64 * 1024, '\0');
  // The content goes through a buffer of 64 KiB, whatever its size: 150000 bytes are copied as
  // 65536, 65536 and 18928.
  for (uint32_t left = size; left > 0;) {
    const size_t want = std::min<size_t>(left, chunk.size());
    ReadBuffer(fBody, chunk.data(), want);
    const ssize_t wrote = ::write(fd, chunk.data(), want);
    if (wrote != static_cast<ssize_t>(want)) {
      // A short write sets no errno, so it is reported as a full disk. A real errno is saved first
      // because close may change it.
      const int error = wrote < 0 ? errno : ENOSPC;
      ::close(fd);
      return failed(error);
    }
    left -= static_cast<uint32_t>(want);
  }
  // Some file systems report a failed write only when the file is closed, so this result counts
  // too.
  if (::close(fd) != 0) return failed(errno);
  return true;
}

// The section is a count followed, for each resource, by its record, the size of its file and the
// file's bytes. As the content lies between the records, they are read one by one here and not as
// a TWholeList.
bool TImportRun::ReadResources(TEnumProject& project) {
  const uint32_t count = ReadU32(fBody);
  TTableHold t = fServer.Table(TServerTable::Resources, ProjectId);
  if (!t) return false;
  for (uint32_t i = 0; i < count; ++i) {
    TEnumResource resource;
    if (!LoadBlock(fBody, rtResource, [&resource](TStream& p, uint16_t v) { resource.ReadFromStream(p, v); }))
      return ImportFileDamaged("resource record");
    const int32_t oldId = resource.Id;
    fUsers.MapId(resource.CreatorId);
    fUsers.MapId(resource.ModifierId);
    fUsers.MapId(resource.LockedBy);
    const uint32_t size = ReadU32(fBody);
    // A size beyond the end of the body is caught before a file is created for it.
    if (static_cast<int64_t>(size) > fBody.Remaining()) return ImportFileDamaged("resource file size");
    const uint64_t bytes = uint64_t{project.LimitsStatus.ResourceBytes} + size;
    project.LimitsStatus.ResourceBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
    std::string name;
    // A resource without content gets no file, and its stored file name is left empty.
    if (size > 0 && !WriteResourceFile(AddedFileName(resource), size, name)) return false;
    SetStoredFileName(resource, name);
    // The record's size is signed, so sizes above INT32_MAX are capped rather than turning
    // negative.
    resource.Size = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
    resource.CategoryId = Category(resource.CategoryId);
    resource.Id = 0;
    if (!fServer.ResourceStore().SaveResource(t.Get(), ProjectId, false, resource)) return false;
    fResourceIds[oldId] = resource.Id;
    if (!(resource.Flags & kResourceDeletePending)) Count(project, resource.CategoryId, ckResource);
  }
  return true;
}

bool TImportRun::ReadTours() {
  TWholeList<TEnumTours> list("tour record");
  if (!list.Load(fBody, "tour list")) return false;
  for (const auto& item : list.Items()) {
    TEnumTour& tour = *item;
    // Sites follow their items to their new ids; a site whose item did not
    // come along is dropped below.
    for (auto& site : tour.Sites) {
      // With bookmark 12 stored as 3, a bookmark site with item 12 becomes 3, and one whose item
      // is not in the map becomes 0. Sites of other kinds keep their item id.
      const std::map<int32_t, int32_t>* ids = site->ItemKind == kSiteBookmark   ? &fBookmarkIds
                                              : site->ItemKind == kSiteResource ? &fResourceIds
                                              : site->ItemKind == kSiteSnippet  ? &fSnippetIds
                                                                                : nullptr;
      if (!ids) continue;
      auto found = ids->find(static_cast<int32_t>(site->ItemId));
      site->ItemId = found != ids->end() ? static_cast<uint32_t>(found->second) : 0;
    }
    // This must follow the translation: it works on the new project, where the file's old ids
    // could match the wrong rows.
    fServer.ContentStore().RemoveDanglingTourSites(tour, ProjectId);
    fUsers.MapId(tour.CreatorId);
    fUsers.MapId(tour.ModifierId);
    tour.Id = 0;
    if (!fServer.ContentStore().SaveTour(nullptr, ProjectId, false, tour)) return false;
  }
  return true;
}

// Works in two passes: the first stores each post under a new id, the second rebuilds the reply
// lists from the parent ids and stores the parents again.
bool TImportRun::ReadForumPosts() {
  TWholeList<TForumPosts> list("forum post");
  if (!list.Load(fBody, "forum post list")) return false;
  std::map<int32_t, int32_t> ids;
  std::vector<TForumPost*> posts;
  for (const auto& item : list.Items()) posts.push_back(item.get());
  // Sorted by old id so that a parent, being older, gets its new id before its replies look it up.
  // If post 2 is stored as 1, its reply 5 gets parent 1. A parent that is absent or comes later in
  // this order gives 0, and the post then has no parent.
  std::sort(posts.begin(), posts.end(), [](const TForumPost* a, const TForumPost* b) { return a->Id < b->Id; });
  TTableHold t = fServer.Table(TServerTable::Forums, ProjectId);
  if (!t) return false;
  for (TForumPost* post : posts) {
    const int32_t oldId = post->Id;
    fUsers.MapId(post->AuthorId);
    fUsers.MapId(post->ModifierId);
    auto parent = ids.find(post->ParentId);
    post->ParentId = parent != ids.end() ? parent->second : 0;
    // The file's reply lists hold old ids, so they are emptied and rebuilt from the parents below.
    post->Replies.Clear();
    post->Id = 0;
    if (!fServer.ContentStore().SaveForumPost(t.Get(), ProjectId, false, *post)) return false;
    ids[oldId] = post->Id;
  }
  // Threads are linked once every post has its new id.
  std::map<int32_t, TForumPost*> byNewId;
  for (TForumPost* post : posts) byNewId[post->Id] = post;
  std::vector<TForumPost*> parents;
  for (TForumPost* post : posts) {
    auto parent = byNewId.find(post->ParentId);
    if (post->ParentId == 0 || parent == byNewId.end()) continue;
    if (parent->second->Replies.Add(post->Id)) parents.push_back(parent->second);
  }
  // A parent is noted once for each reply added to it. Sorting brings equal pointers together for
  // std::unique, so it is stored only once; the order itself has no meaning.
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (TForumPost* post : parents)
    if (!fServer.ContentStore().SaveForumPost(t.Get(), ProjectId, false, *post)) return false;
  return true;
}

// Works from the notes alone, so it can follow a failure at any stage: what was not reached is
// empty, 0 or -1 and is skipped. Failures in here are not reported.
void TImportRun::Undo() {
  for (const std::string& path : fFiles) ::unlink(path.c_str());
  if (ProjectId != 0) {
    fServer.ProjectTree().DeleteFolder(ProjectId);
    // The deletion empties the resource folder; the folder itself goes too.
    std::string folder = fServer.ResourceFilePath(ProjectId, "");
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    ::rmdir(folder.c_str());
  }
  for (int32_t id : fBlockedUrls) fServer.ContentStore().DeleteBannedUrlRow(TContentStore::kBannedUrlObject, id);
  // Newest first: the source server's folder lies inside the briefcase folder, which may have been
  // made just before it.
  for (auto it = fFolders.rbegin(); it != fFolders.rend(); ++it) fServer.ProjectTree().DeleteFolder(*it);
  if (fUser && fOldBriefcaseFolder >= 0) {
    fUser->BriefcaseFolderId = fOldBriefcaseFolder;
    fServer.SaveUser(*fUser, true);
  }
  if (!fUsers.Created.empty()) {
    TTableHold t = fServer.Table(TServerTable::Users);
    if (t) {
      t->SetIndexFieldNames("UserId");
      for (int32_t id : fUsers.Created)
        if (t->FindKey({id})) t->Delete();
    }
  }
  ProjectId = 0;
}

}  // namespace

// Runs the whole import under the server lock. On failure `newProjectId` stays 0 and LastErr tells
// why.
bool TProjectExchange::ReadProjectBody(TStream& s, uint16_t version, TExportProjectInfo& info, int32_t& newProjectId,
                                     const TImportProjectRequest& request) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  newProjectId = 0;
  TImportRun run(*this, request, version, s, info);
  bool ok = false;
  // An exception from Run is turned into an ordinary failure, so it takes the same way through
  // Undo as a false result.
  try {
    ok = run.Run();
  } catch (const std::exception& e) {
    SetLastErr(srverr::kImportBodyException, 0, fmt::sprintf(srverr::kImportBodyExceptionText, e.what()));
  }
  if (!ok) {
    // A copy, because the calls in Undo may set errors of their own; the caller should see why the
    // import failed.
    const TDoErrorRec failure = LastErr();
    run.Undo();
    LastErr() = failure;
    return false;
  }
  newProjectId = run.ProjectId;
  return true;
}
