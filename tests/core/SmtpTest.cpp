/*
 * Drives TSMTP, and TWVSMTP which sends on its own thread, against a test SMTP peer and compares
 * the outcome with what the peer recorded. A plain session runs Open, Login, Send, Logout and
 * Close in that order, with Authenticate called after Login where a test needs it. The peer hands
 * back its events, such as EHLO, AUTH and DATA, as JSON, so the checks see the message as a server
 * received it. TWVSMTP reports through hook codes instead, which THookLog collects and the tests
 * wait for before they look at anything else.
 */
#include "core/Smtp.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>

#include "MailPeers.h"
#include "core/ErrorRec.h"
#include "core/Mime.h"
#include "platform/Paths.h"

using namespace mailpeers;
using namespace testsupport;

namespace {

// Splits at CRLF only, so a stray single LF stays inside its line and makes an exact match fail.
// Content that ends in CRLF yields an empty last line.
std::vector<std::string> Lines(const QString& content) {
  std::vector<std::string> lines;
  for (const QString& line : content.split("\r\n")) lines.push_back(line.toStdString());
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the start of the line, so a header name
  // quoted further in does not count.
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One whole session with a plain TSMTP, as the server's mail queue drives it.
bool SendSession(TSMTP& smtp) {
  // The chain stops at the first step that fails, yet Close runs either way. Callers read
  // Failure() afterwards, so it has to survive the Close.
  const bool ok = smtp.Open() && smtp.Login() && smtp.Send() && smtp.Logout();
  smtp.Close();
  return ok;
}

// Fills in a valid message that the tests then vary. The text after the bar is the display name,
// which carol lacks, and two body lines start with a dot so that sending must stuff them.
void Address(TSMTP& smtp, const TSmtpPeer& peer) {
  smtp.Server = peer.Server();
  smtp.From = "alice@example.test|Alice Liddell";
  smtp.Recipients = {"bob@example.test|Bob", "carol@example.test"};
  smtp.Subject = "Field notes";
  smtp.Body = {"First line", ".", ".hidden", "Last line"};
}

// Collects the hook codes of a TWVSMTP (called on its sending thread).
struct THookLog {
  struct TEntry {
    int32_t Code;
    intptr_t Data;
    std::string Text;
  };
  // Guards Entries, which the sending thread appends to while the test thread reads.
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TEntry> Entries;

  THookProc2 Proc() {
    // The returned function keeps a pointer to this log, so the log must outlive the mailer. The
    // tests declare the log first, which makes it the later one to be destroyed.
    return [this](void*, int32_t code, intptr_t data, const std::string& text) {
      std::lock_guard<std::mutex> guard(Lock);
      Entries.push_back({code, data, text});
      Changed.notify_all();
    };
  }
  // Waits for one of the final codes and returns it.
  TEntry WaitFinal() {
    std::unique_lock<std::mutex> guard(Lock);
    // This entry comes back unchanged when 30 seconds pass without a final code, so a timeout
    // shows up as code 0 with empty text.
    TEntry final{0, 0, {}};
    // The condition scans the log from its start, so a final code that arrived before the wait
    // began is found too, and the earliest one wins.
    Changed.wait_for(guard, std::chrono::seconds(30), [&] {
      for (const TEntry& e : Entries)
        if (e.Code == TWVSMTP::hcSent || e.Code == TWVSMTP::hcCanceled || e.Code == TWVSMTP::hcError) {
          final = e;
          return true;
        }
      return false;
    });
    return final;
  }
  // Hands out a copy taken under the lock, so the caller can walk it while the sending thread is
  // still adding entries.
  std::vector<TEntry> Snapshot() {
    std::lock_guard<std::mutex> guard(Lock);
    return Entries;
  }
};

}  // namespace

// A whole message: envelope, the header forms, dot-stuffing, the MIME
// headers of a plain body, Date and Message-ID; BCC stays out of the headers.
TEST(SmtpSession, SendsMessageWithHeaderForms) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  TSMTP smtp;
  Address(smtp, peer);
  smtp.CC = {"dan@example.test|Dan D", "erin@example.test"};
  smtp.BCC = {"hidden@example.test"};
  ASSERT_TRUE(SendSession(smtp)) << smtp.Failure().Message;
  EXPECT_EQ(smtp.State(), ssIdle);

