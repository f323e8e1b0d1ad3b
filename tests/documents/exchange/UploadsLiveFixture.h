// A project server in the test process on a free loopback port for the
// upload tests: the administrator "admin" (made once), the user "ann" with
// view and add rights on resources. Each test logs a writer on (its hub the
// main hub) with a project of its own, and uploads through the real upload
// operations into a stand-in of the edit manager's steps that sends the
// job's bytes as they are (ResourcePut and its chunks). A second client
// reads what was stored.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "core/records/RecordCollection.h"
#include "documents/exchange/ResourceUploads.h"
#include "rpc/ReplicasProject.h"
#include "rpc/ReplicatedCollection.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"
#include "server/ResourceStore.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"

namespace uploadslive {

using testsupport::Pump;
using testsupport::TLiveClient;

// What reached the steps of one job (its stream read out).
struct TStartedUpload {
  int32_t ProjectId = 0;
  TEnumResource Resource;
  std::string Category, Password, LocalFile, MadeFile, TransferFile, Bytes;
  uint32_t Flags = 0;
};

// The manager's steps as a plain upload: no compression, no cipher.
class TPlainUploadSteps : public IUploadSteps {
 public:
  explicit TPlainUploadSteps(TBrowserClient& client) : fClient(client) {}
  void StartUpload(std::unique_ptr<TUploadJob> job) override {
    TStartedUpload started{job->ProjectId, job->Resource, job->Category,     job->Password,
                           job->LocalFile, job->MadeFile, job->TransferFile, {},
                           job->Flags};
    char buffer[4096];
    while (size_t n = job->Source->Read(buffer, sizeof buffer)) started.Bytes.append(buffer, n);
    TEnumResource sent = job->Resource;
    sent.Size = static_cast<int32_t>(started.Bytes.size());
    const uint32_t tag = NextRequestId();
    fClient.ResourcePut(tag, job->ProjectId, RecordText(sent), job->Category, 0);
    for (size_t at = 0; at < started.Bytes.size(); at += sizeof buffer)
      fClient.AsyncData(tag, started.Bytes.substr(at, sizeof buffer));
    fClient.AsyncData(tag, "");
    // The job ends: only the file it made goes.
    job->Source.reset();
    if (!job->MadeFile.empty()) std::remove(job->MadeFile.c_str());
    if (!job->TransferFile.empty()) std::remove(job->TransferFile.c_str());
    Started.push_back(std::move(started));
  }
  void EndUploadsOf(int32_t projectId, int32_t resourceId) override { Ended.emplace_back(projectId, resourceId); }

  std::vector<TStartedUpload> Started;
  std::vector<std::pair<int32_t, int32_t>> Ended;

 private:
  TBrowserClient& fClient;
};

// Failures posted on a hub as resource job event 0x0B.
class TPostedFailures {
 public:
  explicit TPostedFailures(THooks& hub)
      : fHub(hub), fHandler(MakeHookFn(this, &kTag, [this](int32_t code, intptr_t data, const std::string& text) {
          if (((code >> 8) & 0xFF) != 0x0B) return;
          TDoErrorRec error;
          StrToErrorRec(text, error);
          Jobs.push_back(data);
          Errors.push_back(error);
        })) {
    fHub.AddHook(hkResourceJob, fHandler);
  }
  ~TPostedFailures() { fHub.RemoveHook(fHandler); }
  // Waits for the next failure; false when none came.
  bool Arrived(size_t count = 1) {
    return Pump([&] { return Errors.size() >= count; });
  }

  std::vector<TDoErrorRec> Errors;
  std::vector<intptr_t> Jobs;

 private:
  static inline const char kTag = 0;
  THooks& fHub;
  THookEvent fHandler;
};

class UploadsLive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testsupport::PrepareServer("uploads"));
    Port = testsupport::ListenOnFreeLoopbackPort();
    Server = new TBrowserServer;
    ASSERT_TRUE(testsupport::StartServer(*Server)) << LastErr().Text;
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    ASSERT_TRUE(admin.NewAccount("ann", "annpw"));
    TLiveClient ann;
    ASSERT_TRUE(ann.ConnectAndLogon(Address(), "ann", "annpw"));
    AnnId = ann.UserId;
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
    CmdLine().UseProcessArguments();
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(Port); }

  void SetUp() override {
    SetMainHub(&Writer.Hub());
    ASSERT_TRUE(Writer.ConnectAndLogon(Address(), "admin", "secret"));
    Writer.Api.User.Id = Writer.UserId;
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    Project = Writer.NewProject("Lens " + test);
    ASSERT_GT(Project, 0);
  }
  void TearDown() override {
    ClearModalAnswers();
    SetMainHub(nullptr);
  }

  // Gives ann view and add rights on the project's resources.
  void LetAnnAdd() {
    Writer.Grant(AnnId, Project, pcProjectAccess, prView);
    Writer.Grant(AnnId, Project, pcResources, prView | prAdd);
  }

  // The project's resources as a second client reads them.
  std::vector<TEnumResource> ReadByAnotherClient() {
    EXPECT_TRUE(Writer.Sync());
    TLiveClient reader;
    EXPECT_TRUE(reader.ConnectAndLogon(Address(), "admin", "secret"));
    TEnumResources2 list(TReplicaContext{&reader.Api, &reader.Hub(), nullptr, nullptr});
    list.SetProject(Project, "");
    EXPECT_TRUE(Pump([&] { return list.IsComplete(); }));
    std::vector<TEnumResource> rows;
    for (const auto& item : list.Items()) rows.push_back(*item);
    list.SetProject(0, "");
    return rows;
  }
  // The content of a stored resource (after the file header).
  std::string StoredContent(const TEnumResource& resource) {
    std::string path;
    if (!StoredResourcePath(*Server, Project, StoredFileName(resource), path)) return {};
    TFileStream in(path, TFileStream::OpenRead);
    std::string bytes;
    char buffer[4096];
    while (size_t n = in.Read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes.size() >= kFileHeaderSize ? bytes.substr(kFileHeaderSize) : std::string();
  }

  static inline TBrowserServer* Server = nullptr;
  static inline int Port = 0;
  static inline int32_t AnnId = 0;
  TLiveClient Writer;
  int32_t Project = 0;
  TPlainUploadSteps Steps{Writer.Api};
  TPostedFailures Failures{Writer.Hub()};
  TResourceUploads Uploads{{Writer.Api, Steps, nullptr}};
};

}  // namespace uploadslive
