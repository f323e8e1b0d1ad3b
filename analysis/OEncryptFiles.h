// TEncryptFile: writes one encrypted page (analysis/EncryptedPage.h) from a
// source file on a thread of its own ("encryptfiles") and reports on the
// hub, with the job's handle (platform/HandleTable.h) as the data:
//   sub-code 0x80  "Encrypting "%s" to "%s"" (source, destination): started
//   sub-code 0x83  a serialised error record, or empty: failed or skipped
//   sub-code 0x84  the destination is written
// The destination is written to a new file beside it and renamed over it
// only when complete, so a failed or stopped job never leaves a partial or
// truncated destination. A stopped job posts nothing more.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "analysis/EncryptedPage.h"

class THooks;
class TMsgThread;
struct TDoErrorRec;

constexpr int32_t kEncryptStarted = 0x80;
constexpr int32_t kEncryptFailed = 0x83;
constexpr int32_t kEncryptDone = 0x84;
// The full hub code of a sub-code of an event.
constexpr int32_t EncryptEventCode(int32_t event, int32_t subCode) { return subCode << 8 | event; }

constexpr uint16_t kEncryptWriteFailed = 5021;
inline constexpr const char* kEncryptWriteFailedText = "Unable to write data to dest file \"%s\" for encrypting";
constexpr uint16_t kEncryptReadFailed = 5022;
inline constexpr const char* kEncryptReadFailedText = "Unable to read data from source file \"%s\" for encrypting";
constexpr uint16_t kEncryptOpenFailed = 5023;
inline constexpr const char* kEncryptSourceOpenText = "Could not open source file \"%s\" for encrypting (%s)";
inline constexpr const char* kEncryptDestOpenText = "Could not open destination file \"%s\" for encrypting (%s)";

class TEncryptFile {
 public:
  // The hub's owner thread (the GUI thread) makes, starts and stops jobs.
  explicit TEncryptFile(THooks& hub);
  ~TEncryptFile();  // stops the job
  TEncryptFile(const TEncryptFile&) = delete;
  TEncryptFile& operator=(const TEncryptFile&) = delete;

  std::string SourceFile;
  std::string DestFile;
  uint16_t KeyMode = kPageKeyPassword;
  std::string Password;  // mode 4
  int32_t HubEvent = 0;
  TPageKeys Keys;        // the fixed key and the circles' GUIDs
  int StopWaitSeconds = 20;
  // Runs on the job's thread after each piece is written (tests hold a job
  // there until it is stopped).
  std::function<void(const std::atomic<bool>& stop)> AfterPiece;

  // The handle the hub events carry; issued when the job is made.
  uint32_t Handle() const { return fHandle; }
  // Starts the thread; false when no thread could be started.
  bool Start();
  // Sets the stop flag and waits for the thread (StopThread, "encryptfiles").
  void Stop();
  // Posts 0x83 for this job without running it (a skipped file); an empty
  // record means no error to report.
  void PostSkipped(const TDoErrorRec& error);

 private:
  struct TRun;
  THooks& fHub;
  uint32_t fHandle = 0;
  std::shared_ptr<TRun> fRun;
  std::unique_ptr<TMsgThread> fThread;
  std::shared_ptr<int> fToken;  // what the handle names
};