  const auto data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0]["mail_from"].toString(), "alice@example.test");
  // The envelope lists To, CC and BCC recipients in that order, and without their display names.
  EXPECT_EQ(Strings(data[0]["rcpt"].toArray()),
            (std::vector<std::string>{"bob@example.test", "carol@example.test", "dan@example.test",
                                      "erin@example.test", "hidden@example.test"}));
  const auto lines = Lines(data[0]["content"].toString());
  // Header names are padded to ten columns: "From:" takes five spaces, "Subject:" two.
  EXPECT_TRUE(HasLine(lines, "From:     Alice Liddell<alice@example.test>")) << Joined(lines);
  EXPECT_TRUE(HasLine(lines, "To:       Bob<bob@example.test>, <carol@example.test>"));
  // CC puts one address on a line and indents the next by the same ten columns, whereas To keeps
  // both on one line.
  EXPECT_TRUE(HasLine(lines, "CC:       Dan D<dan@example.test>,"));
  EXPECT_TRUE(HasLine(lines, "          <erin@example.test>"));
  EXPECT_TRUE(HasLine(lines, "Subject:  Field notes"));
  EXPECT_TRUE(HasLineStarting(lines, "Date: "));
  EXPECT_TRUE(HasLineStarting(lines, "Message-ID: <"));
  EXPECT_TRUE(HasLine(lines, "Mime-Version: 1.0"));
  EXPECT_TRUE(HasLine(lines, "Content-Type: text/plain; charset=\"us-ascii\""));
  EXPECT_FALSE(HasLineStarting(lines, "X-Encoding"));
  // The hidden address is in the envelope above, so the whole content is searched to make sure it
  // does not leak into the message.
  EXPECT_EQ(data[0]["content"].toString().toStdString().find("hidden@"), std::string::npos);
  // The server took the stuffed dots off again.
  EXPECT_TRUE(HasLine(lines, "."));
  EXPECT_TRUE(HasLine(lines, ".hidden"));
  EXPECT_TRUE(HasLine(lines, "Last line"));
  EXPECT_FALSE(data[0]["tls"].toBool());

  // The session log holds the dialogue but not the body.
  EXPECT_TRUE(HasLine(smtp.SessionLog, "MAIL FROM:<alice@example.test>"));
  EXPECT_TRUE(HasLine(smtp.SessionLog, "Subject:  Field notes"));
  EXPECT_FALSE(HasLine(smtp.SessionLog, "First line"));
  EXPECT_TRUE(HasLine(smtp.SessionLog, "QUIT"));
}

// The greeting carries the sender's domain; a refused EHLO gets HELO.
TEST(SmtpSession, GreetingForms) {
  struct Case {
    std::string From;
    bool UseDomain;
    bool RefuseEhlo;
    std::string Line;
    bool EhloAccepted;
  };
  // A sender without an @ gives an empty domain but keeps the space after EHLO, while switching
  // the domain off drops the space as well. The last case has its EHLO refused and falls back to
  // HELO with the same domain.
  const Case cases[] = {
      {"alice@example.test", true, false, "EHLO example.test", true},
      {"alice", true, false, "EHLO ", true},
      {"alice@example.test", false, false, "EHLO", true},
      {"alice@example.test", true, true, "HELO example.test", false},
  };
  for (const Case& c : cases) {
    // Two of the cases greet without any domain, so the peer is started in its lenient mode.
    QStringList options{"--lenient-helo"};
    if (c.RefuseEhlo) options << "--refuse-ehlo";
    TSmtpPeer peer(options);
    ASSERT_TRUE(peer.Started()) << peer.Error();
    TSMTP smtp;
    smtp.Server = peer.Server();
    smtp.From = c.From;
    smtp.UseDomainAddress = c.UseDomain;
    smtp.Recipients = {"bob@example.test"};
    smtp.Body = {"hello"};
    ASSERT_TRUE(SendSession(smtp)) << c.Line << ": " << smtp.Failure().Message;
    EXPECT_EQ(smtp.EhloAccepted(), c.EhloAccepted) << c.Line;
    EXPECT_TRUE(HasLine(smtp.SessionLog, c.Line)) << Joined(smtp.SessionLog);
    EXPECT_EQ(peer.WaitEvents("DATA").size(), 1u) << c.Line;
  }
}

