// The server's mail queue against a real SMTP server (aiosmtpd on
// 127.0.0.1), with a small loopback front that refuses or holds the first
// connections and passes the later ones through to the peer.
#include <fcntl.h>
#include <poll.h>

#include <QJsonArray>
#include <chrono>
#include <thread>

#include "ServerTestUtil.h"
#include "core/MailPeers.h"

using namespace servertest;
using namespace mailpeers;
using namespace testsupport;

namespace {

// A listener on 127.0.0.1 that answers its first `Held` connections as
// `Mode` says and relays every later one to `RelayPort` (refusing them like
// the first when there is none). It counts the connections it accepted.
class TMailFront {
 public:
  enum TMode { Refuse, Hold };  // Refuse: "421" and close; Hold: accept and never speak

  // The listener and the wake pipe must exist before the thread starts, because AcceptLoop uses
  // both at once. Listen also fills in fPort, from which Server() builds the address.
  TMailFront(TMode mode, int held, int relayPort = 0) : fMode(mode), fHeld(held), fRelayPort(relayPort) {
    fListen = loopback::Listen(fPort, 16);
    ::pipe(fWake);
    fAcceptor = std::thread([this] { AcceptLoop(); });
  }
  // The flag is set before the wake byte is written, so a woken thread sees it. The acceptor is
  // joined first because it adds to fRelays and fHeldFds; after that both lists are stable and can
  // be walked.
  ~TMailFront() {
    fStop = true;
    ::write(fWake[1], "x", 1);
    fAcceptor.join();
    for (std::thread& t : fRelays) t.join();
    for (int fd : fHeldFds) ::close(fd);
    ::close(fListen);
    ::close(fWake[0]);
    ::close(fWake[1]);
  }
  // In the host:port form that the tests put into the SmtpServer setting.
  std::string Server() const { return "127.0.0.1:" + std::to_string(fPort); }
  int Accepted() const { return fAccepted; }

