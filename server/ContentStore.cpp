// TBrowserServer: rows of a project's content tables: resources (RES.dat),
// snippets (snippets.dat), tours (Tours.dat), blocked URLs (BU.dat) and
// forum posts (Forums.dat).
//
// Every content row holds its id and its last-change time (UTC) in columns
// and the record's table form in "Blob"; BU.dat also keeps the URL in a
// column of its own, which the "URL" index finds. The five writers share one
// pattern: edit the row of a known id or append one, post, read a new id
// back and note it in the briefcase journal, then broadcast the full record.
// A write whose post fails returns false and changes nothing else: no id is
// noted and nothing is broadcast, so no client ever shows a record the table
// does not hold.
#include <fmt/printf.h>

#include "core/Streams.h"
#include "core/TextUtils.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/ForumPosts.h"
#include "server/ContentStore.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ResourceStore.h"
#include "server/ServerErrors.h"

namespace {

// What differs between the content tables.
struct TContentTable {
  TServerTable Table;
  const char* IdField;
  int JournalKind;
};
constexpr TContentTable kResourceRows{TServerTable::Resources, "ResourceId", jkResource};
constexpr TContentTable kSnippetRows{TServerTable::Snippets, "SnippetId", jkSnippet};
constexpr TContentTable kTourRows{TServerTable::Tours, "TourId", jkTour};
constexpr TContentTable kBannedUrlRows{TServerTable::BannedUrls, "Id", jkBlockedUrl};
constexpr TContentTable kForumRows{TServerTable::Forums, "Id", jkForumPost};

// Id and time from their columns, the rest from the blob.
template <class R>
bool ReadContentRow(TDWDataSet* table, const TContentTable& kind, R& rec) {
  bool ok = LoadTableBlob(table->GetFieldValue("Blob").AsString(), rec);
  rec.Id = static_cast<int32_t>(table->GetFieldValue(kind.IdField).AsInteger());
  rec.Modified = table->GetFieldValue("LastModified").AsFloat();
  return ok;
}

template <class R>
bool FindContentRow(TServerCore& server, int32_t projectId, int32_t id, const TContentTable& kind, R& rec) {
  TTableHold t = server.Table(kind.Table, projectId);
  if (!t) return false;
  t->SetIndexFieldNames(kind.IdField);
  return t->FindKey({id}) && ReadContentRow(t.Get(), kind, rec);
}

// The caller's table with one more use, or the project's own.
TTableHold HoldContentTable(TServerCore& server, TDWDataSet* given, const TContentTable& kind,
                            int32_t projectId) {
  if (!given) return server.Table(kind.Table, projectId);
  server.Tables->AcquireTable(given);
  return TTableHold(server.Tables.get(), given);
}

// Edits the row of a known id or appends one, and posts it; a new row's id
// goes back into the record and into the journal. `appended` tells which.
template <class R>
bool WriteContentRow(TServerCore& server, TDWDataSet* given, int32_t projectId, const TContentTable& kind,
                     R& rec, bool& appended, const char* textColumn = nullptr, const std::string& text = {}) {
  TTableHold t = HoldContentTable(server, given, kind, projectId);
  if (!t) return false;
  t->SetIndexFieldNames(kind.IdField);
  appended = rec.Id == 0 || !t->FindKey({rec.Id});
  if (appended)
    t->Append();
  else
    t->Edit();
  if (t->State() != TDWTable::dsEdit && t->State() != TDWTable::dsInsert) return false;
  t->SetFieldValue(kind.IdField, rec.Id);  // 0: the table gives the next id
  t->SetFieldValue("LastModified", TVariant::DateTime(rec.Modified));
  if (textColumn) t->SetFieldValue(textColumn, text);
  t->SetFieldValue("Blob", TableBlobOf(rec));
  if (!server.PostRow(t.Get())) return false;
  if (appended) {
    rec.Id = static_cast<int32_t>(t->GetFieldValue(kind.IdField).AsInteger());
    if (server.Journal) server.Journal->NoteId(kind.JournalKind, projectId, 0, rec.Id);
  }
  return true;
}

// A tour goes out as its header (record type 258): the sites travel in
// their own notes.
std::string TourHeaderText(const TEnumTour& tour) {
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumTour::HeaderTag, [&tour](TStream& s, uint16_t v) { tour.WriteHeader(s, v); },
                 out);
  return out;
}

// A stored file name may come from a client's record: only its last path
// part is used, so the file is always one of the project's resource folder.
// Empty when nothing of it names a file there.
std::string ResourceBaseName(const std::string& stored) {
  size_t cut = stored.find_last_of("/\\");
  std::string base = cut == std::string::npos ? stored : stored.substr(cut + 1);
  if (base == "." || base == ".." || base.find('\0') != std::string::npos) base.clear();
  return base;
}

}  // namespace

// ---------------------------------------------------------------------------
// Readers

bool TResourceStore::ReadResourceRow(TDWDataSet* table, TEnumResource& resource) {
  return ReadContentRow(table, kResourceRows, resource);
}

bool TContentStore::ReadSnippetRow(TDWDataSet* table, TEnumSnippet& snippet) {
  return ReadContentRow(table, kSnippetRows, snippet);
}

bool TContentStore::ReadTourRow(TDWDataSet* table, TEnumTour& tour) { return ReadContentRow(table, kTourRows, tour); }