// STARTTLS is taken whenever it is offered; the greeting is repeated inside
// and authentication and message travel encrypted. A server that offers it
// but refuses it gets the plain session with the mechanisms it announced.
TEST(SmtpSession, StartTlsWhenOffered) {
  std::string cert, key;
  ASSERT_TRUE(MakeTestCertificate(cert, key));
  for (const bool refuse : {false, true}) {
    // Offering LOGIN alone fixes the mechanism, so the two runs differ only in whether STARTTLS is
    // refused.
    QStringList options{"--tls", QString::fromStdString(cert), QString::fromStdString(key), "--user", "tim",
                        "--password", "tanstaaftanstaaf", "--mechs", "LOGIN"};
    if (refuse) options << "--refuse-starttls";
    TSmtpPeer peer(options);
    ASSERT_TRUE(peer.Started()) << peer.Error();
    TSMTP smtp;
    Address(smtp, peer);
    smtp.SetAuthDetails("tim", "tanstaaftanstaaf");
    ASSERT_TRUE(smtp.Open());
    ASSERT_TRUE(smtp.Login()) << smtp.Failure().Message;
    EXPECT_EQ(smtp.TlsActive(), !refuse);
    // Credentials go out after Login, when the encryption question is settled: inside TLS in the
    // first run, in plain text in the second.
    EXPECT_EQ(smtp.Authenticate(), arAuthenticated) << refuse;
    ASSERT_TRUE(smtp.Send() && smtp.Logout()) << smtp.Failure().Message;
    smtp.Close();

    EXPECT_EQ(peer.Events("STARTTLS").size(), 1u);
    const auto ehlo = peer.Events("EHLO");
    // TLS starts the dialogue afresh, so the greeting is sent again inside it. After a refusal the
    // first greeting still counts and there is no second one.
    ASSERT_EQ(ehlo.size(), refuse ? 1u : 2u);
    // The first greeting comes before any encryption in both runs.
    EXPECT_FALSE(ehlo[0]["tls"].toBool());
    if (!refuse) {
      EXPECT_TRUE(ehlo[1]["tls"].toBool());
    }
    const auto data = peer.WaitEvents("DATA");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]["tls"].toBool(), !refuse);
    EXPECT_TRUE(data[0]["auth"].toBool());
  }
}

// The advertised mechanisms decide what is tried, in the order CRAM-MD5,
// LOGIN, PLAIN, ANONYMOUS; without an AUTH line every one may be tried.
TEST(SmtpAuthenticate, MechanismChoice) {
  struct Case {
    const char* Mechs;  // nullptr: the server's own list (CRAM-MD5 LOGIN PLAIN)
    std::string Password;
    std::vector<std::string> Tried;
    int Result;
  };
  // With "none" there is no AUTH line, so the first mechanism in the order is tried. The
  // lower-case list shows that names match whatever their case, and also that a refused LOGIN ends
  // the attempt without going on to PLAIN. An ANONYMOUS that fails counts as having no mechanism
  // left, not as a refusal.
  const Case cases[] = {
      {nullptr, "s3cret-pass", {"CRAM-MD5"}, arAuthenticated},
      {"LOGIN PLAIN", "s3cret-pass", {"LOGIN"}, arAuthenticated},
      {"none", "s3cret-pass", {"CRAM-MD5"}, arAuthenticated},
      {"PLAIN", "s3cret-pass", {"PLAIN"}, arAuthenticated},
      {"login plain", "wrong-pass", {"LOGIN"}, arRefused},
      {"ANONYMOUS", "s3cret-pass", {"ANONYMOUS"}, arNoMechanism},
  };
  for (const Case& c : cases) {
    QStringList options{"--user", "mailer", "--password", "s3cret-pass"};
    if (c.Mechs) options << "--mechs" << c.Mechs;
    TSmtpPeer peer(options);
    ASSERT_TRUE(peer.Started()) << peer.Error();
    TSMTP smtp;
    Address(smtp, peer);
    smtp.SetAuthDetails("mailer", c.Password);
    int failures = 0;
    smtp.OnAuthenticationFailed = [&](TSMTP&) { ++failures; };
    ASSERT_TRUE(smtp.Open() && smtp.Login()) << smtp.Failure().Message;
    EXPECT_EQ(smtp.Authenticate(), c.Result) << (c.Mechs ? c.Mechs : "default");
    // The handler is called for refused credentials only; running out of mechanisms leaves the
    // count at 0.
    EXPECT_EQ(failures, c.Result == arRefused ? 1 : 0);
    std::vector<std::string> tried;
    // Waiting for the expected number of attempts keeps the comparison from running before the
    // peer has reported them.
    for (const auto& e : peer.WaitEvents("AUTH", c.Tried.size())) tried.push_back(e["mech"].toString().toStdString());
    EXPECT_EQ(tried, c.Tried) << (c.Mechs ? c.Mechs : "default");
    // Neither the password nor its encoded forms reach the session log.
    const std::string log = Joined(smtp.SessionLog);
    EXPECT_EQ(log.find(c.Password), std::string::npos);
    // LOGIN sends the password in base64, which anyone can decode, so that form must be masked in
    // the log as well.
    EXPECT_EQ(log.find(Base64EncodeText(c.Password)), std::string::npos);
    if (c.Result != arNoMechanism) {
      EXPECT_NE(log.find("****"), std::string::npos);
    }
    smtp.Close();
  }
}

