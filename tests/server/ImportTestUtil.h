// Helpers of the import tests: a project filled with one of everything an
// export carries, export files written by the server itself, and export
// files laid out by hand at older format versions.
#pragma once

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "TasksStatsTestUtil.h"
#include "core/Compress.h"
#include "core/FileHeader.h"
#include "core/FileUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumURLs.h"
#include "core/records/ForumPosts.h"
#include "server/CanonicalDump.h"
#include "server/ExportUsers.h"
#include "server/ProjectExport.h"
#include "server/ProjectImport.h"
#include "server/ProjectProperties.h"
#include "server/ResourceFiles.h"
#include "server/ServerErrors.h"
#include "server/ServerSettings.h"
#include "TestFiles.h"

namespace servertest {

// The files of a folder, sorted, without the journal and undo log the
// table engine keeps beside a table it has written while the table is open:
// they come and go with the table, not with what was stored.
inline std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  auto engineSideFile = [](const std::string& name) {
    for (const std::string& end : {std::string(".journal"), std::string(".undo")})
      if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) return true;
    return false;
  };
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.' && !engineSideFile(e->d_name)) names.push_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A container around a body, laid out as a writer of `version` did: the
// description only above 48; older bodies as given.
inline std::string ContainerOf(uint16_t version, const std::string& body, const TExportProjectInfo& info = {}) {
  TMemoryStream out;
  WriteFileHeaderAt(out, kFileTypeExport, version, 0, 46000);
  if (version > 48) {
    std::string description;
    SaveBlockToStr(120, rtExportProjectInfo, [&info](TStream& p, uint16_t v) { info.WriteToStream(p, v); },
                   description);
    WriteStr(out, description);
  }
  TMemoryStream in(body);
  CompressStream(kCompressImplode, in, out);
  return out.TakeData();
}

// A body laid out by hand: the section table, the project record, then each
// section put after the last; Bytes writes the table again with their
// offsets.
class TBodyBuilder {
 public:
  explicit TBodyBuilder(const TEnumProject& project) {
    WriteExportSectionTable(fBody, fOffsets);
    fOffsets[esProject] = static_cast<int32_t>(fBody.Position());
    SaveBlock(fBody, kRecordVersion, rtProject, [&](TStream& p, uint16_t v) { project.WriteToStream(p, v); });
  }
  void Put(TExportSection section, const std::string& bytes) {
    fOffsets[section] = static_cast<int32_t>(fBody.Position());
    WriteBuffer(fBody, bytes.data(), bytes.size());
  }
  template <class TList>
  void PutList(TExportSection section, TList& list) {
    TMemoryStream s;
    list.SaveToStream(s);
    Put(section, s.TakeData());
  }
  std::string Bytes() {
    fBody.SetPosition(0);
    WriteExportSectionTable(fBody, fOffsets);
    return fBody.TakeData();
  }

 private:
  TMemoryStream fBody;
  TExportOffsets fOffsets{};
};

// A body by hand: the project `project`, one bookmark by users 501 and 777
// (777 is not listed), a users section listing 501 twice as `user` of the
// server `server`, and, when `brokenForum`, a forum section that cannot be
// read (after all the rest).
inline std::string BodyByUser(const std::string& project, const std::string& user, const TGuid& server,
                              bool brokenForum = false) {
  TEnumProject record;
  record.Name = project;
  TBodyBuilder body(record);
  TEnumBookmarks list;
  TEnumBookmark b;
  b.Id = 4;
  b.Url = "http://x.example/";
  b.Status = 1;
  b.CreatorId = 501;
  b.ModifierId = 777;
  list.AddCopy(b);
  body.PutList(esBookmarks, list);
  std::string users;
  SaveBlockToStr(kRecordVersion, rtExportUsers, [&](TStream& p, uint16_t) {
    WriteU32(p, 2);
    for (int i = 0; i < 2; ++i) {
      WriteI32(p, 501);
      for (const std::string& text : {user, user + " Far", user + "@far.example", std::string()}) WriteStr(p, text);
      WriteF64(p, 0.25);
      WriteGuid(p, server);
      WriteGuid(p, TGuid{0xBBBB, 1, 2, {3}});
    }
  }, users);
  body.Put(esUsers, users);
  if (brokenForum) {
    TMemoryStream junk;
    WriteStr(junk, "not a forum list");
    body.Put(esForumPosts, junk.TakeData());
  }
  return body.Bytes();
}

