// Reading export files: the container (usable without a server) and the
// server's import of one file, from the temporary files it needs to the
// body's reader or the journal's replay.
#include "server/ProjectImport.h"

#include <fmt/printf.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/Compress.h"
#include "core/ErrorRec.h"
#include "core/ExportHead.h"
#include "core/FileUtils.h"
#include "core/OBlowFish.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "server/OBriefcaseJournal.h"
#include "server/ProjectExchange.h"
#include "server/ReplayPassword.h"
#include "server/ServerErrors.h"

bool ImportFileDamaged(const std::string& what) {
  SetLastErr(srverr::kImportFileDamaged, 0, fmt::sprintf(srverr::kImportFileDamagedText, what));
  return false;
}

// The head's reader sets the same errors the import reports.
static_assert(srverr::kImportFileDamaged == kExportHeadDamaged && srverr::kImportBadPassword == kExportHeadBadPassword);

// Reads in three steps: the head, then for enciphered files the check blocks and deciphering into
// `scratch`, then expansion into `body`. A plain file skips the middle step and is expanded
// straight from `in`. `container` is reset first and filled as soon as the head is read, so after
// a later failure it can still hold the header and description.
bool ReadExportContainer(TStream& in, bool journal, const std::string& exportKey, const std::string& password,
                         TStream& scratch, TStream& body, TImportContainer& container, uint64_t maxBody) {
  container = TImportContainer{};
  try {
    TExportHead head;
    if (!ReadExportHead(in, journal ? TExportKind::Journal : TExportKind::Export, head)) return false;
    container.Header = head.Header;
    container.Info = head.Info;
    TStream* payload = &in;
    if (head.HasDescription && (head.Info.ExportFlags & edEnciphered)) {
      uint32_t length = 0;
      if (!CheckExportPassword(head, exportKey, password, &length)) return false;
      // The cipher works on 8-byte blocks, so the payload takes up its length rounded up: 13 bytes
      // occupy (13 + 7) / 8 * 8 = 16, while 16 stay 16. Widening to 64 bits before adding 7 keeps
      // a length near the uint32 limit from wrapping to a small number and passing the check
      // below.
      const int64_t rounded = (static_cast<int64_t>(length) + 7) / 8 * 8;
      if (rounded > in.Remaining()) return ImportFileDamaged("the payload is shorter than its check blocks say");
      const int64_t at = scratch.Position();
      TBlowFish byExport;
      // A fresh key starts the payload's chain at zero.
      if (!byExport.SetKey(exportKey) || !byExport.DecryptStream(in, &scratch, length))
        return ImportFileDamaged("the payload cannot be deciphered");
      // Deciphering leaves the stream behind the data it wrote, so it goes back to where the
      // payload starts before it is expanded.
      scratch.SetPosition(at);
      payload = &scratch;
    }
    // Taken before expansion, which consumes the payload. For a plain file it counts everything
    // left in the input.
    container.CompressedSize = payload->Remaining();
    // A zero code after a failed expansion means that no error was set there. Without clearing, an
    // older error of this thread would be reported in place of the damaged file.
    ClearLastErr();
    if (!ExpandStream(*payload, body, nullptr, {}, maxBody)) {
      if (LastErr().Code == 0) return ImportFileDamaged("the payload cannot be expanded");
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    return ImportFileDamaged(e.what());
  }
}

bool ReadImportSections(TStream& body, uint16_t version, TImportSections& sections) {
  sections = TImportSections{};
  try {
    body.SetPosition(0);
    if (version >= kImportTableSinceVersion) {
      const uint16_t size = ReadU16(body);
      // The size counts its own two bytes, so anything smaller would make the subtraction below
      // negative.
      if (size < 2) return ImportFileDamaged("section table");
      // Later writers may add offsets; the nine we know come first.
      const int known = std::min<int>(36, size - 2) / 4;
      // A size of 38 gives 36 / 4 = 9 offsets, and so does 50, because of the cap. A shorter table
      // of 22 gives 20 / 4 = 5, and the offsets it lacks stay 0, which means not written.
      for (int i = 0; i < known; ++i) sections.Offsets[static_cast<size_t>(i)] = ReadI32(body);
      for (int32_t offset : sections.Offsets)
        if (offset < 0 || offset > body.Size()) return ImportFileDamaged("section offset");
      // Other sections may be missing, but a body without a project record cannot be imported.
      sections.ProjectAt = sections.Offsets[esProject];
      if (sections.ProjectAt == 0) return ImportFileDamaged("no project");
    } else {
      // Versions 26 to 35 begin with this single offset, so their project record starts at byte 4.
      // Older bodies have no offset at all and the record starts at 0.
      if (version >= kImportUsersSinceVersion) sections.Offsets[esUsers] = ReadI32(body);
      if (sections.Offsets[esUsers] < 0 || sections.Offsets[esUsers] > body.Size()) return ImportFileDamaged("section offset");
      sections.ProjectAt = body.Position();
    }
    return true;
  } catch (const std::exception& e) {
    return ImportFileDamaged(e.what());
  }
}

// Zero ids are skipped and an incomplete tail is ignored: 10 bytes give at most two ids.
// Duplicates are kept. The bytes are copied out because a string's data need not be aligned for
// int32.
std::vector<int32_t> UnpackGroupIds(const std::string& bytes) {
  std::vector<int32_t> ids;
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    int32_t id;
    std::memcpy(&id, bytes.data() + at, 4);
    if (id != 0) ids.push_back(id);
  }
  return ids;
}

