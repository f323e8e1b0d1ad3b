// Helpers of the briefcase journal tests: requests built by the real client
// and served to a session over a loop-back connection (so the request being
// served is current, as from the network), a briefcase copy seeded on the
// test server, and replays of journal bytes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SessionTestUtil.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectRecords.h"
#include "rpc/BrowserClient.h"
#include "rpc/ServerStubs.h"
#include "rpc/orpc.h"
#include "server/OBriefcaseJournal.h"
#include "server/RecordBlobs.h"
#include "server/ReplayPassword.h"
#include "server/ServerErrors.h"

namespace servertest {

// A client that keeps the request packets it builds instead of sending them.
class TPacketClient : public TBrowserClient {
 public:
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    Packets.push_back(std::move(packet));
    return true;
  }
  std::vector<std::unique_ptr<TRPCData>> Packets;
};

// The packets one call of the client makes.
inline std::vector<std::unique_ptr<TRPCData>> PacketsOf(const std::function<void(IBrowserClient&)>& call) {
  TPacketClient client;
  call(client);
  return std::move(client.Packets);
}

// A session of the test server served over a loop-back connection with the
// server's stubs. Create, use and free on the test thread; the work runs on
// the server thread.
class TLiveSession {
 public:
  TLiveSession(ServerTest& test, TBrowserServer& server) : fTest(test), fServer(server) {
    Log = std::make_shared<TMessageLog>();
    Run([&] {
      fLoop = std::make_unique<TRPC>();
      TStubServices services;
      services.Session = [this](TRPC&, uint32_t context) -> IBrowserClient* {
        return fSession && context == fSession->Handle() ? fSession : nullptr;
      };
      services.Connect = [](TRPC&, const std::string&) {};
      services.CloseSession = [](TRPC&, uint32_t) {};
      fLoop->SetHandlers(0, kServerStubCount - 1, MakeServerStubs(services));
      auto session = std::make_unique<TRecordedSession>(fServer, Log);
      fSession = session.get();
      fHandle = fSession->Handle();
      fSession->SetRPC(fLoop.get());
      fServer.AddSession(std::move(session));
    });
  }
  ~TLiveSession() {
    Run([&] {
      fServer.FreeSession(fHandle);
      fLoop.reset();
    });
  }
  // Logs the user on without messages.
  void SetUser(int32_t userId) {
    Run([&] {
      TEnumUser* user = nullptr;
      ASSERT_TRUE(fServer.GetUser(userId, user));
      fSession->SetUser(user);
      fSession->Connection.UserId = static_cast<uint16_t>(userId);
    });
  }
  // Serves the requests the call makes, as they would come from the client.
  void Send(const std::function<void(IBrowserClient&)>& call) {
    std::vector<std::unique_ptr<TRPCData>> packets = PacketsOf(call);
    Run([&] {
      for (auto& packet : packets) {
        packet->SetContext(fHandle);
        fLoop->DispatchNow(*packet);
      }
    });
  }
  TRecordedSession* Session() const { return fSession; }
  std::shared_ptr<TMessageLog> Log;

 private:
  void Run(const std::function<void()>& work) {
    fServer.RunInThread([&] {
      work();
      return 1;
    });
  }

  ServerTest& fTest;
  TBrowserServer& fServer;
  std::unique_ptr<TRPC> fLoop;
  TRecordedSession* fSession = nullptr;
  uint32_t fHandle = 0;
};

inline std::string SnippetText(const std::string& content, int32_t id = 0) {
  TEnumSnippet snippet;
  snippet.Id = id;
  snippet.Content = content;
  return RecordText(snippet);
}

