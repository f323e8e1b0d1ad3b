// Replaying a journal export on the server the project belongs to.
#include <fmt/printf.h>

#include <memory>

#include "core/ErrorRec.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectRecords.h"
#include "rpc/ORPCData.h"
#include "rpc/ServerStubs.h"
#include "rpc/orpc.h"
#include "server/OBriefcaseJournal.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "server/ReplayPassword.h"
#include "server/ServerErrors.h"

namespace {

constexpr uint16_t kExternalUserFlag = 0x0004;

// The first line of a text (status lines are single lines).
std::string FirstLine(const std::string& text) {
  const size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// Ends the replay's loop-back and session on every path: the session goes
// first, since its logoff still reads its connection.
struct TReplayRig {
  TBrowserServer& Server;
  std::unique_ptr<TRPC> Loop;
  TBrowserSClient* Session = nullptr;
  uint32_t Handle = 0;
  ~TReplayRig() {
    if (Handle != 0) Server.FreeSession(Handle);
    Loop.reset();
  }
};

}  // namespace

bool TBriefcaseJournal::ReplayEntries(TStream& journal, int64_t base, TJournalGuidPos& position, TRPC& loop,
                                      TBrowserSClient& session) {
  int entry = 0;
  while (journal.Position() < journal.Size()) {
    ++entry;
    fEntryIds.clear();
    fNextEntryId = 0;
    std::unique_ptr<TRPCData> packet;
    try {
      if (journal.Remaining() < static_cast<int64_t>(kJournalMinEntrySize)) throw EStreamError("short entry");
      ReadF64(journal);  // when it was recorded: not needed to replay it
      packet = TRPCData::CreateFromStream(journal, session.Handle());
      if (!packet) throw EStreamError("packet");
      const uint32_t n = ReadU32(journal);
      if (static_cast<uint64_t>(n) * kJournalIdRecSize > static_cast<uint64_t>(journal.Remaining()))
        throw EStreamError("id count");
      fEntryIds.reserve(n);
      for (uint32_t i = 0; i < n; ++i) fEntryIds.push_back(ReadJournalIdRec(journal));
    } catch (const EStreamError&) {
      AddError(ErrorRecToStr({srverr::kJournalDamaged, 0, fmt::sprintf(srverr::kJournalDamagedText, entry)}));
      return false;
    }
    // The entry is taken: a later import of this file starts after it.
    position.Position = static_cast<int32_t>(journal.Position() - base);
    const int function = packet->Function();
    if (!IsJournaledOperation(function) || packet->Kind() != pkNotification) {
      AddError(ErrorRecToStr(
          {srverr::kJournalOperationRefused, 0, fmt::sprintf(srverr::kJournalOperationRefusedText, function)}));
      continue;
    }
    if (!loop.DispatchNow(*packet)) {
      AddError(ErrorRecToStr(LastErr()));
      return false;
    }
  }
  return true;
}

bool TBriefcaseJournal::Replay(TStream& journal, uint16_t, const std::string& userName, const std::string& password,
                               uint32_t flags, int32_t& projectId, const TExportProjectInfo& description,
                               TReplayPassword* step) {
  projectId = 0;
  TBrowserServer* server = Server();
  if (!server || !server->Config) {
    SetLastErr(srverr::kJournalException, 0, fmt::sprintf(srverr::kJournalExceptionText, "no server"));
    return false;
  }
  TBrowserServer& srv = *server;
  std::lock_guard<std::recursive_mutex> guard(srv.ServerLock());
  fErrors.clear();

  // Who the replay acts as: the request's user, whose password is checked
  // against its hash, or the importing user. A change file carries no
  // password, so its own login names nobody.
  int32_t importerId = ReplayUserId;
  if (importerId == 0) {
    if (TBrowserSClient* importer = srv.DispatchingSession(); importer && importer->User)
      importerId = importer->User->Id;
  }
  std::string actAs = userName;
  if ((flags & jfExternalUser) && !(flags & jfLoginFromRequest)) {
    // The author of the changes, as the file names them: an account of the
    // other server, never the importer's own.
    actAs = description.ImportUserName;
  } else if (!(flags & jfLoginFromRequest)) {
    actAs.clear();
    TEnumUser* importer = nullptr;
    if (importerId != 0 && srv.GetUser(importerId, importer)) {
      actAs = importer->UserName;
      srv.ReleaseUser(importer);
    }
  }
  // A second run (the workers' answer in hand) wrote its first lines already.
  const bool firstRun = !step || !step->Answered;
  if (firstRun)
    srv.StatusLog(skInfo, fmt::sprintf("Processing project change file for project %s as user %s",
                                       description.ProjectName, actAs));
  // A password step with nobody to take it to the workers: the server
  // thread does not wait for a hash.
  auto refuseBusy = [] {
    SetLastErr(srverr::kLogonBusy, 0, srverr::kLogonBusyText);
    return false;
  };

  bool mapLoaded = false;
  bool positionIsNew = false;
  TGuid journalGuid{};
  bool ok = false;
  try {
    ok = [&]() -> bool {
      if (!(description.HomeServerId == srv.Config->ServerId)) {
        SetLastErr(srverr::kJournalOtherServer, 0, srverr::kJournalOtherServerText);
        return false;
      }
      const int64_t base = journal.Position();
      if (journal.Remaining() < static_cast<int64_t>(kJournalHeaderSize)) {
        SetLastErr(srverr::kJournalEmpty, 0, srverr::kJournalEmptyText);
        return false;
      }
      journalGuid = ReadGuid(journal);
      const int32_t sourceId = ReadI32(journal);
      const int32_t localId = ReadI32(journal);
      positionIsNew = !HasPosition(journalGuid);
      TJournalGuidPos& position = PositionOf(journalGuid);
      if (position.Position > 0) {
        if (base + position.Position >= journal.Size()) {
          SetLastErr(srverr::kJournalAlreadyImported, 0, srverr::kJournalAlreadyImportedText);
          return false;
        }
        journal.SetPosition(base + position.Position);
        if (firstRun) srv.StatusLog(skInfo, "Project change file is additions to a previously processed change file");
      }
      LoadIdMap(journalGuid);
      mapLoaded = true;

      // The user, before anything is dispatched.
      TEnumUser* user = nullptr;
      if (flags & jfExternalUser) {
        // It creates an account and grants it every right on the project.
        if (importerId == 0 || !srv.IsAdministrator(importerId)) {
          SetLastErr(srverr::kJournalExternalNeedsAdmin, 0, srverr::kJournalExternalNeedsAdminText);
          return false;
        }
        TGuid foreign = srv.Config->ServerId;
        foreign.D4[7] ^= 1;
        if (actAs.empty()) {
          SetLastErr(srverr::kJournalExternalUserFailed, 0, fmt::sprintf(srverr::kJournalExternalUserFailedText, actAs));
          return false;
        }
        if (!srv.FindUser(actAs, foreign, user)) {
          if (!step) return refuseBusy();
          if (!step->Answered) {
            // Never logged on with: a random password nobody knows, hashed
            // by a worker.
            step->Wanted = TReplayPassword::TStep::NewAccount;
            step->Check = TPasswordCheck::HashOf(GuidToString(MakeGuid()) + GuidToString(MakeGuid()));
            return false;
          }
          TEnumUser created;
          created.UserName = actAs;
          created.FullName = description.CreatedBy;
          created.Email = description.CreatorEmail;
          created.Flags = kExternalUserFlag;
          created.HomeServerId = foreign;
          created.UserGuid = MakeGuid();
          if (!step->Verdict.NewStored.empty()) srv.AddForeignUserStored(created, step->Verdict.NewStored);
          if (!srv.FindUser(actAs, foreign, user)) {
            SetLastErr(srverr::kJournalExternalUserFailed, 0,
                       fmt::sprintf(srverr::kJournalExternalUserFailedText, actAs));
            return false;
          }
        }
        std::vector<TPermissionRec> rights;
        for (uint8_t category = 0; category < pcCategoryCount; ++category)
          rights.push_back({user->Id, sourceId, category, 15});
        srv.StorePermissions(rights);
      } else if (flags & jfLoginFromRequest) {
        TEnumUser* known = nullptr;
        if (!srv.FindUser(actAs, srv.Config->ServerId, known)) {
          SetLastErr(srverr::kJournalUserUnknown, 0, fmt::sprintf(srverr::kJournalUserUnknownText, actAs));
          return false;
        }
        srv.ReleaseUser(known);
        TUserStore::TLogonStart start;
        TPasswordVerdict verdict;
        if (step && step->Answered) {
          start = step->Start;
          verdict = step->Verdict;
        } else {
          srv.StartLogon(actAs, start);
          TPasswordCheck check = TUserStore::LogonCheck(start, password, {});
          if (check.Compare) {
            if (!step) return refuseBusy();
            step->Wanted = TReplayPassword::TStep::Logon;
            step->LogonName = actAs;
            step->Start = start;
            step->Check = std::move(check);
            return false;
          }
        }
        const bool accepted = srv.FinishLogon(actAs, start, verdict, user);
        if (step) step->Logon = accepted ? TReplayPassword::TOutcome::Accepted : TReplayPassword::TOutcome::Refused;
        if (!accepted) {
          SetLastErr(srverr::kJournalWrongPassword, 0, fmt::sprintf(srverr::kJournalWrongPasswordText, actAs));
          return false;
        }
      } else if (importerId == 0 || !srv.GetUser(importerId, user)) {
        SetLastErr(srverr::kJournalUserUnknown, 0,
                   fmt::sprintf(srverr::kJournalUserUnknownText, description.ImportUserName));
        return false;
      }

      // The loop-back: the ordinary stubs, one replay session, no socket.
      TReplayRig rig{srv, std::make_unique<TRPC>()};
      TStubServices services;
      services.Session = [&rig](TRPC&, uint32_t context) -> IBrowserClient* {
        return rig.Session && context == rig.Handle ? rig.Session : nullptr;
      };
      services.Connect = [](TRPC&, const std::string&) {};
      services.CloseSession = [](TRPC&, uint32_t) {};
      rig.Loop->SetHandlers(0, kServerStubCount - 1, MakeServerStubs(services));
      auto session = std::make_unique<TBrowserSClient>(srv, rig.Loop.get());
      rig.Session = session.get();
      rig.Handle = session->Handle();
      srv.AddSession(std::move(session));
      rig.Session->SetUser(user);  // the session's logoff releases it
      rig.Session->Connection.UserId = static_cast<uint16_t>(user->Id);
      rig.Session->OpenProject(sourceId, 1);
      rig.Session->OpenProject(sourceId, 2);
      if (fErrors.empty()) {
        fLocalProjectId = localId;
        fSourceProjectId = sourceId;
        projectId = sourceId;
        fReplaying = true;
        struct TStop {
          bool& flag;
          ~TStop() { flag = false; }
        } stop{fReplaying};
        ReplayEntries(journal, base, position, *rig.Loop, *rig.Session);
      }
      if (!fErrors.empty()) {
        std::string list;
        FormatErrorList(fErrors, list);
        SetLastErr(srverr::kJournalErrors, 0, fmt::sprintf(srverr::kJournalErrorsText, list));
        return false;
      }
      return true;
    }();
  } catch (const std::exception& e) {
    SetLastErr(srverr::kJournalException, 0, fmt::sprintf(srverr::kJournalExceptionText, e.what()));
    ok = false;
  }
  if (!ok && step && step->Stopped()) {
    // Nothing has changed: the workers' answer replays the file again.
    if (positionIsNew) ForgetPosition(journalGuid);
    fIdMap.clear();
    fErrors.clear();
    return false;
  }
  fEntryIds.clear();
  fLocalProjectId = fSourceProjectId = 0;
  const TDoErrorRec failure = ok ? TDoErrorRec{} : LastErr();
  // A map never loaded (a refused file) must not overwrite the stored one.
  if (mapLoaded) SaveIdMap(journalGuid);
  fIdMap.clear();
  PersistState();
  LogReplayEnd(ok, failure);
  if (!ok) LastErr() = failure;
  return ok;
}

void TBriefcaseJournal::LogReplayEnd(bool ok, const TDoErrorRec& failure) {
  TBrowserServer* server = Server();
  if (!server) return;
  if (ok) {
    server->StatusLog(skInfo, "Finished processing project change file");
    return;
  }
  server->StatusLog(skInfo, fmt::sprintf("Finished playing project change file with error %d: %s", failure.Code,
                                         FirstLine(failure.Text)));
  if (failure.Code != srverr::kJournalErrors) return;
  // Every line of the list after the heading, one status line each.
  size_t start = 0;
  int line = 0;
  while (start <= failure.Text.size()) {
    size_t end = failure.Text.find("\r\n", start);
    if (end == std::string::npos) end = failure.Text.size();
    if (++line >= 3 && end > start) server->StatusLog(skInfo, failure.Text.substr(start, end - start));
    start = end + 2;
  }
}
