/*
 * Drives the mail client's socket layer through address parsing, opening, connecting and waiting,
 * and checks which failure comes out of each. Open settles the remote address and port, and
 * Connect or Login then needs that result to reach the server. Failures are read back from
 * Failure(), and for Open also from the shared LastErr record. Host names are answered by
 * functions assigned to Resolver, while connections go to loopback listeners. The abort tests run
 * the blocking call on a second thread and join it before they read its result.
 */
#include "core/MailSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "MailPeers.h"
#include "core/ErrorRec.h"
#include "core/Smtp.h"

using namespace mailpeers;
using namespace testsupport;


TEST(MailSocketHelpers, SplitAddress) {
  struct Case {
    std::string Entry, Address, Name;
  };
  // The entry is cut at the first bar only, so "a@x|b|c" gives the name "b|c". Without a bar the
  // whole entry is the address.
  const Case cases[] = {
      {"ann@example.test|Ann Lee Smith", "ann@example.test", "Ann Lee Smith"},
      {"ann@example.test", "ann@example.test", ""},
      {"|Ann Lee", "", "Ann Lee"},
      {"a@x|b|c", "a@x", "b|c"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with old text, so a row that expects "" also proves that SplitAddress
    // overwrites what the caller passed in.
    std::string address = "stale", name = "stale";
    SplitAddress(c.Entry, address, name);
    EXPECT_EQ(address, c.Address) << c.Entry;
    EXPECT_EQ(name, c.Name) << c.Entry;
  }
  // Code 0 means no error and gives no text at all, not a message with a 0 in it.
  EXPECT_EQ(WinsockErrorText(0, "Error %d while sending data"), "");
  EXPECT_EQ(WinsockErrorText(104, "Error %d while sending data"), "Error 104 while sending data");
}

// Dotted addresses and explicit ports skip the look-ups; names go through
// the resolver; the service gives the port or falls back to DefaultPort.
TEST(MailSocketOpen, AddressesPortsAndServices) {
  struct Case {
    std::string Server, Service;
    int ResolverCalls;
    std::string Address;
    int Port;
  };
  const Case cases[] = {
      {"127.0.0.1", "smtp", 0, "127.0.0.1", 25},
      {"mail.example.test", "smtp", 1, "127.0.0.7", 25},
      {"mail.example.test:2525", "smtp", 1, "127.0.0.7", 2525},
      {"127.0.0.1:587", "cv-no-such-service", 0, "127.0.0.1", 587},
      {"127.0.0.1", "cv-no-such-service", 0, "127.0.0.1", 4025},  // unknown service: the default port
  };
  for (const Case& c : cases) {
    TMailBase mail;
    // Atomic, so the count holds even if the look-up runs on another thread than the test.
    std::atomic<int> calls{0};
    mail.Resolver = [&calls](const std::string& host, std::string& address) {
      ++calls;
      address = host == "mail.example.test" ? "127.0.0.7" : "";
      return address.empty() ? -2 : 0;
    };
    mail.Server = c.Server;
    mail.ServiceName = c.Service;
    // 4025 differs from the 25 of "smtp", so the expected port shows which source it came from.
    mail.DefaultPort = 4025;
    ASSERT_TRUE(mail.Open()) << c.Server << ": " << mail.Failure().Message;
    EXPECT_EQ(calls.load(), c.ResolverCalls) << c.Server;
    EXPECT_EQ(mail.RemoteAddress(), c.Address) << c.Server;
    EXPECT_EQ(mail.RemotePort(), c.Port) << c.Server;
    mail.Close();
  }
}

// The SMTP client looks up "smtp" and falls back to port 25.
TEST(MailSocketOpen, SmtpServiceAndItsDefault) {
  // DefaultPort is left alone here: the unknown service can reach 25 only through the value TSMTP
  // itself brings.
  for (const char* service : {"smtp", "cv-no-such-service"}) {
    TSMTP smtp;
    smtp.Server = "127.0.0.1";
    smtp.ServiceName = service;
    ASSERT_TRUE(smtp.Open()) << service;
    EXPECT_EQ(smtp.RemotePort(), 25) << service;
  }
}

TEST(MailSocketOpen, Failures) {
  struct Case {
    std::string Server, Service;
    int ResolverResult;
    std::string ResolverAddress;
    TMailErrorKind Kind;
    std::string Message;
  };
  // A non-zero resolver result becomes a Socket failure with that number in its text. A result of
  // 0 with an unusable address is a Mail failure, as are a port above 65535 and a colon with no
  // port after it.
  const Case cases[] = {
      {"mail.example.test", "smtp", -2, "", TMailErrorKind::Socket, "Error -2 during DNS lookup"},
      {"mail.example.test", "smtp", 0, "not-an-address", TMailErrorKind::Mail, "Error resolving remote host"},
      {"127.0.0.1:99999", "smtp", 0, "", TMailErrorKind::Mail, "Error resolving remote host"},
      {"127.0.0.1:", "smtp", 0, "", TMailErrorKind::Mail, "Error resolving remote host"},
      {"127.0.0.1", "", 0, "", TMailErrorKind::Mail, "Service name is not specified"},
  };
  for (const Case& c : cases) {
    TMailBase mail;
    mail.Resolver = [&c](const std::string&, std::string& address) {
      address = c.ResolverAddress;
      return c.ResolverResult;
    };
    mail.Server = c.Server;
    mail.ServiceName = c.Service;
    // Cleared for each row, so the code and text checked below can't be left over from the row
    // before.
    ClearLastErr();
    EXPECT_FALSE(mail.Open()) << c.Server;
    EXPECT_EQ(mail.Failure().Kind, c.Kind) << c.Server;
    EXPECT_EQ(mail.Failure().Message, c.Message) << c.Server;
    EXPECT_EQ(LastErr().Code, TMailBase::FailureCode(c.Kind));
    EXPECT_EQ(LastErr().Text, c.Message);
  }
}

// Abort from another thread ends the wait for a running look-up at once.
TEST(MailSocketOpen, AbortDuringLookupCancels) {
  TBlockingResolver blocking;
  TMailBase mail;
  mail.Resolver = blocking.Resolver();
  mail.Server = "mail.example.test";
  mail.ServiceName = "smtp";
  bool opened = true;
  std::thread opener([&] { opened = mail.Open(); });
  // Abort must meet a look-up that is already running; called earlier, it would test a different
  // case.
  ASSERT_TRUE(blocking.WaitEntered());
  mail.Abort();
  opener.join();
  EXPECT_FALSE(opened);
  EXPECT_EQ(mail.Failure().Kind, TMailErrorKind::Canceled);
  EXPECT_EQ(mail.Failure().Message, "Operation has been cancelled");
  EXPECT_EQ(mail.Failure().ClassName, "ECanceledError");
  // Reset starts a new session: the abort is forgotten.
  mail.Reset();
  // A dotted address skips the look-up, so this second Open can't get stuck in the blocking
  // resolver.
  mail.Server = "127.0.0.1";
  EXPECT_TRUE(mail.Open());
}

// A refused connection fails at once with its socket error, not with the
// time-out.
TEST(MailSocketConnect, RefusedConnectionFailsWithSocketError) {
  TMailBase mail;
  mail.Server = loopback::FreeAddress();
  mail.ServiceName = "smtp";
  // Open succeeds although the connection is refused later: the server is first contacted in
  // Connect.
  ASSERT_TRUE(mail.Open());
  EXPECT_FALSE(mail.Connect());
  EXPECT_EQ(mail.Failure().Kind, TMailErrorKind::Socket);
  EXPECT_EQ(mail.Failure().Message, "Error 111 while creating socket");
  EXPECT_FALSE(mail.IsConnected());
}

// A server that accepts and stays silent runs into the time-out of the wait
// for its greeting; Abort ends such a wait as a cancel.
TEST(MailSocketWait, SilentServerTimesOutOrIsAborted) {
  loopback::TSilentListener silent;
  {
    TSMTP smtp;
    smtp.Server = loopback::Address(silent.Port());
    smtp.TimeOut = 1;
    ASSERT_TRUE(smtp.Open());
    EXPECT_FALSE(smtp.Login());
    EXPECT_EQ(smtp.Failure().Kind, TMailErrorKind::TimedOut);
    EXPECT_EQ(smtp.Failure().Message, "Operation timed out");
    EXPECT_TRUE(smtp.IsConnected());  // the socket stays open until Close
    smtp.Close();
  }
  TSMTP smtp;
  smtp.Server = loopback::Address(silent.Port());
  // Long enough that the wait can't run out during the test, so its end must come from Abort.
  smtp.TimeOut = 60;
  std::vector<int> states;
  std::mutex lock;
  // The callback can run on the login thread while the loop below reads the list, hence the lock
  // on both sides.
  smtp.OnStatusChange = [&](TSMTP& s) {
    std::lock_guard<std::mutex> guard(lock);
    states.push_back(s.State());
  };
  ASSERT_TRUE(smtp.Open());
  bool loggedIn = true;
  std::thread login([&] { loggedIn = smtp.Login(); });
  // Polls for at most 1000 times 5 ms, about 5 seconds, until the client is connected and has the
  // greeting still to come. If that state never shows up, the loop just ends and the checks after
  // the join decide.
  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (!states.empty() && states.back() == ssConnected) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  smtp.Abort();
  login.join();
  EXPECT_FALSE(loggedIn);
  EXPECT_EQ(smtp.Failure().Kind, TMailErrorKind::Canceled);
  EXPECT_EQ(smtp.State(), ssAborted);
  EXPECT_FALSE(smtp.IsConnected());  // a cancelled reply wait closes the socket
}
