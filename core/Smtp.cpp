/*
 * Drives one SMTP dialogue over the blocking socket base, from the greeting through envelope,
 * headers, body and attachments to QUIT. Outgoing lines pass through SendLine, which refuses line
 * breaks and doubles leading dots, and replies come back through GetResponse, which throws on
 * codes of 400 and above. Attachments are encoded into fParts before the envelope starts, so a
 * failure there can still be told in the body. TWVSMTP runs the steps in order on its own thread
 * and turns state, progress and outcome into hook calls. Abort may come from another thread, so
 * the running encoder is reached only under fEncoderLock.
 */
#include "core/Smtp.h"

#include <string.h>

#include <QString>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fmt/printf.h>
#include <random>

#include "core/ErrorRec.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/ThreadBlock.h"
#include "core/Threads.h"
#include "core/debug.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace {

// Authenticate tries these in order, so the order is a preference: CRAM-MD5 comes first because it
// sends a digest in place of the password.
constexpr const char* kMechanisms[] = {"CRAM-MD5", "LOGIN", "PLAIN", "ANONYMOUS"};
constexpr uint32_t kRunSession = WM_USER_MSG + 1;

std::string DomainOf(const std::string& address) {
  // Splits at the first "@", so "a@b@c" gives "b@c". An address without one gives an empty domain,
  // for which MessageId puts "localhost".
  const size_t at = address.find('@');
  return at == std::string::npos ? std::string() : address.substr(at + 1);
}

// "display name<address>", the form of every address header.
std::string HeaderAddress(const std::string& entry) {
  std::string address, name;
  SplitAddress(entry, address, name);
  return name + "<" + address + ">";
}

// Every entry split at CR LF, CR or LF.
std::vector<std::string> SplitLines(const std::vector<std::string>& entries) {
  std::vector<std::string> lines;
  for (const std::string& entry : entries) {
    size_t start = 0;
    for (;;) {
      const size_t brk = entry.find_first_of("\r\n", start);
      // Without a further break, brk is npos and the count is huge, which substr cuts to the rest
      // of the entry. An empty entry therefore still gives one empty line, and an entry that ends
      // in a break gives a last empty line.
      lines.push_back(entry.substr(start, brk - start));
      if (brk == std::string::npos) break;
      // CR LF counts as one break: in "a\r\nb" the break is at 1 and the next line starts at 3. A
      // single step would add an empty line between "a" and "b".
      start = brk + (entry.compare(brk, 2, "\r\n") == 0 ? 2 : 1);
    }
  }
  return lines;
}

// The body as ISO 8859-1 text with CR LF line ends; characters outside that
// set become "?".
std::string Latin1Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toLatin1().toStdString();
    text += "\r\n";
  }
  return text;
}

// RFC 5322 date of now in local time, with names independent of the locale.
std::string MailDate() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC. The sign is printed apart from the magnitude so that it
  // appears once: -12600 seconds is -210 minutes, magnitude 210, printed as "-0330".
  const long offset = local.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  return fmt::sprintf("%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday], local.tm_mday,
                      kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                      offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string MessageId(const std::string& domain) {
  // One generator per thread needs no lock, and it is seeded once, at the first message of that
  // thread. The random part keeps ids apart when two are made in the same millisecond.
  thread_local std::mt19937_64 random(std::random_device{}());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  return fmt::sprintf("<%d.%016x@%s>", ms, random(), domain.empty() ? "localhost" : domain);
}

// Changes only A to Z, so the bytes of UTF-8 characters in a file name stay intact whatever the
// locale.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::string SmtpReplyText(int code) {
  switch (code) {
    case 421: return "The mail server is shutting down, try again later.";
    case 450: return "A destination mailbox is temporarily unavailable, try again later.";
    case 451: return "The mail server encountered an internal error, try again later.";
    case 452:
      return "The mail server temporarily had insufficient storage space to process command, try again later.";
    case 500: return "A request sent to the mail server was not recognized.";
    case 501: return "The mail server did not like a portion of a request sent to it.";
    case 502: return "The mail server did not support the action requested of it.";
    case 503: return "The mail server could not handle the sequence of requests sent to it.";
    case 504: return "A request sent to the mail server was not fully recognized.";
    case 550:
      return "A recipient was not found on the mail server, or it could not be sent to the appropriate mail "
             "server.";
    case 551: return "A recipient no longer exists on the destination mail server.";
    case 552:
      return "The message could not be sent as the mail server had insufficient resources to complete the action.";
    case 553:
      return "The mail server did not recognize, or could not determine, who the recipient was meant to be.";
    case 554: return "The mail server indicated that there was an error during the sending of the message.";
  }
  // Codes without a text of their own still keep the SMTP distinction: 4xx means a temporary
  // refusal, so 430 gets the "try again later" text, while an unlisted 5xx code gets the general
  // one.
  if (code >= 400 && code < 500)
    return "The mail server indicated it is currently unable to send the message, try again later.";
  return "There was an error communicating with the mail server, or it was unable to perform the requested action.";
}

