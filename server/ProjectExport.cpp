// Writing project export files: the container (free functions, usable
// without a server) and the project body walked from the project's tables.
#include "server/ProjectExport.h"

#include <fmt/printf.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/Compress.h"
#include "core/ErrorRec.h"
#include "core/FileHeader.h"
#include "core/FileUtils.h"
#include "core/OBlowFish.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumURLs.h"
#include "core/records/ForumPosts.h"
#include "server/BookmarkStore.h"
#include "server/ContentStore.h"
#include "server/ExportUsers.h"
#include "server/OBriefcaseJournal.h"
#include "server/ProjectExchange.h"
#include "server/ResourceStore.h"
#include "server/ServerErrors.h"

// ---------------------------------------------------------------------------
// Container

void WriteExportSectionTable(TStream& s, const TExportOffsets& offsets) {
  // The size goes first as a u16, then one i32 per offset. The length does not depend on the
  // values, so WriteProjectBody can write the table zeroed and overwrite it in place later.
  WriteU16(s, kExportSectionTableSize);
  for (int32_t offset : offsets) WriteI32(s, offset);
}

// Writes header, description, two check blocks when enciphering, then the imploded body. The check
// blocks depend on the payload's length, so they are filled in afterwards and `out` must be
// seekable. On false `out` may be partly written; the caller has to discard it.
bool WriteExportContainer(TStream& out, double created, const TExportProjectInfo& info, TStream& body,
                          const std::string& exportKey, const std::string& password) {
  const bool encipher = (info.ExportFlags & edEnciphered) != 0;
  const std::string passwordKey = ExportPasswordKey(password);
  TBlowFish exportCipher, passwordCipher;
  if (encipher) {
    // Both keys are tried before anything is written: a file is never left
    // half enciphered for want of a key.
    if (passwordKey.empty()) {
      SetLastErr(srverr::kExportPasswordMissing, 0, srverr::kExportPasswordMissingText);
      return false;
    }
    if (!exportCipher.SetKey(exportKey) || !passwordCipher.SetKey(passwordKey)) return false;
  }
  std::string description;
  // The description is built in memory first, so a failure here leaves `out` untouched. The body
  // must be complete by now, because writing it fills `info`.
  if (!SaveBlockToStr(kExportFormatVersion, rtExportProjectInfo,
                      [&info](TStream& p, uint16_t v) { info.WriteToStream(p, v); }, description))
    return false;
  try {
    WriteFileHeaderAt(out, (info.ExportFlags & edJournal) ? kFileTypeJournal : kFileTypeExport, kExportFormatVersion, 0, created);
    WriteStr(out, description);
    const int64_t checkAt = out.Position();
    if (encipher) {
      // Reserves room for both check blocks, since the payload length is known only after
      // compression. A file that is not enciphered has no such gap: its payload follows the
      // description directly.
      const std::string placeholder(2 * kExportCheckBlockSize, '\0');
      WriteBuffer(out, placeholder.data(), placeholder.size());
    }
    const int64_t payloadAt = out.Position();
    // The body writer leaves the stream at its end; without the rewind nothing of the body would
    // be compressed.
    body.SetPosition(0);
    if (!CompressStream(kCompressImplode, body, out)) return false;
    // Counts imploded bytes, not those of the body: a payload that starts at 300 and ends at 1300
    // gives 1000.
    const int64_t payloadLength = out.Position() - payloadAt;
    if (!encipher) return true;
    std::string first = ExportCheckBlock(static_cast<uint32_t>(payloadLength));
    // Both blocks start as the same plain text, made from the payload length, and differ only in
    // the key they are enciphered with.
    std::string second = first;
    if (!exportCipher.EncryptECB(first.data(), first.size()) ||
        !passwordCipher.EncryptECB(second.data(), second.size()))
      return false;
    out.SetPosition(checkAt);
    WriteBuffer(out, first.data(), first.size());
    WriteBuffer(out, second.data(), second.size());
    // SetKey starts a fresh chain: the payload's CBC chain begins at zero.
    if (!exportCipher.SetKey(exportKey)) return false;
    out.SetPosition(payloadAt);
    // Covers payloadLength bytes from payloadAt on; the header and description before it stay
    // readable without a key.
    return exportCipher.EncryptStream(out, nullptr, payloadLength);
  } catch (const std::exception& e) {
    SetLastErr(srverr::kExportContainerException, 0, fmt::sprintf(srverr::kExportContainerExceptionText, e.what()));
    return false;
  }
}