 private:
  // Waits without a time-out on the listener and the wake pipe. The wake byte is not read, so the
  // pipe stays readable and one byte wakes this loop and all the relays.
  void AcceptLoop() {
    for (;;) {
      pollfd fds[2] = {{fListen, POLLIN, 0}, {fWake[0], POLLIN, 0}};
      ::poll(fds, 2, -1);
      if (fStop) return;
      const int fd = ::accept(fListen, nullptr, nullptr);
      if (fd < 0) continue;
      // Counted before the connection is answered, so refused, held and relayed connections are
      // all included in Accepted().
      const int n = ++fAccepted;
      // With fHeld 2 and a relay port, connections 1 and 2 are answered by the mode and the third
      // is relayed. Without a port the count does not matter and none is relayed.
      if (n <= fHeld || fRelayPort == 0) {
        if (fMode == Hold) {
          // The descriptor stays open and silent, so the client goes on waiting for a greeting.
          // Closing it here would end the wait; the destructor closes it.
          fHeldFds.push_back(fd);
          continue;
        }
        // The length written is sizeof less 1, which leaves out the string's terminating zero.
        const char refusal[] = "421 4.3.2 Try again later\r\n";
        ::write(fd, refusal, sizeof refusal - 1);
        ::close(fd);
        continue;
      }
      fRelays.emplace_back([this, fd] { Relay(fd); });
    }
  }
  // Runs in its own thread for each relayed connection and copies bytes both ways until one side
  // closes, an error occurs or the front is stopped. It closes both sockets itself, also when the
  // connection to the peer fails.
  void Relay(int client) {
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(fRelayPort));
    if (::connect(peer, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      char buffer[16384];
      while (!fStop) {
        pollfd fds[3] = {{client, POLLIN, 0}, {peer, POLLIN, 0}, {fWake[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) <= 0 || fStop) break;
        // Moves one direction per pass. If both sides are ready the client goes first, and the
        // peer's data waits in its socket for the next poll. A hang-up also sets revents; the read
        // then returns 0 or less and ends the loop.
        const int from = (fds[0].revents) ? client : peer;
        const int to = from == client ? peer : client;
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        // A short write ends the relay as well, since the unwritten rest is not kept for another
        // try.
        if (got <= 0 || ::write(to, buffer, static_cast<size_t>(got)) != got) break;
      }
    }
    ::close(peer);
    ::close(client);
  }

  TMode fMode;
  int fHeld, fRelayPort, fPort = 0;
  int fListen = -1, fWake[2] = {-1, -1};
  // Atomic because threads share them: the destructor sets fStop for the acceptor and relays to
  // read, and the test reads fAccepted while the acceptor counts.
  std::atomic<bool> fStop{false};
  std::atomic<int> fAccepted{0};
  // The acceptor alone fills these two lists while it runs; the destructor touches them only after
  // joining it, so they need no lock.
  std::vector<int> fHeldFds;
  std::vector<std::thread> fRelays;
  std::thread fAcceptor;
};

struct TLine {
  uint32_t Kind;
  std::string Text;
};

// The tests judge a mail from two sides: the status lines the server writes and, where a peer
// runs, the events that peer recorded.
class MailQueue : public ServerTest {
 protected:
  // Starts the server with the given SMTP server in its configuration.
  void StartWith(const std::string& smtpServer, uint8_t encodeType = 0, uint8_t charSet = 0) {
    StartServer();
    // The settings are changed after the start, which is early enough because the worker only
    // starts with the first mail.
    OnServer([&] {
      Server->Config->SmtpServer = smtpServer;
      Server->Config->EncodeType = encodeType;
      Server->Config->CharSet = charSet;
    });
  }
  void Queue(const std::string& recipient, const std::string& subject, const std::string& body = "Body") {
    OnServer([&] { Server->MailQueue->AddMailItem(recipient, subject, body); });
  }
  // The status lines about mail, in order.
  std::vector<TLine> MailLines() {
    std::vector<TLine> lines;
    TStatusItemRec line;
    // The match is on the lower-case word "email", which the sent, failed, aborted and refused
    // lines all contain. A subject with that word would not add a line, but other status lines
    // containing it would be counted.
    for (int i = 0; Server->StatusLines.GetItem(i, line); ++i)
      if (line.Text.find("email") != std::string::npos) lines.push_back({line.Kind, line.Text});
    return lines;
  }
  bool WaitLines(size_t count) {
    // Satisfied by count lines or more, so tests that need an exact number check the size again
    // afterwards.
    return WaitFor([&] { return MailLines().size() >= count; }, 20000);
  }
  bool WorkerRunning() {
    bool running = false;
    OnServer([&] { running = Server->MailQueue->WorkerRunning(); });
    return running;
  }
  bool WaitWorkerGone() {
    // Each check is its own OnServer call, which lets the server do other work between the checks.
    return WaitFor([&] { return !WorkerRunning(); });
  }
  // Counts queued mail only; the one a worker is currently sending is no longer included.
  size_t Waiting() {
    size_t count = 0;
    OnServer([&] { count = Server->MailQueue->Count(); });
    return count;
  }
};

// ---------------------------------------------------------------------------

TEST_F(MailQueue, TheWorkerStartsWithTheFirstMailAndStopsAfterAnEmptyPass) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  StartWith(peer.Server());
  bool before = true, after = false;
  // All three steps run in one call, so the worker's state is read directly before and directly
  // after the mail is added.
  OnServer([&] {
    before = Server->MailQueue->WorkerRunning();
    Server->MailQueue->AddMailItem("ann@example.test|Ann Example", "Hello", "First line\r\nSecond line");
    after = Server->MailQueue->WorkerRunning();
  });
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  ASSERT_TRUE(WaitLines(1));
  // The status line can appear before the worker has ended, so its end is waited for separately.
  EXPECT_TRUE(WaitWorkerGone());
  EXPECT_EQ(Waiting(), 0u);

  const std::vector<QJsonObject> data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  // Server mail goes out under the recipient's own address, unauthenticated.
  EXPECT_EQ(data[0].value("mail_from").toString(), "ann@example.test");
  EXPECT_EQ(Strings(data[0].value("rcpt").toArray()), std::vector<std::string>{"ann@example.test"});
  EXPECT_FALSE(data[0].value("auth").toBool());
  EXPECT_TRUE(peer.Events("AUTH").empty());
  const std::vector<std::string> lines = ContentLines(data[0]);
  // The header is expected with two blanks after the colon.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Subject:  Hello"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "First line"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Second line"), lines.end());