std::string SmtpRecipientsText(const std::vector<std::string>& recipients) {
  std::string text;
  for (const std::string& entry : recipients) text += entry + "\r\n";
  // The trim has to come before the test for a final "|", which would otherwise be hidden by the
  // last CR LF. Entries "a|" and "b|" become "a|", a line break and "b", and leave the loop as "a,
  // b".
  text = Trim(text);
  if (!text.empty() && text.back() == '|') text.pop_back();
  std::string out;
  for (const char c : text) {
    if (c == '|')
      out += ", ";
    else if (c != '\r' && c != '\n')
      out += c;
  }
  return out;
}

// ---------------------------------------------------------------------------
// TSMTP

TSMTP::TSMTP() : fBoundary(MakeBoundary()) {
  ServiceName = "smtp";
  DefaultPort = 25;
}

TSMTP::~TSMTP() {
  // explicit_bzero is used because a plain memset on memory about to be released may be optimised
  // away.
  explicit_bzero(fPassword.data(), fPassword.size());
}

void TSMTP::SetEncoding(TSMTPEncoding encoding) {
  fEncoding = encoding;
  // The charset is not restored when the encoding goes back to etMIME; SetCharSet must then be
  // called again. ISO 8859-1 text thus goes only with MIME headers that declare it.
  if (encoding == etUU) fCharSet = csUSASCII;
}

void TSMTP::SetCharSet(TSMTPCharSet charSet) {
  if (fEncoding == etMIME) fCharSet = charSet;
}

void TSMTP::SetAuthDetails(const std::string& user, const std::string& password) {
  fUserName = user;
  // The old password is wiped before the assignment, which may release its buffer or overwrite
  // only the first part of it.
  explicit_bzero(fPassword.data(), fPassword.size());
  fPassword = password;
}

void TSMTP::StatusChanged() {
  if (OnStatusChange) OnStatusChange(*this);
}

void TSMTP::ProgressChanged() {
  if (OnProgress) OnProgress(*this);
}

void TSMTP::SetState(TSMTPState state) {
  // Stored before the notification, so a callback that asks State() sees the new state.
  fState = state;
  StatusChanged();
}

void TSMTP::SetProgress(uint32_t position, uint32_t total) {
  fPosition = position;
  fTotal = total;
  ProgressChanged();
}

void TSMTP::Reset() {
  TMailBase::Reset();
  fParts.clear();
  fReader.Clear();
  fEhloAccepted = false;
  // A send that failed between DATA and the final "." leaves this set, and the next session's
  // commands would then be treated as message data.
  fInData = false;
}

void TSMTP::Abort() {
  {
    std::lock_guard<std::mutex> lock(fEncoderLock);
    // The lock keeps the encoder alive during this write: EncodeAttachment clears the pointer
    // under the same lock before the encoder is destroyed.
    if (fEncoder) fEncoder->Aborted = true;
  }
  TMailBase::Abort();
  SetProgress(0, fTotal);
  SetState(ssAborted);
}

bool TSMTP::HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