// The list as its writer lays it out, except that record `damaged` (from 1)
// is overwritten with 0xFF bytes: its envelope is sound, its own reader
// fails on it. For lists with the common head (u32 largest count).
template <class TList>
std::string ListWithDamagedRecord(const TList& list, int damaged) {
  TMemoryStream s;
  SaveBlock(s, kRecordVersion, list.ListTag(), [&](TStream& p, uint16_t v) {
    WriteU32(p, static_cast<uint32_t>(list.Count()));
    WriteU32(p, static_cast<uint32_t>(list.Count()));
    int at = 0;
    for (const auto& item : list.Items()) {
      const bool spoilt = ++at == damaged;
      SaveBlock(p, v, list.ItemTag(), [&](TStream& q, uint16_t w) {
        TMemoryStream record;
        item->WriteToStream(record, w);
        std::string bytes = record.TakeData();
        if (spoilt) bytes.assign(bytes.size(), '\xFF');
        WriteBuffer(q, bytes.data(), bytes.size());
      });
    }
  });
  return s.TakeData();
}

// A body by hand: a project named `name` and three bookmarks, of which the
// second is damaged (ListWithDamagedRecord), or, with `inSnippets`, one
// sound bookmark and three snippets of which the second is damaged.
inline std::string DamagedRecordBody(const std::string& name, bool inSnippets = false) {
  TEnumProject project;
  project.Name = name;
  TBodyBuilder body(project);
  TEnumBookmarks bookmarks;
  TEnumSnippets snippets;
  for (int32_t id = 1; id <= 3; ++id) {
    TEnumBookmark b;
    b.Id = id;
    b.Url = "http://damaged.example/" + std::to_string(id);
    b.Status = 1;
    if (id == 1 || !inSnippets) bookmarks.AddCopy(b);
    TEnumSnippet snippet;
    snippet.Id = id;
    snippet.Content = "snippet " + std::to_string(id);
    snippets.AddCopy(snippet);
  }
  if (inSnippets) {
    body.PutList(esBookmarks, bookmarks);
    body.Put(esSnippets, ListWithDamagedRecord(snippets, 2));
  } else {
    body.Put(esBookmarks, ListWithDamagedRecord(bookmarks, 2));
  }
  return body.Bytes();
}

// With CV_WRITE_IMPORT_SEEDS set, a body becomes a seed of the body fuzzer:
// its first byte picks the version (25, 61, 115, 120) and, with 4 added, an
// administrator as the importing user; the body follows.
inline void WriteBodySeed(const std::string& name, uint8_t versionIndex, const std::string& body) {
  if (!std::getenv("CV_WRITE_IMPORT_SEEDS")) return;
  std::ofstream(std::string(CV_TESTS_SOURCE_DIR) + "/../fuzz/corpus/export_body/" + name, std::ios::binary)
      << static_cast<char>(versionIndex) << body;
}

class ImportTest : public TasksStatsTest {
 protected:
  void SetUp() override {
    TasksStatsTest::SetUp();
    // Olga may add projects to the top folder; Pete may not.
    OnServer([&] { Server->StorePermissions({{OlgaId, 1, pcProjectAccess, prView | prAdd}}); });
  }
  void TearDown() override {
    for (const std::string& path : fFiles) ::unlink(path.c_str());
    TasksStatsTest::TearDown();
  }

  std::string SaveFile(const std::string& bytes) {
    const std::string path = NewTempFileName("imptest");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fFiles.push_back(path);
    return path;
  }

  // One of everything in project P, by Olga (comments by Pete).
  struct TFilled {
    int32_t Bookmark = 0, Resource = 0, Snippet = 0;
  };
  TFilled Fill() {
    TFilled ids;
    ids.Bookmark = AddLink(P, "http://a.example/", 1, 45000);
    AddLink(P, "http://b.example/", 1, 45000);
    OnServer([&] {
      TEnumBookmark b;
      ASSERT_TRUE(Server->GetBookmark(P, ids.Bookmark, b));
      b.CreatorId = OlgaId;
      TBookmarkCommentRec comment;
      comment.Id = 1;
      comment.Text = "nice";
      comment.UserId = static_cast<uint32_t>(PeteId);
      b.Comments.push_back(comment);
      ASSERT_TRUE(Server->SaveBookmark(P, b, false));
      {
        TTableHold t = Server->Table(TServerTable::Nav, P);
        TEnumUrl entry;
        entry.Url = "http://a.example/";
        entry.UserId = static_cast<uint16_t>(OlgaId);
        ASSERT_TRUE(Server->AppendNavEntry(t.Get(), entry));
      }
      for (const char* pattern : {"ads.example", "  "}) {
        TBannedURL blocked;
        blocked.UrlPattern = pattern;
        blocked.ModifierId = OlgaId;
        blocked.Modified = 45000;
        ASSERT_TRUE(Server->SaveBannedUrl(nullptr, TBrowserServer::kBannedUrlObject, false, blocked));
      }
      TEnumSnippet snippet;
      snippet.Content = "a clipped sentence";
      snippet.CreatorId = OlgaId;
      snippet.CategoryId = 1;
      snippet.Modified = 45000;
      ASSERT_TRUE(Server->SaveSnippet(nullptr, P, false, snippet));
      ids.Snippet = snippet.Id;
      TEnumResource resource;
      resource.FileName = "stored.dat";
      SetAddedFileName(resource, "../../etc/notes.txt");
      resource.CreatorId = OlgaId;
      resource.Modified = 45000;
      ASSERT_TRUE(Server->SaveResourceRow(P, resource, false));
      ids.Resource = resource.Id;
      const std::string path = Server->ResourceFilePath(P, "stored.dat");
      ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
      std::ofstream(path, std::ios::binary) << "resource bytes";
      TEnumTour tour;
      tour.Name = "walk";
      tour.CreatorId = OlgaId;
      tour.Modified = 45000;
      for (auto [kind, item] : {std::pair<uint8_t, int32_t>{1, ids.Bookmark}, {2, ids.Resource}, {1, 9999}}) {
        auto site = std::make_unique<TEnumTourSite>();
        site->SiteId = static_cast<uint16_t>(tour.Sites.size() + 1);
        site->ItemKind = kind;
        site->ItemId = static_cast<uint32_t>(item);
        tour.Sites.push_back(std::move(site));
      }
      tour.SiteCount = 3;
      ASSERT_TRUE(Server->SaveTour(nullptr, P, false, tour));
      TForumPost topic;
      topic.Title = "topic";
      topic.AuthorId = OlgaId;
      topic.Modified = 45000;
      ASSERT_TRUE(Server->SaveForumPost(nullptr, P, false, topic));
      TForumPost reply;
      reply.Title = "reply";
      reply.ParentId = topic.Id;
      reply.AuthorId = PeteId;
      reply.Modified = 45000;
      ASSERT_TRUE(Server->SaveForumPost(nullptr, P, false, reply));
      topic.Replies.Add(reply.Id);
      ASSERT_TRUE(Server->SaveForumPost(nullptr, P, false, topic));
      THeldProject project(*Server, P);
      project->ResourceList.assign(reinterpret_cast<const char*>(&ids.Resource), 4);
      ASSERT_TRUE(Server->SaveProject(*project, false));
    });
    return ids;
  }