  // The next mail starts a new worker.
  Queue("ann@example.test|Ann Example", "Again");
  ASSERT_TRUE(WaitLines(2));
  EXPECT_TRUE(WaitWorkerGone());
  EXPECT_EQ(peer.WaitEvents("DATA", 2).size(), 2u);
}

TEST_F(MailQueue, TheSentLineNamesTheFirstRecipient) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  StartWith(peer.Server());
  struct Case {
    std::vector<std::string> Recipients;
    std::string Shown;
  };
  const Case cases[] = {
      {{"ann@example.test|Ann Example"}, "Ann Example <ann@example.test>"},
      {{"bob@example.test"}, "bob@example.test"},
      {{"carol@example.test|Carol", "dan@example.test|Dan"}, "Carol <carol@example.test>"},
  };
  // This overload takes the sender, a list of recipients, the body as lines and then the subject.
  for (const Case& c : cases)
    OnServer([&] { Server->MailQueue->AddMailItem("server@example.test", c.Recipients, {"Body"}, "Notes"); });
  ASSERT_TRUE(WaitLines(std::size(cases)));
  const std::vector<TLine> lines = MailLines();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lines[i].Kind, static_cast<uint32_t>(skInfo));
    EXPECT_EQ(lines[i].Text, "Sent email to " + cases[i].Shown + ", Notes");
  }
  const std::vector<QJsonObject> data = peer.WaitEvents("DATA", 3);
  ASSERT_EQ(data.size(), 3u);
  // The third mail is one message with two envelope recipients, although its status line names
  // only the first.
  EXPECT_EQ(Strings(data[2].value("rcpt").toArray()), (std::vector<std::string>{"carol@example.test", "dan@example.test"}));
}

TEST_F(MailQueue, EachMailToAFailingServerGetsThreeAttemptsAndOneErrorLine) {
  // No relay port is given, so each connection is refused, whatever the count.
  TMailFront front(TMailFront::Refuse, 1000);
  StartWith(front.Server());
  for (const char* subject : {"S1", "S2", "S3"}) Queue("ann@example.test|Ann Example", subject);
  ASSERT_TRUE(WaitLines(3));
  EXPECT_TRUE(WaitWorkerGone());
  // Three mails with three attempts each make 9 connections, so each attempt connects anew.
  EXPECT_EQ(front.Accepted(), 9);
  const std::vector<TLine> lines = MailLines();
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].Kind, static_cast<uint32_t>(skError));
    // The line quotes the server's own reply. The subject numbers also show that the mails are
    // reported in the order they were queued.
    EXPECT_EQ(lines[i].Text, "Mail Server \"" + front.Server() +
                                 "\" error \"421 4.3.2 Try again later\" sending email to Ann Example "
                                 "<ann@example.test>, S" + std::to_string(i + 1));
  }
  EXPECT_EQ(Waiting(), 0u);  // failed mail is not kept for later
}

TEST_F(MailQueue, AnUnreachableServerIsReportedWithTheSocketFailure) {
  const std::string server = loopback::FreeAddress();
  StartWith(server);
  Queue("bob@example.test", "Ping");
  ASSERT_TRUE(WaitLines(1));
  const std::vector<TLine> lines = MailLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Kind, static_cast<uint32_t>(skError));
  // Only the end of the line is compared, because the text before it comes from the socket failure
  // and can differ between systems.
  const std::string tail = " sending email via mail server " + server + " to bob@example.test, Ping";
  // Strictly greater, so some failure text must come before the tail. It also keeps the
  // subtraction below from wrapping round.
  ASSERT_GT(lines[0].Text.size(), tail.size());
  EXPECT_EQ(lines[0].Text.substr(lines[0].Text.size() - tail.size()), tail) << lines[0].Text;
  EXPECT_TRUE(WaitWorkerGone());
}