void TSMTP::RefuseLineBreak(const char* what) {
  Raise(TMailErrorKind::Other, fmt::sprintf("%s holds a line break", what), "EInvalidMailText");
}

// DoSend calls this before it encodes or sends anything, so refused input leaves the dialogue
// untouched. Body is not checked here because SplitLines turns its breaks into separate lines.
void TSMTP::CheckInput() const {
  if (HasLineBreak(From)) RefuseLineBreak("The sender");
  for (const auto* list : {&Recipients, &CC, &BCC})
    for (const std::string& entry : *list)
      if (HasLineBreak(entry)) RefuseLineBreak("A recipient");
  if (HasLineBreak(Subject)) RefuseLineBreak("The subject");
  for (const TMailAttachment& attachment : Attachments)
    if (HasLineBreak(attachment.FileName)) RefuseLineBreak("An attachment name");
}

void TSMTP::SendLine(const std::string& line, bool secret) {
  // The last check before the socket, for lines that CheckInput does not cover: one call must put
  // exactly one line on the wire.
  if (HasLineBreak(line)) RefuseLineBreak("A mail command");
  const TSMTPState state = State();
  // Message text and encoded attachments stay out of the session log; commands and headers are
  // logged.
  if (state != ssBody && state != ssAttachments) LogLine(secret ? "****" : line);
  // Inside the data, a line that begins with "." gets a second one.
  const bool stuff = fInData && !line.empty() && line[0] == '.';
  SendBytes((stuff ? "." : "") + line + "\r\n");
}

void TSMTP::GetResponse() {
  std::vector<std::string> lines;
  try {
    // One receive can bring more than one reply, so a reply already buffered is taken first.
    // Waiting for new data at that point could block although the answer is there.
    if (!fReader.TakeReply(lines)) {
      WaitForData(StartTimer());
      // Started once for the whole reply and not renewed per chunk, so a reply that arrives in
      // small pieces does not extend the time allowed.
      const TDeadline deadline = StartTimer();
      char buffer[4096];
      do {
        const size_t n = ReceiveSome(buffer, sizeof buffer, deadline);
        fReader.Feed(buffer, n);
        if (fReader.Overflow()) Raise(TMailErrorKind::Socket, fmt::sprintf(kReceiveErrorFormat, EMSGSIZE));
      } while (!fReader.TakeReply(lines));
    }
  } catch (const EMailFailure& e) {
    if (e.Failure.Kind == TMailErrorKind::Canceled) Close();
    throw;
  }
  // Response and code are stored before the throw below, so they can be read after a refusal;
  // TWVSMTP::Run builds its error text from ErrorCode().
  fResponse = lines;
  for (const std::string& line : lines) LogLine(line);
  // A reply that was taken has at least one line, so back() is valid. A last line without three
  // leading digits counts as 500 and so ends as a refusal.
  fErrorCode = SmtpReplyCode(lines.back());
  if (fErrorCode >= 400) Raise(TMailErrorKind::Mail, lines.back().substr(0, 3));
}

// ---------------------------------------------------------------------------
// Session

void TSMTP::DoOpen() {
  // Reset leaves the state alone, so ssOpening stays in force while the rest of the previous
  // session is cleared.
  SetState(ssOpening);
  Reset();
  TMailBase::DoOpen();
}

bool TSMTP::Login() {
  return Guard([this] { DoLogin(); });
}

void TSMTP::DoLogin() {
  DoConnect();
  SetState(ssConnected);
  // The server speaks first in SMTP, so its greeting must be read before EHLO. Left unread, it
  // would be taken for the reply to EHLO and shift every later reply by one.
  GetResponse();
  std::string address, name;
  SplitAddress(From, address, name);
  const std::string domain = DomainOf(address);
  const std::string ehlo = UseDomainAddress ? "EHLO " + domain : "EHLO";
  SendLine(ehlo);
  // Reset does not clear this list. When EHLO is refused, offers from an earlier session would
  // otherwise remain and mislead AuthMechanisms.
  fEhloReply.clear();
  try {
    GetResponse();
    fEhloAccepted = true;
    fEhloReply = fResponse;
  } catch (const EMailFailure&) {
    SendLine(UseDomainAddress ? "HELO " + domain : "HELO");
    GetResponse();
  }
  // Extensions are announced only in an EHLO reply, so a session that fell back to HELO has no
  // STARTTLS offer to look for.
  if (fEhloAccepted) NegotiateTls(ehlo);
}