bool TContentStore::ReadBannedUrlRow(TDWDataSet* table, TBannedURL& entry) {
  return ReadContentRow(table, kBannedUrlRows, entry);
}

bool TContentStore::ReadForumPostRow(TDWDataSet* table, TForumPost& post) {
  return ReadContentRow(table, kForumRows, post);
}

// ---------------------------------------------------------------------------
// Finders

bool TResourceStore::FindResource(int32_t projectId, int32_t id, TEnumResource& resource) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (FindContentRow(*this, projectId, id, kResourceRows, resource)) return true;
  SetLastErr(srverr::kResourceNotFound, 0, srverr::kResourceNotFoundText);
  return false;
}

bool TContentStore::FindSnippet(int32_t projectId, int32_t id, TEnumSnippet& snippet) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!FindContentRow(*this, projectId, id, kSnippetRows, snippet)) return false;
  snippet.ProjectId = projectId;  // the table form leaves it out
  return true;
}

bool TContentStore::FindTour(int32_t projectId, int32_t id, TEnumTour& tour) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return FindContentRow(*this, projectId, id, kTourRows, tour);
}

bool TContentStore::FindForumPost(int32_t projectId, int32_t id, TForumPost& post) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  return FindContentRow(*this, projectId, id, kForumRows, post);
}

bool TResourceStore::OpenResourceFile(int32_t projectId, int32_t id, std::unique_ptr<TFileStream>& file,
                                      TEnumResource& resource) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  file.reset();
  if (!FindContentRow(*this, projectId, id, kResourceRows, resource)) {
    std::string projectName;
    ProjectTree().FolderNameOf(projectId, projectName);
    SetLastErr(srverr::kResourceIdNotFound, 0, fmt::sprintf(srverr::kResourceIdNotFoundText, id, projectName));
    return false;
  }
  const std::string base = ResourceBaseName(resource.FileName);
  if (base.empty()) {
    SetLastErr(srverr::kResourceFileOpenFailed, 0,
               fmt::sprintf(srverr::kResourceFileOpenFailedText, resource.FileName, "not a file name"));
    return false;
  }
  const std::string path = ResourceFilePath(projectId, base);
  auto opened = std::make_unique<TFileStream>(path, TFileStream::OpenRead);
  if (!opened->IsOpen()) {
    std::string why;
    SysErrorText(opened->Errno(), why);
    SetLastErr(srverr::kResourceFileOpenFailed, 0, fmt::sprintf(srverr::kResourceFileOpenFailedText, path, why));
    return false;
  }
  file = std::move(opened);
  return true;
}

// ---------------------------------------------------------------------------
// Writers

bool TResourceStore::SaveResource(TDWDataSet* table, int32_t projectId, bool broadcast, TEnumResource& resource) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  resource.Modified = Clock.Utc();
  bool appended = false;
  if (!WriteContentRow(*this, table, projectId, kResourceRows, resource, appended)) return false;
  if (broadcast) Broadcast(bkResources, projectId, RecordText(resource), appended ? ccAdd : ccUpdate);
  return true;
}

bool TContentStore::SaveSnippet(TDWDataSet* table, int32_t projectId, bool broadcast, TEnumSnippet& snippet) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // The table form has no project: the broadcast record names the one it is in.
  if (snippet.ProjectId == 0) snippet.ProjectId = projectId;
  bool appended = false;
  if (!WriteContentRow(*this, table, projectId, kSnippetRows, snippet, appended)) return false;
  if (broadcast) Broadcast(bkSnippets, projectId, RecordText(snippet), appended ? ccAdd : ccUpdate);
  return true;
}

bool TContentStore::SaveTour(TDWDataSet* table, int32_t projectId, bool broadcast, TEnumTour& tour) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool appended = false;
  if (!WriteContentRow(*this, table, projectId, kTourRows, tour, appended)) return false;
  if (broadcast) Broadcast(bkTours, projectId, TourHeaderText(tour), appended ? ccAdd : ccUpdate);
  return true;
}

bool TContentStore::SaveBannedUrl(TDWDataSet* table, int32_t projectId, bool broadcast, TBannedURL& entry) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool appended = false;
  if (!WriteContentRow(*this, table, projectId, kBannedUrlRows, entry, appended, "URL", entry.UrlPattern))
    return false;
  if (broadcast) Broadcast(bkBannedURLs, projectId, RecordText(entry), appended ? ccAdd : ccUpdate);
  return true;
}

bool TContentStore::SaveForumPost(TDWDataSet* table, int32_t projectId, bool broadcast, TForumPost& post) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool appended = false;
  if (!WriteContentRow(*this, table, projectId, kForumRows, post, appended)) return false;
  if (broadcast) Broadcast(bkForumPosts, projectId, RecordText(post), appended ? ccAdd : ccUpdate);
  return true;
}

bool TResourceStore::SaveResourceRow(int32_t projectId, TEnumResource& resource, bool broadcast) {
  return SaveResource(nullptr, projectId, broadcast, resource);
}

bool TContentStore::SaveTourRow(int32_t projectId, TEnumTour& tour) { return SaveTour(nullptr, projectId, true, tour); }

bool TContentStore::SaveForumPostRow(int32_t projectId, TForumPost& post) {
  return SaveForumPost(nullptr, projectId, true, post);
}