// ---------------------------------------------------------------------------
// The server's import

TImportTempFile::~TImportTempFile() {
  // The stream is closed before its file is removed. A path whose open failed is still set here,
  // so that file is removed too.
  Stream.reset();
  if (!Path.empty()) ::unlink(Path.c_str());
}

bool TImportTempFile::Create() {
  // Cleared so that a failure which sets no errno is reported as EIO below, not as some earlier
  // call's error.
  errno = 0;
  Path = NewTempFileName("KVR");
  if (!Path.empty()) {
    Stream = std::make_unique<TFileStream>(Path, TFileStream::OpenReadWrite);
    if (Stream->IsOpen()) return true;
    errno = Stream->Errno();
  }
  const int error = errno != 0 ? errno : EIO;
  SetLastErr(srverr::kImportTempFailed, 0,
             fmt::sprintf(srverr::kImportTempFailedText, Path.empty() ? std::string("KVR") : Path, std::strerror(error)));
  return false;
}

// There are three outcomes: true with the new id, false with the thread's last error, or false
// with `*paused` set and the error cleared. The last means that a password comparison must run
// before ResumeImport can go on, so a caller that passes `paused` has to look at it before
// reporting an error.
bool TProjectExchange::ImportProject(const TImportProjectRequest& request, int32_t& newProjectId,
                                     std::unique_ptr<TPausedImport>* paused) {
  newProjectId = 0;
  const bool journal = (request.Flags & ifJournal) != 0;
  auto prefixed = [&]() {
    if (!journal) {
      TDoErrorRec& error = LastErr();
      error.Text = srverr::kImportFailedPrefix + error.Text;
    }
    return false;
  };
  try {
    // Held on the heap because a paused import outlives this call and takes the expanded body file
    // with it. The scratch file stays local and is removed on return.
    auto import = std::make_unique<TPausedImport>();
    import->Request = request;
    TImportContainer& container = import->Container;
    TImportTempFile scratch;
    TImportTempFile& body = import->Body;
    {
      TFileStream in(request.FileName, TFileStream::OpenRead);
      if (!in.IsOpen()) {
        SetLastErr(srverr::kImportOpenFailed, 0,
                   fmt::sprintf(srverr::kImportOpenFailedText, request.FileName, std::strerror(in.Errno())));
        return prefixed();
      }
      if (!body.Create() || !scratch.Create()) return prefixed();
      if (!ReadExportContainer(in, journal, Settings.ExportKeyText, request.Password, *scratch.Stream, *body.Stream,
                               container))
        return prefixed();
    }
    // The deciphered copy has served its purpose, so its disk space is given back before the long
    // part of the import.
    scratch.Stream->SetSize(0);
    body.Stream->SetPosition(0);
    if (journal) {
      if (!Journal) {
        SetLastErr(srverr::kImportJournalUnavailable, 0, srverr::kImportJournalUnavailableText);
        return false;
      }
      if ((request.Flags & ifExternalUser) && !(Permissions && Permissions->IsAdministrator(request.UserId))) {
        SetLastErr(srverr::kImportExternalRefused, 0, srverr::kImportExternalRefusedText);
        return false;
      }
      if (ReplayImport(*import, newProjectId, paused != nullptr)) return true;
      // Tells a replay waiting for a password from one that failed. A failed one keeps its error
      // and is not handed back.
      if (paused && import->Password.Stopped()) {
        ClearLastErr();
        *paused = std::move(import);
      }
      return false;
    }
    if (container.Info.ExportFlags & edLogin) {
      // A protected file: only its exporter, proved by the password of that
      // account here, brings it in. The comparison is a worker's.
      if (!StartProtectionCheck(*import)) return prefixed();
      // A successful start only means that a comparison is ready to run, not that the password was
      // right. A caller that cannot wait for it gets the busy error, and nothing is imported.
      if (!paused) {
        SetLastErr(srverr::kLogonBusy, 0, srverr::kLogonBusyText);
        return prefixed();
      }
      ClearLastErr();
      *paused = std::move(import);
      return false;
    }
    if (!ReadProjectBody(*body.Stream, container.Header.Version, container.Info, newProjectId, request))
      return prefixed();
    return true;
  } catch (const std::exception& e) {
    SetLastErr(srverr::kImportException, 0, fmt::sprintf(srverr::kImportExceptionText, e.what()));
    return prefixed();
  }
}