// Details asked for again after a refusal; the session log file written at
// the end holds neither password.
TEST(SmtpAuthenticate, DetailsFromTheHandler) {
  TSmtpPeer peer({"--user", "mailer", "--password", "right-pass", "--mechs", "LOGIN"});
  ASSERT_TRUE(peer.Started()) << peer.Error();
  const std::string logFile = JoinPath(TempDir(), "smtp-session.log");
  {
    // The inner block destroys the client before the log file is read, so the file is complete by
    // then.
    TSMTP smtp;
    Address(smtp, peer);
    smtp.LogFileName = logFile;
    std::vector<bool> retries;
    // The handler fills in both strings by reference. It is first asked with retry false and
    // answers with the wrong password, then again with retry true, which is the call that
    // succeeds.
    smtp.OnNeedAuthenticationDetails = [&](TSMTP&, std::string& user, std::string& password, bool retry) {
      retries.push_back(retry);
      user = "mailer";
      password = retry ? "right-pass" : "wrong-pass";
    };
    ASSERT_TRUE(smtp.Open() && smtp.Login());
    EXPECT_EQ(smtp.Authenticate(), arAuthenticated);
    EXPECT_EQ(retries, (std::vector<bool>{false, true}));
    smtp.Close();
  }
  std::ifstream in(logFile, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("AUTH LOGIN\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("****\r\n"), std::string::npos);
  for (const std::string secret : {"right-pass", "wrong-pass"}) {
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(log.find(Base64EncodeText(secret)), std::string::npos);
  }

  // No user name at all: nothing is tried.
  TSMTP anonymous;
  // This client has neither stored details nor a handler to ask, so authentication ends before the
  // peer is involved.
  Address(anonymous, peer);
  ASSERT_TRUE(anonymous.Open() && anonymous.Login());
  EXPECT_EQ(anonymous.Authenticate(), arNoUser);
  anonymous.Close();
}

// A 5xx to RCPT TO ends the send with the reply code; TWVSMTP reports 5068
// with the reply-code text.
TEST(SmtpSession, RefusedRecipient) {
  TSmtpPeer peer({"--reject-rcpt", "nobody"});
  ASSERT_TRUE(peer.Started()) << peer.Error();
  TSMTP smtp;
  Address(smtp, peer);
  // The first recipient is accepted and the second refused, which shows that one refusal is enough
  // to fail the whole send.
  smtp.Recipients = {"bob@example.test", "nobody@example.test|No Body"};
  ASSERT_TRUE(smtp.Open() && smtp.Login());
  EXPECT_FALSE(smtp.Send());
  EXPECT_EQ(smtp.Failure().Kind, TMailErrorKind::Mail);
  // Message holds just the code as text; the server's full line is kept in Response().
  EXPECT_EQ(smtp.Failure().Message, "550");
  EXPECT_EQ(smtp.ErrorCode(), 550);
  EXPECT_EQ(smtp.Response().back(), "550 5.1.1 No such user");
  smtp.Close();

  THookLog hooks;
  TWVSMTP mailer;
  Address(mailer, peer);
  mailer.Recipients = {"nobody@example.test|No Body"};
  mailer.OnHook = hooks.Proc();
  ASSERT_TRUE(mailer.Start());
  const auto final = hooks.WaitFinal();
  ASSERT_EQ(final.Code, TWVSMTP::hcError);
  TDoErrorRec rec;
  // The hook passes the error as an encoded string, which has to be decoded before its fields can
  // be compared.
  ASSERT_TRUE(StrToErrorRec(final.Text, rec));
  EXPECT_EQ(rec.Code, 5068);
  EXPECT_EQ(rec.Flags, 0);
  // The first line names the recipient and the reply code, and after a blank line comes the
  // explanation that belongs to that code.
  EXPECT_EQ(rec.Text,
            "Error occurred sending message to nobody@example.test, No Body (550)\r\n\r\n"
            "A recipient was not found on the mail server, or it could not be sent to the appropriate mail server.");
  // Covers both clients above: neither may get as far as DATA once a recipient is refused.
  EXPECT_TRUE(peer.Events("DATA").empty());
}

// MIME: one part per attachment with base64 lines and the closing boundary;
// a mail reader gets the bytes back.
TEST(SmtpSession, MimeAttachments) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  const std::string file = JoinPath(TempDir(), "Notes.txt");
  std::ofstream(file, std::ios::binary) << "field notes\r\nsecond line\r\n";
  std::string blob(1000, '\0');
  // Since 13 and 256 share no factor, the pattern runs through all 256 byte values before it
  // repeats, so zero bytes, CR and LF are in the data too.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 13);
  TSMTP smtp;
  Address(smtp, peer);
  // A null stream means the content is read from the named file. With a stream given, the path
  // only supplies the file name, so /elsewhere need not exist.
  smtp.Attachments = {{file, nullptr}, {"/elsewhere/data.bin", std::make_shared<TMemoryStream>(blob)}};
  ASSERT_TRUE(SendSession(smtp)) << smtp.Failure().Message;

  const auto data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  const auto lines = Lines(data[0]["content"].toString());
  // Read after the session, because the expected header and closing line are built from the
  // boundary that was used.
  const std::string b = smtp.Boundary();
  EXPECT_TRUE(HasLine(lines, "Content-Type: multipart/mixed; boundary=\"" + b + "\"")) << Joined(lines);
  EXPECT_TRUE(HasLine(lines, "X-Encoding: MIME"));
  EXPECT_TRUE(HasLine(lines, "This is a multi-part message in MIME format."));
  EXPECT_TRUE(HasLine(lines, "Content-Type: text/plain; name=\"Notes.txt\""));
  EXPECT_TRUE(HasLine(lines, "Content-Disposition: attachment; filename=\"data.bin\""));
  EXPECT_TRUE(HasLine(lines, "--" + b + "--"));
  const QJsonArray parts = data[0]["parts"].toArray();
  // The body counts as a part of its own, ahead of the two attachments.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0]["type"].toString(), "text/plain");
  // Each body line arrives with a CRLF, the last one included, and the dots are back to their
  // original form.
  EXPECT_EQ(parts[0]["text"].toString().toStdString(), "First line\r\n.\r\n.hidden\r\nLast line\r\n");
  EXPECT_EQ(parts[1]["filename"].toString(), "Notes.txt");
  EXPECT_EQ(parts[1]["payload"].toString().toStdString(), HexText("field notes\r\nsecond line\r\n"));
  EXPECT_EQ(parts[2]["filename"].toString(), "data.bin");
  EXPECT_EQ(parts[2]["type"].toString(), "application/octet-stream");
  EXPECT_EQ(parts[2]["payload"].toString().toStdString(), HexText(blob));
}

// Uuencode: "X-Encoding:      UUENCODE", no MIME lines, the begin/end wrapper
// with the name in lower case.
TEST(SmtpSession, UUAttachment) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  const std::string blob(100, 'z');
  TSMTP smtp;
  Address(smtp, peer);
  smtp.SetCharSet(csISO8859);
  smtp.SetEncoding(etUU);
  EXPECT_EQ(smtp.CharSet(), csUSASCII);  // uuencode forces US-ASCII
  // Asking for ISO 8859-1 again after the encoding is set must change nothing, so the rule holds
  // whichever of the two is set first.
  smtp.SetCharSet(csISO8859);
  EXPECT_EQ(smtp.CharSet(), csUSASCII);
  smtp.Attachments = {{"Report.DAT", std::make_shared<TMemoryStream>(blob)}};
  ASSERT_TRUE(SendSession(smtp)) << smtp.Failure().Message;

  const auto data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  const auto lines = Lines(data[0]["content"].toString());
  EXPECT_TRUE(HasLine(lines, "X-Encoding:      UUENCODE")) << Joined(lines);
  EXPECT_FALSE(HasLineStarting(lines, "Mime-Version"));
  EXPECT_FALSE(HasLineStarting(lines, "Content-Type"));
  EXPECT_TRUE(HasLine(lines, "begin 600 report.dat"));
  // A lone backquote is the zero-length line that closes uuencoded data before "end".
  EXPECT_TRUE(HasLine(lines, "`"));
  const QJsonArray uu = data[0]["uu"].toArray();
  ASSERT_EQ(uu.size(), 1);
  EXPECT_EQ(uu[0]["name"].toString(), "report.dat");
  EXPECT_EQ(uu[0]["payload"].toString().toStdString(), HexText(blob));
}

