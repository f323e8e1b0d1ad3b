// The file encryption job.
#include "analysis/OEncryptFiles.h"

#include <fmt/printf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/Threads.h"
#include "core/ohooks.h"
#include "platform/HandleTable.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace {

constexpr uint32_t kEncryptRunMessage = WM_USER_MSG;

// An error number of 0 is turned into EIO, so that the text in the message's brackets is still
// that of an error.
std::string EncryptErrnoText(int number) {
  std::string text;
  SysErrorText(number != 0 ? number : EIO, text);
  return text;
}

}  // namespace

// What the job's thread works on: a copy of the job's fields, so a thread
// left running after a given-up wait touches nothing of the job object.
struct TEncryptFile::TRun {
  THooks* Hub = nullptr;
  int32_t Event = 0;
  uint32_t Handle = 0;
  std::string Source, Dest, ModeKey, FixedKey;
  uint16_t Mode = 0;
  std::function<void(const std::atomic<bool>&)> AfterPiece;
  std::atomic<bool> Stop{false};

  // The thread's events all pass through here, so once Stop is set the job falls silent, failures
  // included. For sub-code 0x84 and event 0x12 the hub code is 0x8412.
  void Post(int32_t subCode, const std::string& text = {}) {
    if (!Stop) Hub->Post(EncryptEventCode(Event, subCode), static_cast<intptr_t>(Handle), text);
  }
  void Fail(uint16_t code, const std::string& text) {
    TDoErrorRec error;
    MakeErrorRec(error, code, 0, text);
    Post(kEncryptFailed, ErrorRecToStr(error));
  }
  void Execute();
  // Runs when the last owner lets go, which is either fRun or the thread's message handler, so the
  // key text stays valid for a thread that outlives the job object.
  ~TRun() {
    explicit_bzero(ModeKey.data(), ModeKey.size());
    ModeKey.clear();
  }
};

// Once the partial file exists, each way out before the rename unlinks it.
void TEncryptFile::TRun::Execute() {
  Post(kEncryptStarted, fmt::sprintf("Encrypting \"%s\" to \"%s\"", Source, Dest));
  TFileStream in(Source, TFileStream::OpenRead);
  if (!in.IsOpen()) return Fail(kEncryptOpenFailed, fmt::sprintf(kEncryptSourceOpenText, Source, EncryptErrnoText(in.Errno())));
  // Named after Dest so that both lie in one directory: a rename replaces its target in one step
  // only within a file system.
  const std::string partial = CreateUniqueFile(Dest + ".part");
  if (partial.empty()) return Fail(kEncryptOpenFailed, fmt::sprintf(kEncryptDestOpenText, Dest, EncryptErrnoText(errno)));
  bool complete = false;
  {
    TFileStream out(partial, TFileStream::Create, 0644);
    if (!out.IsOpen()) {
      ::unlink(partial.c_str());
      return Fail(kEncryptOpenFailed, fmt::sprintf(kEncryptDestOpenText, Dest, EncryptErrnoText(out.Errno())));
    }
    TEncryptedPageWriter writer;
    std::string head;
    if (!writer.Start(in.Size(), Mode, FixedKey, ModeKey, head)) {
      // Copied before the clean-up calls, so that nothing they do can change the reason reported.
      const std::string reason = LastErr().Text;
      out.SetSize(0);
      ::unlink(partial.c_str());
      return Fail(kEncryptOpenFailed, fmt::sprintf(kEncryptDestOpenText, Dest, reason));
    }
    bool failed = out.Write(head.data(), head.size()) != head.size();
    std::string piece;
    int64_t left = in.Size();
    while (!failed && left > 0 && !Stop) {
      // With a piece size of 4, a source of 10 bytes is read as 4, 4 and 2. The total was taken
      // before the loop, so a source that shrinks meanwhile gives a short read and fails the job;
      // an empty one skips the loop and leaves the head alone.
      piece.resize(static_cast<size_t>(std::min<int64_t>(left, kEncryptedPagePiece)));
      if (in.Read(piece.data(), piece.size()) != piece.size()) {
        ::unlink(partial.c_str());
        return Fail(kEncryptReadFailed, fmt::sprintf(kEncryptReadFailedText, Source));
      }
      left -= static_cast<int64_t>(piece.size());
      writer.Encipher(piece);
      failed = out.Write(piece.data(), piece.size()) != piece.size();
      if (!failed && AfterPiece) AfterPiece(Stop);
    }
    // The data is synced before the rename, so that Dest does not come to name a file whose
    // contents may still be lost.
    complete = !failed && !Stop && out.Sync();
    explicit_bzero(piece.data(), piece.size());
  }
  if (Stop) {  // stopped: nothing is left behind and nothing more is posted
    ::unlink(partial.c_str());
    return;
  }
  if (!complete || std::rename(partial.c_str(), Dest.c_str()) != 0) {
    ::unlink(partial.c_str());
    return Fail(kEncryptWriteFailed, fmt::sprintf(kEncryptWriteFailedText, Dest));
  }
  Post(kEncryptDone);
}

// The handle is taken in the body because fHandle is declared before fToken: in the initialiser
// list it would be set before the token exists.
TEncryptFile::TEncryptFile(THooks& hub) : fHub(hub), fToken(std::make_shared<int>(0)) {
  fHandle = THandleTable::Global().Add(fToken);
}

TEncryptFile::~TEncryptFile() {
  Stop();
  THandleTable::Global().Remove(fHandle);
}

bool TEncryptFile::Start() {
  Stop();
  auto run = std::make_shared<TRun>();
  run->Hub = &fHub;
  run->Event = HubEvent;
  run->Handle = fHandle;
  run->Source = SourceFile;
  run->Dest = DestFile;
  run->Mode = KeyMode;
  run->ModeKey = PageKeyText(KeyMode, Keys, Password);
  run->FixedKey = Keys.FixedKey;
  run->AfterPiece = AfterPiece;
  TMsgThread::TOptions options;
  options.Name = "encryptfiles";
  // The handler holds its own reference to the run, which keeps the run alive when Stop gives up
  // waiting. It is mutable so that it can drop that reference after the work.
  options.OnMessage = [run](uint32_t msg, uintptr_t, intptr_t) mutable {
    if (msg != kEncryptRunMessage || !run) return;
    run->Execute();
    run.reset();
  };
  auto thread = std::make_unique<TMsgThread>(std::move(options));
  // On failure fThread and fRun stay empty, as Stop left them above.
  if (!thread->Start() || !thread->Post(kEncryptRunMessage)) return false;
  fThread = std::move(thread);
  fRun = std::move(run);
  return true;
}

// The flag has to be set before the wait: the thread looks at it between pieces and would
// otherwise work on to the end of the file.
void TEncryptFile::Stop() {
  if (fRun) fRun->Stop = true;
  StopThread("encryptfiles", fThread, StopWaitSeconds);
  fThread.reset();
  fRun.reset();
}

void TEncryptFile::PostSkipped(const TDoErrorRec& error) {
  fHub.Post(EncryptEventCode(HubEvent, kEncryptFailed), static_cast<intptr_t>(fHandle),
            error.Code != 0 ? ErrorRecToStr(error) : std::string());
}
