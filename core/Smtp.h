// The SMTP client: one message to one server per session, with EHLO (HELO
// when refused), STARTTLS whenever the server offers it, optional
// authentication (CRAM-MD5, LOGIN, PLAIN, ANONYMOUS), envelope, headers, a
// plain-text body and attachments as a MIME multipart message with base64
// parts or as uuencoded blocks.
//
// A session: Open -> Login -> (Authenticate) -> Send -> Logout -> Close; the
// object can be used again for a new session. Every operation blocks its
// thread (see TMailBase) and returns false on failure with Failure() filled.
// A reply of 400 or more ends the dialogue as a failure of kind Mail whose
// message is the reply code, except during authentication, where refusals
// are results.
//
// Outside input never shapes the protocol: a CR or LF in an address, a
// display name, the subject, an attachment name, an extra header or any
// command line is refused before it is sent. Body lines that hold line
// breaks are sent as separate lines (each one dot-stuffed). Authentication
// lines reach the session log only as "****".
//
// TWVSMTP runs a whole session on its own thread ("wvsmtp") and reports
// through OnHook, called on that thread: 0x8100 state (data = the state),
// 0x8000 progress (text = u32 position, u32 total), then, last of all, one
// of 0x8300 sent, 0x8200 cancelled, 0x0B00 failed (text = a serialised error
// record, 5065-5068). The object may be freed once the last code arrived.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/MailSocket.h"
#include "core/Mime.h"
#include "core/SmtpReply.h"
#include "core/Streams.h"
#include "core/ohooks.h"

class TMsgThread;

enum TSMTPEncoding { etUU, etMIME };
enum TSMTPCharSet { csUSASCII, csISO8859 };

enum TSMTPState {
  ssIdle = 0,
  ssOpening = 1,
  ssConnected = 2,
  ssQuitting = 3,
  ssHeaders = 4,
  ssEnvelope = 5,
  ssBody = 6,
  ssAttachments = 7,
  ssAborted = 8,
  ssEncoding = 9,
};

// Results of TSMTP::Authenticate.
enum TSMTPAuthResult {
  arNoMechanism = 0,  // no mechanism could be used
  arAuthenticated = 1,
  arRefused = 2,
  arNoUser = 3,
  arFailed = 4,       // a failure other than a refusal
};

struct TMailAttachment {
  std::string FileName;             // names the attachment; the file is read when Stream is empty
  std::shared_ptr<TStream> Stream;  // read in place of the file
};

// The explanation of a reply code shown with a refused message.
std::string SmtpReplyText(int code);
// The recipients as one text: the entries joined, trimmed, a final "|"
// removed, every "|" made ", " and the line breaks removed.
std::string SmtpRecipientsText(const std::vector<std::string>& recipients);

class TSMTP : public TMailBase {
 public:
  using TNotify = std::function<void(TSMTP&)>;
  // Asked for the user name and password; retry is true after a refusal.
  using TNeedDetails = std::function<void(TSMTP&, std::string& user, std::string& password, bool retry)>;

  TSMTP();
  ~TSMTP() override;

  std::vector<TMailAttachment> Attachments;
  std::string From;  // "address" or "address|display name"
  std::vector<std::string> Recipients, CC, BCC;  // entries of the same form
  std::string Subject;
  std::vector<std::string> Body;  // the text, one line per entry
  bool UseDomainAddress = true;   // EHLO and HELO carry the sender's domain
  TNotify OnStatusChange;         // at every change of State()
  TNotify OnProgress;             // Position() of Total()
  TNotify OnAuthenticationFailed; // each time the server refuses the details
  TNeedDetails OnNeedAuthenticationDetails;

  TSMTPEncoding Encoding() const { return fEncoding; }
  void SetEncoding(TSMTPEncoding encoding);  // etUU forces csUSASCII
  TSMTPCharSet CharSet() const { return fCharSet; }
  void SetCharSet(TSMTPCharSet charSet);     // changes only while the encoding is etMIME
  void SetAuthDetails(const std::string& user, const std::string& password);