// ---------------------------------------------------------------------------
// Project body

namespace {

// Offsets are absolute stream positions, so the body has to start at position 0 of its stream.
int32_t Offset(TStream& s) { return static_cast<int32_t>(s.Position()); }

// Walks every row of a project table in id order.
template <typename F>
void EachRow(TDWDataSet* t, const char* idField, F&& visit) {
  // Record numbers start at 1 and follow the index chosen here. The count is read once, so `visit`
  // must not add or delete rows. A row that cannot be reached is skipped, and a return inside
  // `visit` skips just that row.
  t->SetIndexFieldNames(idField);
  const int32_t rows = t->RecordCount();
  for (int32_t row = 1; row <= rows; ++row)
    if (t->SetRecNo(row)) visit();
}

}  // namespace

// Appends the sections one after the other, noting where each starts, and puts the finished table
// at the front last. A section that is left out keeps offset 0, which no written section can have
// because the table itself lies there. Each section gathers the user ids it names in `users`,
// whose own section therefore comes last.
bool TProjectExchange::WriteProjectBody(TStream& s, TExportProjectInfo& info, const TExportRequest& request) {
  // Held until return, so that other holders of this lock cannot change the project between two
  // sections.
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TExportOffsets offsets{};
  WriteExportSectionTable(s, offsets);

  TEnumProject* project = nullptr;
  if (!GetProject(request.ProjectId, project)) return false;
  // Gives the project back on every return below. It is declared after the guard and so destroyed
  // before it: the release still happens under the lock.
  struct TRelease {
    TServerCore* server;
    TEnumProject*& project;
    ~TRelease() { server->ReleaseProject(project); }
  } release{this, project};

  info.Created = Clock.Utc();
  info.Title = project->Name;
  info.ProjectName = project->Name;
  info.Description = project->Description;
  info.NavEntryCount = 0;
  info.ResourceBytes = project->LimitsStatus.ResourceBytes;
  info.SnippetBytes = project->LimitsStatus.SnippetBytes;
  info.HomeServerId = project->HomeServerId;
  // A project without a home server id counts as this server's own, and the next line puts the
  // real id into the description. Without Config nothing counts as own, so `own` also guards the
  // use of Config further down.
  const bool own = Config && (project->HomeServerId == TGuid{} || project->HomeServerId == Config->ServerId);
  if (Config && project->HomeServerId == TGuid{}) info.HomeServerId = Config->ServerId;
  // A copy of another server's project carries that server's name, as its
  // briefcase entry recorded it: an importer files the copy under it.
  info.ServerName = "Unknown";
  if (own) {
    info.ServerName = Config->ServerName;
  } else if (const TBriefcaseItem* copy = Journal ? Journal->ItemById(project->Id) : nullptr;
             copy && !copy->IsFolderEntry() && !copy->SourceServerName.empty()) {
    info.ServerName = copy->SourceServerName;
  }
  if (request.Flags & efEncipher) info.ExportFlags |= edEnciphered;
  if (request.Flags & efNoReExport) info.ExportFlags |= edNoReExport;
  TEnumUser* user = nullptr;
  // With user id 0, or a user that cannot be found, the creator fields stay as they came and
  // edLogin is not set.
  if (request.UserId != 0 && GetUser(request.UserId, user)) {
    info.CreatedBy = user->FullName;
    info.CreatorEmail = user->Email;
    if (request.Flags & efLoginInDescription) {
      // The server keeps only password hashes: the login carries the name.
      info.ImportUserName = user->UserName;
      info.ExportFlags |= edLogin;
    }
    ReleaseUser(user);
  }
  info.ImportPassword.clear();

  // Without a Permissions object the answer is no, and the sections that ask here are left out.
  auto mayView = [&](uint8_t category) {
    return Permissions && Permissions->HasRight(request.UserId, request.ProjectId, category, prView);
  };
  // Rows last modified before this time are left out; one modified exactly then is kept, as the
  // tests use a plain less-than.
  const double since = request.LastModified;
  TExportUsers users(this, request.ProjectId);
  users.Add(project->OwnerId);
  users.Add(project->ModifierId);
  users.Add(project->EditorId);
  users.Add(project->AuthorId);

  // The project, with the request's authentication text; the stored one is
  // not changed.
  {
    TEnumProject copy;
    copy.Assign(*project);
    copy.ImportText = request.AuthText;
    // The mark goes into the exported project record as well as into the description's flags.
    if (request.Flags & efNoReExport) copy.Flags |= pfNoExport;
    offsets[esProject] = Offset(s);
    if (!SaveBlock(s, kRecordVersion, rtProject, [&copy](TStream& p, uint16_t v) { copy.WriteToStream(p, v); }))
      return false;
  }

  if (mayView(pcBookmarks)) {
    TEnumBookmarks list;
    TTableHold t = Table(TServerTable::Bookmarks, request.ProjectId);
    if (!t) return false;
    EachRow(t.Get(), "BookmarkId", [&] {
      TEnumBookmark bookmark;
      if (!BookmarkStore().ReadBookmarkRow(t.Get(), bookmark)) return;
      // Counted before the date test: with 10 readable bookmarks of which 3 changed since, Count1
      // is 10 and the section holds 3. Count3 works the same way for snippets.
      ++info.Count1;
      if (bookmark.LastModified < since) return;
      users.Add(bookmark.CreatorId);
      users.Add(bookmark.ModifierId);
      users.Add(bookmark.FlagUserId);
      users.Add(bookmark.BookmarkedBy);
      for (const auto& comment : bookmark.Comments) users.Add(static_cast<int32_t>(comment.UserId));
      list.AddCopy(bookmark);
    });
    // The rows are copied into `list` by now, so the table need not be held while the section is
    // written.
    t.Release();
    offsets[esBookmarks] = Offset(s);
    if (!list.SaveToStream(s)) return false;
  }

  {
    TEnumURLs list;
    TTableHold t = Table(TServerTable::Nav, request.ProjectId);
    if (!t) return false;
    EachRow(t.Get(), "Id", [&] {
      TEnumUrl entry;
      if (!BookmarkStore().ReadNavRow(t.Get(), entry)) return;
      users.Add(entry.UserId);
      list.AddCopy(entry);
    });
    t.Release();
    // Navigation entries are not filtered by date, so this count, unlike Count1, matches what the
    // section holds.
    info.NavEntryCount = static_cast<uint32_t>(list.Count());
    offsets[esNavigation] = Offset(s);
    if (!list.SaveToStream(s)) return false;
  }

  {
    TBannedUrls list;
    // Opened under a fixed object id instead of the project's: the blocked addresses are not kept
    // per project.
    TTableHold t = Table(TServerTable::BannedUrls, TContentStore::kBannedUrlObject);
    if (!t) return false;
    EachRow(t.Get(), "Id", [&] {
      TBannedURL entry;
      if (!ContentStore().ReadBannedUrlRow(t.Get(), entry) || entry.Modified < since) return;
      users.Add(entry.ModifierId);
      list.AddCopy(entry);
    });
    t.Release();
    offsets[esBlockedUrls] = Offset(s);
    if (!list.SaveToStream(s)) return false;
  }

  if ((request.Flags & efSnippets) && mayView(pcSnippets)) {
    TEnumSnippets list;
    TTableHold t = Table(TServerTable::Snippets, request.ProjectId);
    if (!t) return false;
    EachRow(t.Get(), "SnippetId", [&] {
      TEnumSnippet snippet;
      if (!ContentStore().ReadSnippetRow(t.Get(), snippet)) return;
      ++info.Count3;
      if (snippet.Modified < since) return;
      users.Add(snippet.CreatorId);
      users.Add(snippet.ModifierId);
      list.AddCopy(snippet);
    });
    t.Release();
    offsets[esSnippets] = Offset(s);
    if (!list.SaveToStream(s)) return false;
  }

  // Three cases: all resources of the table, only the documents named in the project's
  // ResourceList, or none. Only the first sets Count2.
  std::vector<int32_t> resourceIds;
  const bool allResources = (request.Flags & efAllResources) && mayView(pcResources);
  if (allResources) {
    TTableHold t = Table(TServerTable::Resources, request.ProjectId);
    if (!t) return false;
    EachRow(t.Get(), "ResourceId", [&] {
      resourceIds.push_back(static_cast<int32_t>(t->GetFieldValue("ResourceId").AsInteger()));
    });
    info.Count2 = static_cast<uint32_t>(resourceIds.size());
  } else if ((request.Flags & efDocumentResources) && mayView(pcBookmarks) && !project->ResourceList.empty()) {
    const std::string& list = project->ResourceList;
    // The list is packed 4-byte ids, as CreateProjectDocument appends them. They are copied out
    // because the string gives no alignment for an int32_t. An incomplete id at the end is
    // ignored: 10 bytes yield two ids.
    for (size_t at = 0; at + 4 <= list.size(); at += 4) {
      int32_t id;
      std::memcpy(&id, list.data() + at, 4);
      resourceIds.push_back(id);
    }
  }
  // An export of all resources writes the section even for an empty table, with a count of 0;
  // otherwise no ids means no section.
  if (allResources || !resourceIds.empty()) {
    offsets[esResources] = Offset(s);
    // The count precedes the entries, so a resource that fails below must fail the whole export;
    // skipping it would make the count wrong.
    WriteU32(s, static_cast<uint32_t>(resourceIds.size()));
    for (int32_t id : resourceIds) {
      std::unique_ptr<TFileStream> file;
      TEnumResource resource;
      if (!ResourceStore().OpenResourceFile(request.ProjectId, id, file, resource)) {
        // A resource without its bytes would import as an empty file.
        // The client learns the resource's own name, never the server's path.
        const std::string name = resource.FileName.empty() ? std::to_string(id) : resource.FileName;
        SetLastErr(srverr::kExportResourceUnreadable, 0,
                   fmt::sprintf(srverr::kExportResourceUnreadableText, name, "it cannot be opened"));
        return false;
      }
      // Changes the local record only. It has to come before the ids are gathered, or the user
      // holding the lock would be added to the exported users.
      if (allResources) {
        resource.LockedBy = 0;
        resource.Flags &= static_cast<uint8_t>(~0x20);
      }
      users.Add(resource.CreatorId);
      users.Add(resource.ModifierId);
      users.Add(resource.LockedBy);
      if (!SaveBlock(s, kRecordVersion, rtResource, [&resource](TStream& p, uint16_t v) { resource.WriteToStream(p, v); }))
        return false;
      const int64_t size = file->Size();
      WriteU32(s, static_cast<uint32_t>(size));
      std::string chunk(64 * 1024, '\0');
      // Copies in pieces of at most 64 KB: 150000 bytes go as 65536, 65536 and 18928. The size is
      // already written, so a short read has to fail, or whatever follows would be read as part of
      // this file.
      for (int64_t left = size; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
        if (file->Read(chunk.data(), want) != want) {
          SetLastErr(srverr::kExportResourceUnreadable, 0,
                     fmt::sprintf(srverr::kExportResourceUnreadableText, resource.FileName, std::strerror(EIO)));
          return false;
        }
        WriteBuffer(s, chunk.data(), want);
        left -= static_cast<int64_t>(want);
      }
    }
  }

  {
    TEnumTours list;
    TTableHold t = Table(TServerTable::Tours, request.ProjectId);
    if (!t) return false;
    EachRow(t.Get(), "TourId", [&] {
      TEnumTour tour;
      if (!ContentStore().ReadTourRow(t.Get(), tour) || tour.Modified < since) return;
      users.Add(tour.CreatorId);
      users.Add(tour.ModifierId);
      list.AddCopy(tour);
    });
    t.Release();
    offsets[esTours] = Offset(s);
    if (!list.SaveToStream(s)) return false;
  }

  {
    TForumPosts list;
    TTableHold t = Table(TServerTable::Forums, request.ProjectId);
    if (!t) return false;
    EachRow(t.Get(), "Id", [&] {
      TForumPost post;
      if (!ContentStore().ReadForumPostRow(t.Get(), post) || post.Modified < since) return;
      users.Add(post.AuthorId);
      users.Add(post.ModifierId);
      list.AddCopy(post);
    });
    t.Release();
    offsets[esForumPosts] = Offset(s);
    if (!list.SaveToStream(s)) return false;
  }

  // Every user the sections name, so that the importing server can map them.
  offsets[esUsers] = Offset(s);
  // Has to stay behind all other sections: only now have they all added their ids.
  if (!SaveBlock(s, kExportFormatVersion, rtExportUsers, [&users](TStream& p, uint16_t v) { users.SaveToStream(p, v); }))
    return false;

  s.SetPosition(0);
  // Same table, same length, now with the real offsets; it overwrites the zeros written at the
  // start and touches no section.
  WriteExportSectionTable(s, offsets);
  s.SetPosition(s.Size());
  return true;
}