// Opportunistic encryption: taken whenever the server offers it; a server
// that does not offer it, or refuses it, gets the plain session.
void TSMTP::NegotiateTls(const std::string& greeting) {
  bool offered = false;
  // The first four characters are the code and its separator: "250-STARTTLS" is compared as
  // "STARTTLS".
  for (const std::string& line : fEhloReply)
    if (line.size() > 4 && SameText(Trim(line.substr(4)), "STARTTLS")) offered = true;
  if (!offered) return;
  SendLine("STARTTLS");
  try {
    GetResponse();
  } catch (const EMailFailure& e) {
    // A refusal leaves the connection usable in plain form. Other failures, such as a timeout or a
    // cancel, go up and end the login.
    if (e.Failure.Kind == TMailErrorKind::Mail) return;
    throw;
  }
  if (fErrorCode != 220) return;
  fReader.Clear();  // nothing sent in the clear may be read as protected
  StartTls();
  // The server forgets the first EHLO once TLS is up, so the greeting is sent again. A failure
  // here is not caught, and there is no second fallback to HELO.
  Command(greeting);
  fEhloReply = fResponse;  // what the server offers inside the encryption
}

// Reads the first EHLO line whose first word is AUTH: "250-AUTH LOGIN PLAIN" gives LOGIN and
// PLAIN. The form "AUTH=LOGIN" is one word and does not match. The list is empty when nothing was
// announced.
std::vector<std::string> TSMTP::AuthMechanisms() const {
  std::vector<std::string> mechanisms;
  for (const std::string& line : fEhloReply) {
    if (line.size() <= 4) continue;
    std::vector<std::string> words;
    const std::string rest = line.substr(4);
    size_t pos = 0;
    while ((pos = rest.find_first_not_of(' ', pos)) != std::string::npos) {
      const size_t end = rest.find(' ', pos);
      words.push_back(rest.substr(pos, end - pos));
      // After the last word end is npos, the next search from there finds nothing, and the loop
      // ends.
      pos = end;
    }
    if (!words.empty() && SameText(words[0], "AUTH")) {
      mechanisms.assign(words.begin() + 1, words.end());
      break;
    }
  }
  return mechanisms;
}

// Loops until a result other than a refusal comes up. After a refusal it asks the callback for new
// details with retry set; it gives up when no callback is set or the callback leaves the user name
// blank.
int TSMTP::Authenticate() {
  const std::vector<std::string> offered = AuthMechanisms();
  auto usable = [&](const std::string& mechanism) {
    // A server that announced no mechanisms is not ruled out: each one is then tried in turn.
    if (offered.empty()) return true;
    for (const std::string& name : offered)
      if (SameText(name, mechanism)) return true;
    return false;
  };
  bool retry = false;
  for (;;) {
    if (Trim(fUserName).empty() || retry) {
      if (OnNeedAuthenticationDetails)
        OnNeedAuthenticationDetails(*this, fUserName, fPassword, retry);
      else if (retry)
        return arRefused;
      if (Trim(fUserName).empty()) return arNoUser;
    }
    int result = arNoMechanism;
    for (const char* mechanism : kMechanisms) {
      if (!usable(mechanism)) continue;
      result = TryMechanism(mechanism);
      // Only a mechanism the server does not take leads to the next one. A refusal of the details
      // stops the search, so the same wrong password is not tried with the remaining mechanisms.
      if (result != arNoMechanism) break;
    }
    if (result != arRefused) return result;
    if (OnAuthenticationFailed) OnAuthenticationFailed(*this);
    retry = true;
  }
}