// ISO 8859-1: quoted-printable body under its content headers; Body itself
// stays as given, so sending twice encodes once each time.
TEST(SmtpSession, QuotedPrintableBody) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  TSMTP smtp;
  Address(smtp, peer);
  smtp.SetCharSet(csISO8859);
  // The string is given in UTF-8. The literal is split before the "e" because a hex escape takes
  // in every hex digit that follows, and \x9Fe would be a different escape.
  smtp.Body = {"Gr\xC3\xBC\xC3\x9F" "e = 100%", "caf\xC3\xA9"};
  ASSERT_TRUE(SendSession(smtp)) << smtp.Failure().Message;
  // Sending the same object again would show a body that had been encoded in place, as =FC would
  // then turn into =3DFC.
  ASSERT_TRUE(SendSession(smtp)) << smtp.Failure().Message;
  const auto data = peer.WaitEvents("DATA", 2);
  ASSERT_EQ(data.size(), 2u);
  for (const auto& message : data) {
    const auto lines = Lines(message["content"].toString());
    EXPECT_TRUE(HasLine(lines, "Content-Type: text/plain; charset=\"iso-8859-1\"")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "Content-Transfer-Encoding: quoted-printable"));
    // The two UTF-8 bytes C3 BC become the single Latin-1 byte FC, and C3 9F becomes DF. The
    // equals sign has to be escaped as =3D because it starts an escape, while the percent sign
    // goes through as it is.
    EXPECT_TRUE(HasLine(lines, "Gr=FC=DFe =3D 100%"));
    EXPECT_TRUE(HasLine(lines, "caf=E9"));
    EXPECT_EQ(message["parts"].toArray().at(0).toObject().value("text").toString().toStdString(),
              "Gr\xC3\xBC\xC3\x9F" "e = 100%\r\ncaf\xC3\xA9\r\n");
  }
}