// Works in two steps over two temporary files: the plain body, then the container made from it.
// The body file goes away on every return, the container file unless the export succeeds.
// `fileName` is cleared first and set only on success.
bool TProjectExchange::ExportProject(const TExportRequest& request, std::string& fileName) {
  fileName.clear();
  const std::string bodyPath = NewTempFileName("KVR");
  auto fail = [&](uint16_t code, const std::string& path, int error) {
    SetLastErr(code, 0, fmt::sprintf(srverr::kExportCreateFailedText, path, std::strerror(error)));
    return false;
  };
  // EIO stands in when errno is 0, so that the message still gives a reason.
  if (bodyPath.empty()) return fail(srverr::kExportBodyCreateFailed, "KVR", errno ? errno : EIO);
  // Removes its file when it goes out of scope, unless the path was emptied. Each one is declared
  // before the stream on its file, so the stream is closed first.
  struct TUnlink {
    std::string path;
    ~TUnlink() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } bodyGone{bodyPath};
  TFileStream body(bodyPath, TFileStream::OpenReadWrite);
  if (!body.IsOpen()) return fail(srverr::kExportBodyCreateFailed, bodyPath, body.Errno());
  // Filled while the body is written and read by the container afterwards, so these two steps
  // cannot be swapped.
  TExportProjectInfo info;
  try {
    const bool written = (request.Flags & efJournal) ? WriteJournalBody(body, info, request)
                                                     : WriteProjectBody(body, info, request);
    if (!written) return false;
  } catch (const std::exception& e) {
    SetLastErr(srverr::kExportBodyException, 0, fmt::sprintf(srverr::kExportBodyExceptionText, e.what()));
    return false;
  }
  const std::string outPath = NewTempFileName("KVR");
  if (outPath.empty()) return fail(srverr::kExportFileCreateFailed, "KVR", errno ? errno : EIO);
  TUnlink outGone{outPath};
  {
    TFileStream out(outPath, TFileStream::OpenReadWrite);
    if (!out.IsOpen()) return fail(srverr::kExportFileCreateFailed, outPath, out.Errno());
    if (!WriteExportContainer(out, Clock.Local(), info, body, Settings.ExportKeyText, request.Password))
      return false;
  }
  fileName = outPath;
  // An empty path disarms the removal: from here on the file belongs to the caller.
  outGone.path.clear();
  return true;
}