int TSMTP::TryMechanism(const std::string& mechanism) {
  // Separates two kinds of refusal: before the first 334 the mechanism itself was turned down,
  // after it the user's details were.
  bool accepted = false;  // past the first 334
  auto step = [&](const std::string& secret, int expect) {
    // Marked secret, so the log shows only asterisks. Replies of 400 or more throw inside
    // GetResponse, so a false result means an unexpected code below 400.
    SendLine(Base64EncodeText(secret), true);
    GetResponse();
    return fErrorCode == expect;
  };
  try {
    Command("AUTH " + mechanism);
    if (fErrorCode != 334) return arNoMechanism;
    accepted = true;
    bool done;
    if (mechanism == "CRAM-MD5") {
      // The challenge follows "334 ". The min keeps substr in range for a bare "334", which is
      // only three characters long and gives an empty challenge.
      const std::string& line = fResponse.back();
      std::string challenge;
      if (!Base64DecodeText(Trim(line.substr(std::min<size_t>(4, line.size()))), challenge))
        Raise(TMailErrorKind::Other, kInvalidCharacterText, "EUUInvalidCharacter");
      // The server computes the same digest from its own copy of the password, so the password
      // itself is never sent by this mechanism.
      done = step(fUserName + " " + HexText(HMACMD5(challenge, fPassword)), 235);
    } else if (mechanism == "LOGIN") {
      // The user name must be answered with 334 before the password goes out; the && holds the
      // password back otherwise.
      done = step(fUserName, 334) && step(fPassword, 235);
    } else if (mechanism == "PLAIN") {
      // An empty authorisation identity, NUL, user, NUL, password. The NULs are built by count
      // because a "\0" literal would be read as an empty string. User "u" with password "p" is
      // sent as "AHUAcA==".
      done = step(std::string(1, '\0') + fUserName + std::string(1, '\0') + fPassword, 235);
    } else {
      done = step(fUserName, 235);
    }
    return done ? arAuthenticated : arRefused;
  } catch (const EMailFailure& e) {
    // A refusal is a result; anything else ends the authentication.
    if (e.Failure.Kind == TMailErrorKind::Mail) return accepted ? arRefused : arNoMechanism;
    NoteFailure(e.Failure);
  } catch (const std::exception& e) {
    NoteFailure({TMailErrorKind::Other, "Exception", e.what()});
  }
  return arFailed;
}

bool TSMTP::Send() {
  return Guard([this] { DoSend(); });
}

void TSMTP::DoSend() {
  CheckInput();
  // The encoded body is a copy: Body stays as given, so a second attempt
  // with the same object encodes it once again, not twice.
  std::vector<std::string> body = Body;
  if (fCharSet == csISO8859) {
    TMemoryStream text(Latin1Text(Body));
    TMailLines lines;
    TQuotedPrintable encoder(text, lines);
    // Latin1Text starts from Body and the encoder writes to new lines. SendHeaders declares
    // quoted-printable under the same charset test, so the two must change together.
    if (!encoder.Encode()) Raise(TMailErrorKind::Other, encoder.ErrorText(), encoder.ErrorClass());
    body = std::move(lines);
  }
  if (!Attachments.empty() && !EncodeAttachments()) {
    // An attachment that fails to encode does not stop the message; the recipient gets this note
    // at the end of the text. A cancel does not come here, since EncodeAttachments throws it on.
    body.push_back("");
    body.push_back(fmt::sprintf("**%d file(s) were attached to this", Attachments.size()));
    body.push_back("**message.  They could not be sent due to error during encoding");
  }

  SetState(ssEnvelope);
  std::string fromAddress, fromName;
  SplitAddress(From, fromAddress, fromName);
  if (!fromAddress.empty()) Command("MAIL FROM:<" + fromAddress + ">");
  // Each CC and BCC entry needs its own RCPT, as the server delivers by the envelope and not by
  // the headers. BCC appears only here and in no header. One refused recipient throws and ends the
  // send before DATA.
  for (const auto* list : {&Recipients, &CC, &BCC}) {
    for (const std::string& entry : *list) {
      std::string address, name;
      SplitAddress(entry, address, name);
      Command("RCPT TO:<" + address + ">");
    }
  }
  Command("DATA");
  // Set once the server has agreed to take data. From here on, headers included, SendLine doubles
  // a leading ".".
  fInData = true;
  SendHeaders(fromAddress, fromName);
  SendBody(SplitLines(body));
  // Must be cleared before the terminator, which would otherwise go out as ".." and leave the
  // server waiting for more data.
  fInData = false;
  Command(".");
}