TEST_F(MailQueue, FailingTwiceThenSucceedingLeavesOnlyTheSentLine) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  // Connections 1 and 2 get the refusal and the third reaches the real peer, which is the last of
  // the three attempts.
  TMailFront front(TMailFront::Refuse, 2, peer.Port());
  StartWith(front.Server());
  Queue("ann@example.test|Ann Example", "Third time");
  ASSERT_TRUE(WaitLines(1));
  EXPECT_TRUE(WaitWorkerGone());
  const std::vector<TLine> lines = MailLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Kind, static_cast<uint32_t>(skInfo));
  EXPECT_EQ(lines[0].Text, "Sent email to Ann Example <ann@example.test>, Third time");
  // Two refused attempts and the relayed one; the failures in between must leave no status line.
  EXPECT_EQ(front.Accepted(), 3);
  EXPECT_EQ(peer.WaitEvents("DATA").size(), 1u);
}

TEST_F(MailQueue, StopAbortsTheSendSkipsItsAttemptsAndLogsIt) {
  TMailFront front(TMailFront::Hold, 1000);
  StartWith(front.Server());
  Queue("ann@example.test|Ann Example", "Held");
  Queue("bob@example.test", "Waiting");
  // Stop has to meet a send in progress. Without this wait it could come before the worker has
  // connected, and there would be nothing to abort.
  ASSERT_TRUE(WaitFor([&] { return front.Accepted() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  OnServer([&] { Server->MailQueue->Stop(); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // not the 60 s time-out
  EXPECT_FALSE(WorkerRunning());
  const std::vector<TLine> lines = MailLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Kind, static_cast<uint32_t>(skError));
  EXPECT_EQ(lines[0].Text,
            "Aborted sending email via mail server " + front.Server() + " to Ann Example <ann@example.test>, Held");
  EXPECT_EQ(front.Accepted(), 1);  // no further attempt
  EXPECT_EQ(Waiting(), 1u);        // the waiting mail stays for a later worker
}

TEST_F(MailQueue, DestroyingTheQueueDropsWaitingMailWithoutLines) {
  TMailFront front(TMailFront::Hold, 1000);
  StartWith(front.Server());
  for (const char* subject : {"First", "Second", "Third"}) Queue("ann@example.test", subject);
  // The first mail must be in the worker's hands before the server stops, so that two are left
  // waiting and one is interrupted.
  ASSERT_TRUE(WaitFor([&] { return front.Accepted() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  Server->Stop();  // the server thread frees its queue
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The status lines can still be read here, because MailLines takes them from the Server object
  // directly and not through OnServer.
  const std::vector<TLine> lines = MailLines();
  ASSERT_EQ(lines.size(), 1u);  // the interrupted send only
  EXPECT_NE(lines[0].Text.find("Aborted sending email"), std::string::npos);
  EXPECT_NE(lines[0].Text.find(", First"), std::string::npos);
  EXPECT_EQ(front.Accepted(), 1);
}

TEST_F(MailQueue, LineBreaksCannotAddHeadersOrRecipients) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  StartWith(peer.Server());
  // Refused at once: nothing is queued, one error line says why.
  const std::string refused[][2] = {
      {"ann@example.test", "Hi\r\nBcc: eve@example.test"},
      {"ann@example.test\r\nRCPT TO:<eve@example.test>|Ann", "Hi"},
  };
  for (const auto& r : refused) {
    // Starts at a value other than 0, so the check cannot pass if the call does not run.
    size_t waiting = 9;
    OnServer([&] {
      Server->MailQueue->AddMailItem(r[0], r[1], "Body");
      waiting = Server->MailQueue->Count();
    });
    EXPECT_EQ(waiting, 0u) << r[1];
  }
  // Read without waiting: a refusal is logged within AddMailItem, and no worker is involved.
  std::vector<TLine> lines = MailLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const TLine& line : lines) {
    EXPECT_EQ(line.Kind, static_cast<uint32_t>(skError));
    EXPECT_EQ(line.Text.rfind("Refused email to ", 0), 0u) << line.Text;
  }
  // A display name is only shown: its line break becomes a blank.
  Queue("ann@example.test|Ann\r\nBcc: eve@example.test", "Hi");
  // Three in all, counting the two refusals from before.
  ASSERT_TRUE(WaitLines(3));
  const std::vector<QJsonObject> data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(Strings(data[0].value("rcpt").toArray()), std::vector<std::string>{"ann@example.test"});
  // rfind with position 0 tests only the start of the line, so "Bcc:" inside the display name
  // would be allowed but not as a header of its own.
  for (const std::string& line : ContentLines(data[0])) EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
  // The carriage return and the line feed each become a blank, hence two between "Ann" and "Bcc:".
  EXPECT_EQ(MailLines()[2].Text, "Sent email to Ann  Bcc: eve@example.test <ann@example.test>, Hi");
}

TEST_F(MailQueue, StartTlsIsUsedWhenOffered) {
  std::string cert, key;
  ASSERT_TRUE(MakeTestCertificate(cert, key));
  TSmtpPeer peer({"--tls", QString::fromStdString(cert), QString::fromStdString(key)});
  ASSERT_TRUE(peer.Started()) << peer.Error();
  StartWith(peer.Server());
  Queue("ann@example.test", "Private");
  ASSERT_TRUE(WaitLines(1));
  // Prints the line's text on failure, so a failed TLS handshake shows its reason.
  EXPECT_EQ(MailLines()[0].Kind, static_cast<uint32_t>(skInfo)) << MailLines()[0].Text;
  const std::vector<QJsonObject> data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_TRUE(data[0].value("tls").toBool());
  EXPECT_FALSE(data[0].value("auth").toBool());
}

TEST_F(MailQueue, TheConfigurationChoosesEncodingAndCharacterSet) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  struct Case {
    uint8_t EncodeType, CharSet;
    const char* ContentType;  // nullptr: no MIME headers at all
  };
  const Case cases[] = {
      {0, 0, "Content-Type: text/plain; charset=\"us-ascii\""},
      {2, 2, "Content-Type: text/plain; charset=\"iso-8859-1\""},
      {1, 2, nullptr},  // uuencoding keeps US-ASCII and writes no MIME lines
  };
  StartWith(peer.Server());
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Settings and mail go in together, and the next case does not wait for this mail to be sent.
    // The test therefore relies on each mail keeping the settings that were in force when it was
    // queued.
    OnServer([&] {
      Server->Config->EncodeType = cases[i].EncodeType;
      Server->Config->CharSet = cases[i].CharSet;
      Server->MailQueue->AddMailItem("ann@example.test", "Case " + std::to_string(i), "Body");
    });
  }
  const std::vector<QJsonObject> data = peer.WaitEvents("DATA", std::size(cases));
  ASSERT_EQ(data.size(), std::size(cases));
  // Data and cases are paired by index, which relies on the mails arriving in the order they were
  // queued.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<std::string> lines = ContentLines(data[i]);
    const bool mime = std::find(lines.begin(), lines.end(), "Mime-Version: 1.0") != lines.end();
    EXPECT_EQ(mime, cases[i].ContentType != nullptr) << i;
    if (cases[i].ContentType) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), cases[i].ContentType), lines.end()) << i;
    }
  }
}