  int ErrorCode() const { return fErrorCode; }
  const std::vector<std::string>& Response() const { return fResponse; }
  TSMTPState State() const { return static_cast<TSMTPState>(fState.load()); }
  uint32_t Position() const { return fPosition; }
  uint32_t Total() const { return fTotal; }
  const std::string& Boundary() const { return fBoundary; }
  bool EhloAccepted() const { return fEhloAccepted; }

  bool Login();
  int Authenticate();
  bool Send();
  bool Logout();
  void Reset() override;
  // Stops whatever runs; any thread.
  void Abort() override;

 protected:
  void DoOpen() override;
  // Headers a derived client adds after the standard ones (SendLine each).
  virtual void SendExtraHeaders() {}
  // Refuses outside input that would change the protocol (throws).
  virtual void CheckInput() const;
  virtual void StatusChanged();
  virtual void ProgressChanged();
  [[noreturn]] static void RefuseLineBreak(const char* what);
  static bool HasLineBreak(const std::string& text);

  void SetState(TSMTPState state);
  void SetProgress(uint32_t position, uint32_t total);
  void SendLine(const std::string& line, bool secret = false);
  void GetResponse();
  void Command(const std::string& line) {
    SendLine(line);
    GetResponse();
  }

 private:
  void DoLogin();
  void DoSend();
  void DoLogout();
  void NegotiateTls(const std::string& greeting);
  int TryMechanism(const std::string& mechanism);
  bool EncodeAttachments();  // false when one could not be encoded
  std::vector<std::string> EncodeAttachment(const TMailAttachment& attachment, bool last);
  void SendHeaders(const std::string& fromAddress, const std::string& fromName);
  void SendBody(const std::vector<std::string>& lines);
  std::vector<std::string> AuthMechanisms() const;

  TSMTPEncoding fEncoding = etMIME;
  TSMTPCharSet fCharSet = csUSASCII;
  std::string fUserName, fPassword;
  std::string fBoundary;
  std::vector<std::vector<std::string>> fParts;  // the encoded attachments
  std::mutex fEncoderLock;
  TMailCodec* fEncoder = nullptr;  // the encoder running, under fEncoderLock
  bool fEhloAccepted = false;
  bool fInData = false;            // between DATA and the final "."
  std::vector<std::string> fEhloReply;
  std::atomic<int> fState{ssIdle};
  std::atomic<uint32_t> fPosition{0}, fTotal{0};
  int fErrorCode = 0;
  std::vector<std::string> fResponse;
  TSmtpReplyReader fReader;
};

class TWVSMTP : public TSMTP {
 public:
  static constexpr int32_t hcProgress = 0x8000;
  static constexpr int32_t hcState = 0x8100;
  static constexpr int32_t hcCanceled = 0x8200;
  static constexpr int32_t hcSent = 0x8300;
  static constexpr int32_t hcError = 0x0B00;

  TWVSMTP();
  // Aborts and stops the sending thread (20 seconds, then the stop policy).
  ~TWVSMTP() override;

  std::string Organisation;  // "Organisation: " header when not empty
  std::string AppTitle;      // "X-Mailer: " header when not empty
  THookProc2 OnHook;         // set before Start; called on the sending thread

  // Starts the sending thread once; false when it was started before.
  bool Start();
  void Abort() override;
  void Reset() override;

 protected:
  void SendExtraHeaders() override;
  void CheckInput() const override;
  void StatusChanged() override;
  void ProgressChanged() override;

 private:
  void Run();
  void Hook(int32_t code, intptr_t data, const std::string& text);

  std::unique_ptr<TMsgThread> fThread;
  std::atomic<bool> fRouting{false};          // while the session runs, notifications go to OnHook
  std::atomic<bool> fCancelRequested{false};  // an Abort that must survive the session's Reset
};
