// Helpers of the resource-operation tests: a project with two ordinary
// users and an administrator on recorded sessions, rights granted entry by
// entry, resources stored straight through the server, and the client's
// side of an upload and a download driven chunk by chunk.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "StreamTestUtil.h"
#include "core/FileHeader.h"
#include "core/HookIds.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/Permissions.h"
#include "server/ProjectProperties.h"
#include "server/ResourceFiles.h"
#include "server/ServerErrors.h"
#include "TestFiles.h"

namespace servertest {

inline std::string StoredBytes(const std::string& content) {
  TMemoryStream s;
  WriteFileHeader(s, kFileTypeResource, 120, 0);
  WriteBuffer(s, content.data(), content.size());
  return s.TakeData();
}

inline std::string Pattern(size_t size, int seed = 1) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
  return bytes;
}

inline bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Error records a session received on the error channel, by code.
inline std::vector<TDoErrorRec> ErrorsOf(const TMessageLog& log) {
  std::vector<TDoErrorRec> out;
  for (const TMessage& m : log.WithCode(chError)) {
    TDoErrorRec rec;
    EXPECT_TRUE(StrToErrorRec(m.Text, rec));
    out.push_back(rec);
  }
  return out;
}

inline TDoErrorRec ErrorIn(const TMessage& m) {
  TDoErrorRec rec;
  EXPECT_TRUE(StrToErrorRec(m.Text, rec));
  return rec;
}

inline int32_t IdIn(const std::string& text) {
  TMemoryStream s(text);
  return s.Size() >= 4 ? ReadI32(s) : 0;
}

class ResourceTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    OnServer([&] { Project = Server->CreateFolder(1, 0, 0, "Field Study", fkProject); });
    ASSERT_GT(Project, 0);
    Ann = LoggedOn(AnnLog);
    Bob = LoggedOn(BobLog);
    Admin = LoggedOn(AdminLog, true);
    AddRecorder(9200);
  }

  int32_t UserOf(TRecordedSession* s) {
    int32_t id = 0;
    OnServer([&] { id = s->User->Id; });
    return id;
  }
  void Grant(TRecordedSession* s, int32_t project, uint8_t rights, uint8_t category = pcResources) {
    const int32_t user = UserOf(s);
    OnServer([&] { Server->StorePermissions({{user, project, category, rights}}); });
  }
  void GrantAll(TRecordedSession* s, int32_t project) { Grant(s, project, prView | prAdd | prDelete | prModify); }
  int32_t NewProject(const std::string& name) {
    int32_t id = 0;
    OnServer([&] { id = Server->CreateFolder(1, 0, 0, name, fkProject); });
    EXPECT_GT(id, 0);
    return id;
  }

  // A resource stored through the server (no rights asked); its id.
  int32_t Store(int32_t project, const std::string& content, const std::string& description, uint8_t flags = 0,
                int32_t creator = 0, const std::string& storedBytes = {}) {
    TEnumResource r;
    r.Description = description;
    r.Flags = flags;
    r.CreatorId = creator;
    r.FileName = description + ".txt";
    OnServer([&] {
      THeldProject held(*Server, project);
      ASSERT_TRUE(held);
      TMemoryStream source(storedBytes.empty() ? StoredBytes(content) : storedBytes);
      ASSERT_TRUE(Server->StoreResourceFile(*held, creator, source, 0, {}, r)) << LastErr().Text;
      // StoreResourceFile keeps the flags of a stored row only: set them here.
      r.Flags = flags;
      ASSERT_TRUE(Server->SaveResource(nullptr, project, false, r));
      Server->SaveProject(*held, false);
    });
    return r.Id;
  }
  TEnumResource Row(int32_t project, int32_t id, bool* found = nullptr) {
    TEnumResource r;
    OnServer([&] {
      const bool ok = Server->FindResource(project, id, r);
      if (found) *found = ok;
    });
    return r;
  }
  std::string StoredFileOf(int32_t project, int32_t id) {
    return ReadFile(DbFolder() + std::to_string(project) + "res/" + Row(project, id).FileName);
  }
  uint32_t ResourceBytes(int32_t project) {
    uint32_t bytes = 0;
    OnServer([&] {
      THeldProject held(*Server, project);
      if (held) bytes = held->LimitsStatus.ResourceBytes;
    });
    return bytes;
  }
  void SetResourceBytes(int32_t project, uint32_t bytes) {
    OnServer([&] {
      THeldProject held(*Server, project);
      ASSERT_TRUE(held);
      held->LimitsStatus.ResourceBytes = bytes;
      ASSERT_TRUE(Server->SaveProject(*held, false));
    });
  }
  void SetLimit(uint32_t bytes) {
    OnServer([&] {
      Server->Config->Limits.LimitsOn = 1;
      Server->Config->Limits.ResourcesLimit = bytes;
    });
  }

  // The client's side of an upload: ResourcePut, the chunks, the empty
  // chunk. The messages of the upload's handle, in order.
  std::vector<TMessage> Upload(TRecordedSession* s, TMessageLog& log, uint32_t handle, int32_t project,
                               const TEnumResource& record, const std::string& content, size_t chunk = 4096,
                               const std::string& category = {}, int32_t flags = 0) {
    OnServer([&] {
      s->ResourcePut(handle, project, RecordText(record), category, flags);
      bool ready = false;
      for (const TMessage& m : WithValue(log, handle)) ready = ready || m.Code == kReady;
      if (!ready) return;
      for (size_t at = 0; at < content.size(); at += chunk) s->AsyncData(handle, content.substr(at, chunk));
      s->AsyncData(handle, "");
    });
    return WithValue(log, handle);
  }
  // The new id of an upload's messages, 0 when it was not stored.
  static int32_t StoredId(const std::vector<TMessage>& messages) {
    for (const TMessage& m : messages)
      if (m.Code == kStored) return IdIn(m.Text);
    return 0;
  }
  static const TMessage* Refusal(const std::vector<TMessage>& messages, int32_t code) {
    for (const TMessage& m : messages)
      if (m.Code == code) return &m;
    return nullptr;
  }

  // The client's side of a download: ResourceGet, then a step per chunk.
  // The content received, with the chunks counted.
  std::string Download(TRecordedSession* s, TMessageLog& log, uint32_t handle, int32_t project, int32_t id,
                       uint8_t lock = 0, int* chunks = nullptr) {
    OnServer([&] { s->ResourceGet(handle, project, id, lock); });
    std::vector<TMessage> all = WithValue(log, handle);
    std::string content;
    int count = 0;
    if (Chunks(all, chResourceDownload).empty()) return "<refused>";
    for (const TMessage& m : Drive(s, log, handle, chResourceDownload)) {
      if (!IsChunk(m, chResourceDownload)) continue;
      content += m.Text;
      ++count;
    }
    if (chunks) *chunks = count;
    OnServer([&] { s->AsyncCancel(handle); });
    return content;
  }

  static constexpr int32_t kReady = 0x8010, kStored = 0x0F10, kUploadRefused = 0x0B10, kDownloadRefused = 0x0B07;
  int32_t Project = 0;
  TRecordedSession *Ann = nullptr, *Bob = nullptr, *Admin = nullptr;
  std::shared_ptr<TMessageLog> AnnLog, BobLog, AdminLog;
};

}  // namespace servertest