TEST_F(MailQueue, TheLowDiskAlertReachesTheSmtpServer) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  StartWith(peer.Server());
  std::string serverName;
  OnServer([&] {
    TEnumUser admin;
    admin.UserName = "root";
    admin.FullName = "Root Admin";
    admin.Email = "root@example.test";
    // The explicit length of 4 is needed because the string contains zero bytes, at the first of
    // which a plain C string would end.
    ASSERT_TRUE(Server->UpdateUser(admin, "x", std::string("\x01\x00\x00\x10", 4), true));
    serverName = Server->Config->ServerName;
    Server->Settings.LowDiskAlertMB = 2147483647;  // more than any disk has free
    Server->CheckDiskSpace();
  });
  const std::vector<QJsonObject> data = peer.WaitEvents("DATA");
  ASSERT_EQ(data.size(), 1u);
  // The test names no recipient itself; the address comes from the account stored above.
  EXPECT_EQ(Strings(data[0].value("rcpt").toArray()), std::vector<std::string>{"root@example.test"});
  const std::vector<std::string> lines = ContentLines(data[0]);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Subject:  Corvallumen Browser Alert from " + serverName), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Low disk space alert has been activated"), lines.end());
  ASSERT_TRUE(WaitLines(1));
  EXPECT_EQ(MailLines()[0].Text, "Sent email to Root Admin <root@example.test>, Corvallumen Browser Alert from " + serverName);
}

}  // namespace
