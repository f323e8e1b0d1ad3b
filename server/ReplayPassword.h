// The password step of a journal replay, and a journal import that waits
// for it.
//
// A replay that acts as the request's user (a logon) or makes an external
// account (a new password hashed) needs a password worker's answer. Rather
// than wait for it on the server thread, the replay stops at that step,
// before it has changed anything, and says what the workers must answer
// (Wanted, Check). The caller hands the check to the workers and, with
// their answer (Answered, Verdict), replays the same body again from its
// start on the server thread: everything before the password step is
// checked again then, since other requests ran in between, and the status
// lines written before the stop are not written twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Streams.h"
#include "server/PasswordChecks.h"
#include "server/ProjectImport.h"
#include "server/UserStore.h"

struct TReplayPassword {
  enum class TStep { None, Logon, NewAccount };
  enum class TOutcome { NotReached, Accepted, Refused };

  // Set by the replay that stopped.
  TStep Wanted = TStep::None;
  TPasswordCheck Check;
  std::string LogonName;          // the account a logon names
  TUserStore::TLogonStart Start;  // the logon's first step

  // Set by the caller before replaying again.
  bool Answered = false;
  TPasswordVerdict Verdict;

  // Set by the second run: how the logon ended (for the caller's growing
  // delay of a repeating caller).
  TOutcome Logon = TOutcome::NotReached;

  bool Stopped() const { return Wanted != TStep::None && !Answered; }
};

// A temporary file of an import, removed with the object.
struct TImportTempFile {
  std::string Path;
  std::unique_ptr<TFileStream> Stream;
  TImportTempFile() = default;
  TImportTempFile(const TImportTempFile&) = delete;
  TImportTempFile& operator=(const TImportTempFile&) = delete;
  ~TImportTempFile();
  // A new empty file; false with the import's error 2102 set.
  bool Create();
};

// A journal import between its two runs: the request, what the file said
// and its expanded body, kept until the workers' answer resumes it.
struct TPausedImport {
  TImportProjectRequest Request;
  TImportContainer Container;
  TImportTempFile Body;
  TReplayPassword Password;
};