bool TSMTP::EncodeAttachments() {
  SetState(ssEncoding);
  fParts.clear();
  try {
    for (size_t i = 0; i < Attachments.size(); ++i)
      fParts.push_back(EncodeAttachment(Attachments[i], i + 1 == Attachments.size()));
  } catch (const EMailFailure& e) {
    if (e.Failure.Kind == TMailErrorKind::Canceled) {
      // A cancelled send must not leave half of the attachments behind, whereas other failures
      // keep the finished ones.
      fParts.clear();
      throw;
    }
    return false;  // the parts complete so far are sent
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

std::vector<std::string> TSMTP::EncodeAttachment(const TMailAttachment& attachment, bool last) {
  std::shared_ptr<TStream> stream = attachment.Stream;
  // A given stream wins over the file; FileName then serves only as the name shown in the part.
  if (!stream) {
    auto file = std::make_shared<TFileStream>(attachment.FileName, TFileStream::OpenRead);
    if (!file->IsOpen())
      Raise(TMailErrorKind::Other, fmt::sprintf("Cannot open file \"%s\"", attachment.FileName), "EFOpenError");
    stream = file;
  }
  const std::string name = ExtractFileName(attachment.FileName);
  TMailLines lines;
  std::unique_ptr<TMailCodec> encoder;
  if (fEncoding == etMIME)
    encoder = std::make_unique<TBase64>(*stream, lines);
  else
    encoder = std::make_unique<TUUCode>(*stream, lines);
  // While encoding, progress is a percentage that runs anew for each attachment; SendBody later
  // counts lines instead.
  encoder->OnProgress = [this](TMailCodec& codec) { SetProgress(static_cast<uint32_t>(codec.Percent()), 100); };
  {
    std::lock_guard<std::mutex> lock(fEncoderLock);
    fEncoder = encoder.get();
    // The new encoder knows nothing of an abort already recorded, so it is carried over here. Once
    // the pointer is set, Abort can stop the encoder directly.
    if (Aborted()) encoder->Aborted = true;
  }
  // Declared after the encoder and so destroyed before it, on a return as well as on an exception.
  // Abort can therefore not reach an encoder that is gone.
  struct TClear {
    TSMTP* Self;
    ~TClear() {
      std::lock_guard<std::mutex> lock(Self->fEncoderLock);
      Self->fEncoder = nullptr;
    }
  } clear{this};
  encoder->Encode();
  // Thrown as a cancel so that EncodeAttachments passes it on instead of sending the message
  // without the file.
  if (encoder->Aborted) Raise(TMailErrorKind::Canceled, kCanceledText);

  std::vector<std::string> part;
  if (fEncoding == etMIME) {
    part.push_back("--" + fBoundary);
    part.push_back("Content-Type: " + MimeContentType(name) + "; name=\"" + name + "\"");
    part.push_back("Content-Transfer-Encoding: base64");
    part.push_back("Content-Disposition: attachment; filename=\"" + name + "\"");
    part.push_back("");
    part.insert(part.end(), lines.begin(), lines.end());
    // The empty line keeps the next boundary apart from the base64 text. Only the last part
    // carries the closing boundary with its two trailing hyphens.
    part.push_back("");
    if (last) part.push_back("--" + fBoundary + "--");
  } else {
    part.push_back("begin 600 " + LowerAscii(name));
    part.insert(part.end(), lines.begin(), lines.end());
    // A backquote is a uuencode length of zero, which marks the end of the data before "end".
    part.push_back("`");
    part.push_back("end");
    if (!last) part.push_back("");
  }
  return part;
}

void TSMTP::SendHeaders(const std::string& fromAddress, const std::string& fromName) {
  SetState(ssHeaders);
  SendLine("From:     " + fromName + "<" + fromAddress + ">");
  if (!Recipients.empty()) {
    std::string to;
    for (const std::string& entry : Recipients) to += (to.empty() ? "" : ", ") + HeaderAddress(entry);
    SendLine("To:       " + to);
  }
  // CC is folded, one address per line: continuation lines start with spaces, which makes them
  // part of the same header, and each line but the last ends in a comma.
  for (size_t i = 0; i < CC.size(); ++i)
    SendLine((i == 0 ? "CC:       " : "          ") + HeaderAddress(CC[i]) + (i + 1 < CC.size() ? "," : ""));
  if (!Subject.empty()) SendLine("Subject:  " + Subject);
  SendLine("Date: " + MailDate());
  SendLine("Message-ID: " + MessageId(DomainOf(fromAddress)));
  SendExtraHeaders();
  if (fEncoding == etMIME) {
    SendLine("Mime-Version: 1.0");
    if (!Attachments.empty()) {
      SendLine("Content-Type: multipart/mixed; boundary=\"" + fBoundary + "\"");
      SendLine("X-Encoding: MIME");
      SendLine("");
      SendLine("This is a multi-part message in MIME format.");
      SendLine("");
      // Opens the text part, so the Content-Type lines below describe that part. Without
      // attachments the same lines belong to the message's own header.
      SendLine("--" + fBoundary);
    }
    if (fCharSet == csISO8859) {
      SendLine("Content-Type: text/plain; charset=\"iso-8859-1\"");
      SendLine("Content-Transfer-Encoding: quoted-printable");
    } else {
      SendLine("Content-Type: text/plain; charset=\"us-ascii\"");
    }
  } else if (!Attachments.empty()) {
    SendLine("X-Encoding:      UUENCODE");
  }
}

void TSMTP::SendBody(const std::vector<std::string>& lines) {
  SetState(ssBody);
  // The empty line ends the headers, or those of the text part in a multipart message; without it
  // the first body line would be read as a header.
  SendLine("");
  uint32_t total = static_cast<uint32_t>(lines.size());
  // Counts the lines that advance() will see. The empty line sent before each part is in neither
  // number, so position ends exactly at total.
  for (const auto& part : fParts) total += static_cast<uint32_t>(part.size());
  uint32_t position = 0;
  auto advance = [&] {
    ++position;
    fPosition = position;
    fTotal = total;
    // Listeners hear of every tenth line only: 25 lines give calls at 10 and 20. Position() itself
    // is exact throughout.
    if (position % 10 == 0) ProgressChanged();
  };
  fPosition = 0;
  for (const std::string& line : lines) {
    SendLine(line);
    advance();
  }
  if (fParts.empty()) return;
  SetState(ssAttachments);
  for (const auto& part : fParts) {
    SendLine("");
    for (const std::string& line : part) {
      SendLine(line);
      advance();
    }
  }
}

bool TSMTP::Logout() {
  return Guard([this] { DoLogout(); });
}

void TSMTP::DoLogout() {
  SetState(ssQuitting);
  Command("QUIT");
  // Idle is reported only after the server has answered QUIT; a failed QUIT leaves the state at
  // ssQuitting.
  SetState(ssIdle);
  SetProgress(0, fTotal);
}

// ---------------------------------------------------------------------------
// TWVSMTP

TWVSMTP::TWVSMTP() = default;

TWVSMTP::~TWVSMTP() {
  // Aborting first makes a blocked session return, so that the thread can stop. This has to happen
  // here because Run uses members and overrides of this class, which are gone once the base
  // destructor runs.
  Abort();
  StopThread("wvsmtp", fThread, 20);
}

bool TWVSMTP::Start() {
  // The thread object is kept after the session ends or fails to start, so one object sends
  // through Start only once.
  if (fThread) return false;
  TMsgThread::TOptions options;
  options.Name = "wvsmtp";
  options.OnStart = [] { SetTraceName("wvsmtp"); };
  options.OnMessage = [this](uint32_t msg, uintptr_t, intptr_t) {
    if (msg == kRunSession) Run();
  };
  fThread = std::make_unique<TMsgThread>(std::move(options));
  // Set before the thread starts, otherwise the first state changes of the session could miss
  // OnHook.
  fRouting = true;
  if (!fThread->Start() || !fThread->Post(kRunSession)) {
    fRouting = false;
    return false;
  }
  return true;
}

void TWVSMTP::Abort() {
  fCancelRequested = true;
  TSMTP::Abort();
}

void TWVSMTP::Reset() {
  TSMTP::Reset();
  // Opening the session resets the base, which would lose an abort made between Start and Open, so
  // it is applied again. The request is never withdrawn, and the object stays cancelled.
  if (fCancelRequested) TMailBase::Abort();
}

void TWVSMTP::CheckInput() const {
  TSMTP::CheckInput();
  // Checks the trimmed text because that is what SendExtraHeaders sends: a break at either end is
  // dropped, one in the middle is refused.
  if (HasLineBreak(Trim(Organisation)) || HasLineBreak(Trim(AppTitle))) RefuseLineBreak("A header");
}

void TWVSMTP::SendExtraHeaders() {
  if (const std::string organisation = Trim(Organisation); !organisation.empty())
    SendLine("Organisation: " + organisation);
  if (const std::string title = Trim(AppTitle); !title.empty()) SendLine("X-Mailer: " + title);
  std::string address, name;
  SplitAddress(From, address, name);
  SendLine("X-Sender: " + address);
}

void TWVSMTP::Hook(int32_t code, intptr_t data, const std::string& text) {
  if (OnHook) OnHook(this, code, data, text);
}

void TWVSMTP::StatusChanged() {
  if (fRouting)
    Hook(hcState, State(), {});
  else
    TSMTP::StatusChanged();
}

void TWVSMTP::ProgressChanged() {
  if (!fRouting) return TSMTP::ProgressChanged();
  // Two 32-bit values in the machine's byte order, position in bytes 0 to 3 and total in bytes 4
  // to 7. The receiver must unpack them the same way.
  std::string packed(8, '\0');
  const uint32_t position = Position(), total = Total();
  memcpy(packed.data(), &position, 4);
  memcpy(packed.data() + 4, &total, 4);
  Hook(hcProgress, 0, packed);
}

void TWVSMTP::Run() {
  bool ok = Open() && Login();
  // The result is not looked at: the send goes on without a login, and a server that insists on
  // one can refuse the envelope, which is then reported as a Mail failure.
  if (ok && EhloAccepted()) Authenticate();
  ok = ok && Send() && Logout();
  // Runs on success and failure alike, since the steps above only skip one another.
  Close();
  int32_t code = hcSent;
  std::string record;
  if (!ok && Failure().Kind == TMailErrorKind::Canceled) {
    code = hcCanceled;
  } else if (!ok) {
    const std::string recipients = SmtpRecipientsText(Recipients);
    std::string text;
    switch (Failure().Kind) {
      case TMailErrorKind::Socket:
        text = fmt::sprintf("Cannot connect to your Outgoing Mail (SMTP) Server '%s'", Server);
        break;
      case TMailErrorKind::TimedOut:
        text = fmt::sprintf("Timeout connecting to SMTP server '%s'", Server);
        break;
      case TMailErrorKind::Mail:
        // The failure message is the three-digit reply code; the explanation comes from the code
        // that GetResponse stored.
        text = fmt::sprintf("Error occurred sending message to %s (%s)", recipients, Failure().Message) + "\r\n\r\n" +
               SmtpReplyText(ErrorCode());
        break;
      default:
        text = fmt::sprintf("Unexpected error sending message to %s (%s)", recipients, Failure().Message);
    }
    TDoErrorRec rec;
    MakeErrorRec(rec, FailureCode(Failure().Kind), 0, text);
    code = hcError;
    record = ErrorRecToStr(rec);
  }
  // The final code is the last one: the owner may free the object on it.
  fRouting = false;
  Hook(code, 0, record);
}