  // The server's own export of P as Olga; the file's bytes.
  std::string Export(uint16_t flags, const std::string& password = "") {
    std::string bytes;
    OnServer([&] {
      TExportRequest request;
      request.ProjectId = P;
      request.Flags = flags;
      request.Password = password;
      request.UserId = OlgaId;
      std::string fileName;
      ASSERT_TRUE(Server->ExportProject(request, fileName)) << LastErr().Text;
      bytes = ReadFile(fileName);
      ::unlink(fileName.c_str());
    });
    return bytes;
  }

  // Imports the bytes as the user into the folder; the new id (0 on failure,
  // with the error in `error`).
  int32_t Import(const std::string& bytes, int32_t userId, int32_t folderId = 1, uint16_t flags = 0,
                 const std::string& password = "", std::vector<int32_t> groups = {}, TDoErrorRec* error = nullptr) {
    int32_t id = 0;
    const std::string path = SaveFile(bytes);
    OnServer([&] {
      TImportProjectRequest request;
      request.FolderId = folderId;
      request.UserId = userId;
      request.Flags = flags;
      request.Password = password;
      request.Groups = groups;
      request.FileName = path;
      ClearLastErr();
      if (!Server->ImportProject(request, id)) {
        id = 0;
        if (error) *error = LastErr();
      }
    });
    return id;
  }

  int32_t Rows(TServerTable table, int32_t projectId) {
    int32_t n = -1;
    OnServer([&] {
      TTableHold t = Server->Table(table, projectId);
      n = t ? t->RecordCount() : -1;
    });
    return n;
  }

  // The database as text; `touched` names a folder whose row may differ in
  // its time of change only (a project filed into it and taken out again).
  std::string Dump(int32_t touched = 0) {
    std::string text;
    OnServer([&] { text = CanonicalDumpText(*Server); });
    const std::string row = "Folders.dat|FolderID=" + std::to_string(touched) + "|LastModified=";
    const size_t at = text.find(row);
    if (touched != 0 && at != std::string::npos) {
      const size_t from = at + row.size();
      text.erase(from, text.find('|', from) - from);
    }
    // The server writes its configuration again whenever it saves its state
    // (a session's start or end may do so), which changes the rows' times
    // and places: those rows count by content only, sorted, at the end.
    std::string rest, config;
    std::vector<std::string> configRows;
    for (size_t line = 0; line < text.size();) {
      const size_t end = std::min(text.find('\n', line), text.size());
      std::string row = text.substr(line, end - line);
      line = end + 1;
      if (row.rfind("Config.dat|", 0) != 0) {
        rest += row + "\n";
        continue;
      }
      const size_t field = row.find("|LastModified=");
      if (field != std::string::npos) row.erase(field + 14, row.find('|', field + 14) - (field + 14));
      configRows.push_back(row);
    }
    std::sort(configRows.begin(), configRows.end());
    for (const std::string& row : configRows) config += row + "\n";
    text = rest + config;
    return text;
  }

  std::vector<std::string> fFiles;
};

}  // namespace servertest
