// Hands a mail to the user's own mail program: `xdg-email` (found on PATH)
// is started with the recipients, subject, text and attachments as an
// argument list (no shell), so the mail program opens its compose window
// filled in and the user sends from there.
//
// The program's mailto form carries bare addresses only: display names are
// dropped, and an entry that is not an address (blanks, no "@" inside, a
// leading "-" that would read as a switch) is left out, the others sent.
//
// The start never blocks the caller. A failure (no `xdg-email`, or its exit
// code saying the mail program could not be reached) is reported through
// the program's error routine with kMailHandOverFailed, naming the cause.
// The mail program reads the attachments after `xdg-email` has returned, so
// the job, with its temporary attachments, is kept until the hand-over is
// freed: at the latest with the application object at exit.
#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <string>

#include "core/SendFileParams.h"

inline constexpr uint16_t kMailHandOverFailed = 6230;
inline constexpr const char* kMailHandOverProgram = "xdg-email";

// Whether `xdg-email` may be given the text as a recipient address.
bool HandOverAddress(const std::string& address);

// The arguments for `xdg-email`: --cc and --bcc per copy, --subject,
// --body, --attach per file, then the To addresses.
QStringList HandOverArguments(const TSendFileParams& params);

// The text reported for an exit code of `xdg-email` (empty for 0).
std::string HandOverExitText(int exitCode);

class TMailHandOver : public QObject {
  Q_OBJECT

 public:
  explicit TMailHandOver(TSendFileParams&& params, QObject* parent = nullptr);
  // Deletes the job's temporary attachments.
  ~TMailHandOver() override;

  // Starts `xdg-email` and returns at once.
  void Start();
  bool Finished() const { return fFinished; }
  // The failure reported, or empty.
  const std::string& Failure() const { return fFailure; }

 Q_SIGNALS:
  void Done();

 private:
  void Fail(const std::string& cause);

  TSendFileParams fParams;
  QProcess fProcess;
  bool fFinished = false;
  std::string fFailure;
};

// Starts the hand-over of the job, owned by the application object from
// now on (freed at exit). The returned object may be freed earlier.
TMailHandOver* MapiSendInThread(TSendFileParams&& params);