// Outside input cannot add headers or commands: a line break in any of it
// is refused before anything is sent.
TEST(SmtpSession, LineBreaksInOutsideInputAreRefused) {
  struct Case {
    const char* Name;
    std::function<void(TSMTP&)> Spoil;
  };
  // Both CRLF and a lone LF are tried, and the addresses among the cases would break out into
  // extra RCPT TO commands if they were sent as given.
  const Case cases[] = {
      {"subject", [](TSMTP& s) { s.Subject = "Hello\r\nBcc: victim@example.test"; }},
      {"recipient", [](TSMTP& s) { s.Recipients.push_back("x@example.test>\r\nRCPT TO:<victim@example.test"); }},
      {"display name", [](TSMTP& s) { s.CC = {"dan@example.test|Dan\nBcc: victim@example.test"}; }},
      {"attachment name", [](TSMTP& s) { s.Attachments = {{"a\r\nb.txt", std::make_shared<TMemoryStream>("x")}}; }},
      {"sender", [](TSMTP& s) { s.From = "alice@example.test\r\nRCPT TO:<victim@example.test>"; }},
  };
  // One peer serves all the cases and the mailer below, so the single DATA check at the end covers
  // every one of them.
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  for (const Case& c : cases) {
    TSMTP smtp;
    Address(smtp, peer);
    // Spoiling comes after the valid fields are set, so the changed field is the one reason left
    // for the failure.
    c.Spoil(smtp);
    EXPECT_FALSE(SendSession(smtp)) << c.Name;
    // Kind is Other and not Mail, since the refusal is made on this side and not by a server
    // reply.
    EXPECT_EQ(smtp.Failure().Kind, TMailErrorKind::Other) << c.Name;
    EXPECT_NE(smtp.Failure().Message.find("line break"), std::string::npos) << c.Name;
  }
  THookLog hooks;
  TWVSMTP mailer;
  Address(mailer, peer);
  // Organisation is a header that TWVSMTP adds itself, so it needs its own check through the
  // hooks.
  mailer.Organisation = "Lab\r\nBcc: victim@example.test";
  mailer.OnHook = hooks.Proc();
  ASSERT_TRUE(mailer.Start());
  EXPECT_EQ(hooks.WaitFinal().Code, TWVSMTP::hcError);
  EXPECT_TRUE(peer.Events("DATA").empty());
}