// Rewinds the body on each call, since a stopped replay comes through here again with the same
// import. The caller's id is set only after the replay succeeds.
bool TProjectExchange::ReplayImport(TPausedImport& import, int32_t& newProjectId, bool mayStop) {
  newProjectId = 0;
  const TImportProjectRequest& request = import.Request;
  const bool fromRequest = (request.Flags & ifLoginFromRequest) != 0;
  const std::string& name = fromRequest ? request.ImportUserName : import.Container.Info.ImportUserName;
  const std::string& password = fromRequest ? request.ImportPassword : import.Container.Info.ImportPassword;
  int32_t projectId = 0;
  import.Body.Stream->SetPosition(0);
  Journal->ReplayUserId = request.UserId;
  if (!Journal->Replay(*import.Body.Stream, import.Container.Header.Version, name, password, request.Flags, projectId,
                       import.Container.Info, mayStop ? &import.Password : nullptr))
    return false;
  newProjectId = projectId;
  return true;
}

// Prepares the comparison without running it: true leaves `step.Check` ready, and
// ProtectionAnswered later reads the verdict. An empty or different name is refused at once.
bool TProjectExchange::StartProtectionCheck(TPausedImport& import) {
  const TImportProjectRequest& request = import.Request;
  // The name is in the file for anyone to read: a wrong one needs no worker.
  if (request.ImportUserName.empty() || request.ImportUserName != import.Container.Info.ImportUserName)
    return ProtectionRefused();
  TReplayPassword& step = import.Password;
  UserStore().StartLogon(request.ImportUserName, step.Start);
  step.Wanted = TReplayPassword::TStep::Logon;
  step.LogonName = request.ImportUserName;
  // An unknown or guest name is still compared against nothing, so that it
  // takes as long as a known one.
  step.Check = TUserStore::LogonCheck(step.Start, request.ImportPassword, {});
  return true;
}

// The account is fetched again because it may have been removed or renamed while the comparison
// ran. The outcome is recorded in the step, and a refusal also sets the error.
bool TProjectExchange::ProtectionAnswered(TPausedImport& paused) {
  TReplayPassword& step = paused.Password;
  bool matches = false;
  if (step.Start.UserId != 0 && !step.Start.Guest && step.Verdict.Matches) {
    TEnumUser* user = nullptr;
    if (GetUser(step.Start.UserId, user)) {
      // A password changed while the check ran was not the one compared.
      matches = user->Password == step.Start.Stored && user->UserName == step.LogonName &&
                !TUserStore::KnownByNameOnly(*user);
      ReleaseUser(user);
    }
  }
  step.Logon = matches ? TReplayPassword::TOutcome::Accepted : TReplayPassword::TOutcome::Refused;
  return matches || ProtectionRefused();
}

// A wrong name, an unknown account and a wrong password share this one error, so the answer does
// not tell which of them failed.
bool TProjectExchange::ProtectionRefused() {
  SetLastErr(srverr::kImportProtected, 0, srverr::kImportProtectedText);
  return false;
}

// Goes on with an import that ImportProject paused. A journal replay may stop again at another
// password, so one resume need not be the last; `paused` stays with the caller.
bool TProjectExchange::ResumeImport(TPausedImport& paused, int32_t& newProjectId) {
  newProjectId = 0;
  try {
    if (!paused.Body.Stream) return false;
    if (paused.Request.Flags & ifJournal) return Journal && ReplayImport(paused, newProjectId, true);
    // The order matters: the body is read only once the password check has been accepted. A
    // failure of either gets the prefix that ImportProject puts on its own errors.
    if (!ProtectionAnswered(paused) ||
        !ReadProjectBody(*paused.Body.Stream, paused.Container.Header.Version, paused.Container.Info, newProjectId,
                         paused.Request)) {
      LastErr().Text = srverr::kImportFailedPrefix + LastErr().Text;
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    SetLastErr(srverr::kImportException, 0, fmt::sprintf(srverr::kImportExceptionText, e.what()));
    return false;
  }
}

// Imports with no user, flags or passwords, so the file is read as a project export. With no login
// name in the request, a file protected by a login is refused. The server lock is held for the
// whole import.
bool TServerProjectImport::ImportProject(int32_t folderId, const std::string& fileName, int32_t& newProjectId) {
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TImportProjectRequest request;
  request.FolderId = folderId;
  request.FileName = fileName;
  if (fServer.ImportProject(request, newProjectId)) return true;
  ReportError(LastErr());
  return false;
}