// A briefcase copy on the test server of another project of the same
// server: the journal of the copy replays onto the source here.
class JournalTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Admin = NewUser("admin", "pw", true);
    Owner = NewUser("owner", "secret");
    Other = NewUser("other", "pw");
    OnServer([&] {
      Source = Server->CreateFolder(1, Admin, 0, "Source Study", fkProject);
      Copy = Server->CreateFolder(1, Owner, 0, "Source Study (briefcase)", fkProject);
      for (int32_t user : {Owner, Other}) {
        Server->GrantOwnerRights(user, Source);
        Server->GrantOwnerRights(user, Copy);
      }
      AddBriefcaseItem(Copy, Owner, Source);
    });
    ASSERT_NE(Source, 0);
    ASSERT_NE(Copy, 0);
  }

  // Lists a project as a briefcase copy of `source` of this server (server thread).
  void AddBriefcaseItem(int32_t id, int32_t owner, int32_t source) {
    TBriefcaseItem item;
    item.Id = id;
    item.OwnerUserId = owner;
    item.SourceProjectId = source;
    item.SourceProjectName = "Source Study";
    item.SourceServerName = "Home";
    item.SourceServerGUID = Server->Config->ServerId;
    Server->Journal->Merge(item);
  }

  // A live session of the user with the project open.
  std::unique_ptr<TLiveSession> Open(int32_t userId, int32_t projectId) {
    auto live = std::make_unique<TLiveSession>(*this, *Server);
    live->SetUser(userId);
    live->Send([&](IBrowserClient& c) {
      c.OpenProject(projectId, 1);
      c.OpenProject(projectId, 2);
    });
    return live;
  }

  std::string JournalBytes(int32_t projectId) {
    std::string bytes;
    OnServer([&] {
      TMemoryStream s;
      if (Server->Journal->CopyJournal(projectId, s)) bytes = s.TakeData();
    });
    return bytes;
  }

  struct TReplayResult {
    bool Ok = false;
    int32_t ProjectId = 0;
    TDoErrorRec Error;
  };
  // One run of a replay of journal bytes on the test server as the
  // importing user; `step` takes a password step's question and answer.
  TReplayResult ReplayRun(const std::string& bytes, int32_t importer, uint32_t flags, const std::string& userName,
                          const std::string& password, TReplayPassword& step) {
    TReplayResult result;
    OnServer([&] {
      TExportProjectInfo info = Described;
      info.HomeServerId = Server->Config->ServerId;
      info.ProjectName = "Source Study";
      TMemoryStream s(bytes);
      Server->Journal->ReplayUserId = importer;
      ClearLastErr();
      result.Ok = Server->Journal->Replay(s, 120, userName, password, flags, result.ProjectId, info, &step);
      result.Error = LastErr();
      Server->Journal->ReplayUserId = 0;
    });
    return result;
  }
  // The password step's answer, worked out here in a worker's place.
  void AnswerPasswordStep(TReplayPassword& step) {
    step.Verdict = TPasswordChecks::Verdict(step.Check, Server->Settings);
    step.Answered = true;
  }
  // Replays journal bytes on the test server as the importing user: a
  // replay that stops at a password step is answered and run again.
  TReplayResult Replay(const std::string& bytes, int32_t importer, uint32_t flags = 0,
                       const std::string& userName = {}, const std::string& password = {}) {
    TReplayPassword step;
    TReplayResult result = ReplayRun(bytes, importer, flags, userName, password, step);
    if (!step.Stopped()) return result;
    AnswerPasswordStep(step);
    return ReplayRun(bytes, importer, flags, userName, password, step);
  }

  // The id map stored for a journal file (its first 16 bytes are its GUID).
  std::vector<TJournalIdRec> StoredIdMap(const std::string& journal) {
    std::vector<TJournalIdRec> map;
    OnServer([&] {
      std::string blob;
      if (!Server->GetBriefcaseBlob(GuidFromBytes(journal.data()), blob)) return;
      LoadBlockFromStr(blob, rtChangeFile, [&map](TStream& s, uint16_t) {
        const uint32_t n = ReadU32(s);
        for (uint32_t i = 0; i < n; ++i) {
          TJournalIdRec rec;
          rec.Kind = ReadU8(s);
          ReadU8(s);
          ReadU16(s);
          rec.Secondary = ReadI32(s);
          rec.OldId = ReadI32(s);
          rec.NewId = ReadI32(s);
          map.push_back(rec);
        }
      });
    });
    return map;
  }

  int32_t Admin = 0, Owner = 0, Other = 0;
  int32_t Source = 0, Copy = 0;
  // The export description replays are given (its server and project are
  // always this server's source project).
  TExportProjectInfo Described;
};

// A journal file made by hand: header and one entry per packet (no ids).
inline std::string ForgedJournal(int32_t source, int32_t local, const std::vector<std::function<void(IBrowserClient&)>>& calls,
                          uint8_t tag = 1) {
  TMemoryStream s;
  TGuid guid;
  guid.D1 = 0xF0F0F0F0;
  guid.D4[0] = tag;
  WriteGuid(s, guid);
  WriteI32(s, source);
  WriteI32(s, local);
  for (const auto& call : calls) {
    for (auto& packet : PacketsOf(call)) {
      WriteF64(s, 46000.0);
      packet->SaveToStream(s);
      WriteU32(s, 0);
    }
  }
  return s.TakeData();
}

// One parsed journal entry.
struct TJournalEntryView {
  double Time = 0;
  uint16_t Function = 0;
  std::vector<TJournalIdRec> Ids;
  std::shared_ptr<TRPCData> Request;  // read from after its header
};
// The entries after the 24-byte header; false when the bytes do not parse.
inline bool ParseJournal(const std::string& bytes, std::vector<TJournalEntryView>& entries) {
  entries.clear();
  if (bytes.size() < kJournalHeaderSize) return false;
  TMemoryStream s(bytes);
  s.SetPosition(kJournalHeaderSize);
  try {
    while (s.Remaining() > 0) {
      TJournalEntryView e;
      e.Time = ReadF64(s);
      auto packet = TRPCData::CreateFromStream(s, 0);
      if (!packet) return false;
      e.Function = packet->Function();
      e.Request = std::move(packet);
      const uint32_t n = ReadU32(s);
      for (uint32_t i = 0; i < n; ++i) {
        TJournalIdRec rec;
        rec.Kind = ReadU8(s);
        ReadU8(s);
        ReadU16(s);
        rec.Secondary = ReadI32(s);
        rec.OldId = ReadI32(s);
        rec.NewId = ReadI32(s);
        e.Ids.push_back(rec);
      }
      entries.push_back(e);
    }
  } catch (const EStreamError&) {
    return false;
  }
  return true;
}

}  // namespace servertest