// Body lines that hold line breaks go out as separate lines, each stuffed,
// so a "." inside them cannot end the data early.
TEST(SmtpSession, BodyLineBreaksBecomeLines) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  TSMTP smtp;
  Address(smtp, peer);
  // Two entries become five lines, split at CRLF and at a lone LF alike. If the dot ended the
  // data, the server would take the QUIT after it as a command.
  smtp.Body = {"before\r\n.\r\nQUIT", "after\nend"};
  ASSERT_TRUE(SendSession(smtp)) << smtp.Failure().Message;
  const auto data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0]["parts"].toArray().at(0).toObject().value("text").toString().toStdString(), "before\r\n.\r\nQUIT\r\nafter\r\nend\r\n");
}

// Abort while the attachments are encoded frees the parts and ends as a
// cancel before the envelope.
TEST(SmtpSession, AbortWhileEncoding) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  TSMTP smtp;
  Address(smtp, peer);
  // At the usual 57 bytes to a base64 line this makes 1000 lines, which leaves plenty of encoding
  // to do once the position has reached 20.
  smtp.Attachments = {{"big.bin", std::make_shared<TMemoryStream>(std::string(57 * 1000, 'b'))}};
  bool aborted = false;
  smtp.OnProgress = [&](TSMTP& s) {
    // The flag keeps Abort to a single call even if progress is reported again afterwards.
    if (s.State() == ssEncoding && s.Position() >= 20 && !aborted) {
      aborted = true;
      s.Abort();
    }
  };
  ASSERT_TRUE(smtp.Open() && smtp.Login());
  EXPECT_FALSE(smtp.Send());
  EXPECT_TRUE(aborted);
  EXPECT_EQ(smtp.Failure().Kind, TMailErrorKind::Canceled);
  // The state is read without a Close in between, so it shows how Send itself left the session.
  EXPECT_EQ(smtp.State(), ssAborted);
  EXPECT_FALSE(HasLineStarting(smtp.SessionLog, "MAIL FROM"));
}

// TWVSMTP: state and progress hooks, the extra headers, then "sent".
TEST(SmtpWVSMTP, SendsAndReportsThroughHooks) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  THookLog hooks;
  TWVSMTP mailer;
  Address(mailer, peer);
  // The 25 lines are the total that the progress checks below count against.
  mailer.Body.assign(25, "line");
  mailer.Organisation = "  Research Lab ";
  mailer.AppTitle = "Corvallumen Browser";
  mailer.OnHook = hooks.Proc();
  ASSERT_TRUE(mailer.Start());
  // The second Start is turned down and must not disturb the first, which still has to end in
  // hcSent.
  EXPECT_FALSE(mailer.Start());
  EXPECT_EQ(hooks.WaitFinal().Code, TWVSMTP::hcSent);

  std::vector<intptr_t> states;
  std::vector<std::pair<uint32_t, uint32_t>> progress;
  for (const auto& e : hooks.Snapshot()) {
    if (e.Code == TWVSMTP::hcState) states.push_back(e.Data);
    if (e.Code == TWVSMTP::hcProgress) {
      // Progress travels as raw bytes in the text: the position in the first four and the total in
      // the next four, both in the machine's own byte order. They are copied out because a
      // string's data need not be aligned for a uint32_t.
      ASSERT_EQ(e.Text.size(), 8u);
      uint32_t position, total;
      memcpy(&position, e.Text.data(), 4);
      memcpy(&total, e.Text.data() + 4, 4);
      progress.emplace_back(position, total);
    }
  }
  // There is no encoding state in the list because this message has no attachments.
  EXPECT_EQ(states, (std::vector<intptr_t>{ssOpening, ssConnected, ssEnvelope, ssHeaders, ssBody, ssQuitting, ssIdle}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), std::make_pair(10u, 25u));
  EXPECT_EQ(progress.back(), std::make_pair(0u, 25u));  // logout resets the position

  const auto data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  const auto lines = Lines(data[0]["content"].toString());
  EXPECT_TRUE(HasLine(lines, "Organisation: Research Lab")) << Joined(lines);
  EXPECT_TRUE(HasLine(lines, "X-Mailer: Corvallumen Browser"));
  EXPECT_TRUE(HasLine(lines, "X-Sender: alice@example.test"));
}

// The failure codes of TWVSMTP: a refused connection, a silent server, and
// an abort during the host look-up.
TEST(SmtpWVSMTP, FailureCodes) {
  // Declared outside the loop so that it keeps listening while the second case waits for a
  // greeting that does not come.
  loopback::TSilentListener silent;
  const std::string refused = loopback::FreeAddress();
  const std::string quiet = loopback::Address(silent.Port());
  struct Case {
    std::string Server;
    int32_t Code;
    uint16_t Error;
    std::string Text;
  };
  // A refused connection gives 5066 and a server that accepts but stays silent gives 5067, so the
  // user can tell the two apart. Both texts quote the server as it was configured.
  const Case cases[] = {
      {refused, TWVSMTP::hcError, 5066, "Cannot connect to your Outgoing Mail (SMTP) Server '" + refused + "'"},
      {quiet, TWVSMTP::hcError, 5067, "Timeout connecting to SMTP server '" + quiet + "'"},
  };
  for (const Case& c : cases) {
    THookLog hooks;
    TWVSMTP mailer;
    mailer.Server = c.Server;
    // A short limit keeps the silent case from holding up the run.
    mailer.TimeOut = 1;
    mailer.Recipients = {"bob@example.test"};
    mailer.OnHook = hooks.Proc();
    ASSERT_TRUE(mailer.Start());
    const auto final = hooks.WaitFinal();
    ASSERT_EQ(final.Code, c.Code) << c.Server;
    TDoErrorRec rec;
    ASSERT_TRUE(StrToErrorRec(final.Text, rec));
    EXPECT_EQ(rec.Code, c.Error);
    EXPECT_EQ(rec.Text, c.Text);
  }

  // Abort while the name is being looked up: cancelled, no error record.
  TBlockingResolver blocking;
  THookLog hooks;
  TWVSMTP mailer;
  mailer.Server = "mail.example.test";
  mailer.Resolver = blocking.Resolver();
  mailer.OnHook = hooks.Proc();
  ASSERT_TRUE(mailer.Start());
  // Abort has to land while the resolver is blocked. Without this wait it could come before the
  // look-up had started and test a different path.
  ASSERT_TRUE(blocking.WaitEntered());
  mailer.Abort();
  EXPECT_EQ(hooks.WaitFinal().Code, TWVSMTP::hcCanceled);
}

TEST(SmtpTexts, ReplyCodeTexts) {
  struct Case {
    int Code;
    const char* Text;
  };
  // The last two codes have no text of their own and share the general one, even 250, which is a
  // success code.
  const Case cases[] = {
      {421, "The mail server is shutting down, try again later."},
      {452, "The mail server temporarily had insufficient storage space to process command, try again later."},
      {454, "The mail server indicated it is currently unable to send the message, try again later."},
      {503, "The mail server could not handle the sequence of requests sent to it."},
      {553, "The mail server did not recognize, or could not determine, who the recipient was meant to be."},
      {554, "The mail server indicated that there was an error during the sending of the message."},
      {599,
       "There was an error communicating with the mail server, or it was unable to perform the requested action."},
      {250,
       "There was an error communicating with the mail server, or it was unable to perform the requested action."},
  };
  for (const Case& c : cases) EXPECT_EQ(SmtpReplyText(c.Code), c.Text) << c.Code;

  // An empty name after the bar leaves out the comma as well, so the second address stands alone.
  EXPECT_EQ(SmtpRecipientsText({"a@x.test|Ann", "b@y.test|"}), "a@x.test, Annb@y.test");
  EXPECT_EQ(SmtpRecipientsText({"  a@x.test  "}), "a@x.test");
  EXPECT_EQ(SmtpRecipientsText({}), "");
}
