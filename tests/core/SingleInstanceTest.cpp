/*
 * Checks that a name has one owner at a time, that a later open is refused but still reaches the
 * owner over a local socket, and that a closed name can be taken again. Both ends live in one
 * thread, so the owner's callbacks run only while the test pumps messages. Callbacks are set
 * before the open, and counters are read after pumping. Raw QLocalSocket clients stand in for
 * callers that send unknown or oversized requests.
 */
#include "core/SingleInstance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/Messages.h"

namespace {

const std::string kName = "{ED05FB80-E2B1-11D7-8AEE-004095303119}";

// A later copy is refused, and the owner hears its request (`asked` reaches
// `expected`) once the owner's loop runs.
void ExpectLaterCopyRefusedAndHeard(const int& asked, int expected) {
  TSingleInstanceGuard later;
  EXPECT_FALSE(OpenSingleInstance(kName, later));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return asked == expected; }, 5000));
  CloseSingleInstance(later);  // releases nothing of the owner's
}

}  // namespace

TEST(SingleInstance, NameReplacesBackslashes) {
  // Backslashes are replaced one for one, so the doubled one becomes two slashes and is not
  // collapsed.
  EXPECT_EQ(SingleInstanceName("a\\b\\\\c"), "a/b//c");
  EXPECT_EQ(SingleInstanceName(kName), kName);
}

TEST(SingleInstance, LaterOpensAskTheOwnerToComeForward) {
  TSingleInstanceGuard first;
  int asked = 0;
  first.OnComeForward = [&] { ++asked; };
  ASSERT_TRUE(OpenSingleInstance(kName, first));
  ExpectLaterCopyRefusedAndHeard(asked, 1);
  // Counting on to 2 shows that the owner keeps listening after it has served its first request.
  ExpectLaterCopyRefusedAndHeard(asked, 2);
  CloseSingleInstance(first);
}

TEST(SingleInstance, FreeAgainAfterClose) {
  TSingleInstanceGuard first;
  ASSERT_TRUE(OpenSingleInstance(kName, first));
  CloseSingleInstance(first);
  CloseSingleInstance(first);  // twice is harmless
  // A second guard takes the name, which shows that the name itself was released and not just the
  // state of the first guard.
  TSingleInstanceGuard next;
  EXPECT_TRUE(OpenSingleInstance(kName, next));
  CloseSingleInstance(next);
}

TEST(SingleInstance, OtherNamesDoNotCollide) {
  TSingleInstanceGuard a, b;
  ASSERT_TRUE(OpenSingleInstance(kName, a));
  EXPECT_TRUE(OpenSingleInstance("another\\guard", b));
  EXPECT_NE(a.ServerName, b.ServerName);
  CloseSingleInstance(b);
  CloseSingleInstance(a);
}

TEST(SingleInstance, StaleSocketOfADeadOwnerIsReplaced) {
  TSingleInstanceGuard probe;
  // The lock alone is enough to learn the ServerName. The probe must be closed before the owner
  // opens, or the owner would be refused as a later copy.
  ASSERT_TRUE(TryLockSingleInstance(kName, probe));
  // On Unix QLocalServer puts a plain name under the temp directory, so this is the file the owner
  // will want to create.
  const QString socketPath = QDir::tempPath() + "/" + QString::fromStdString(probe.ServerName);
  CloseSingleInstance(probe);
  {
    // What a killed owner leaves behind: a socket file nobody listens on.
    QFile stale(socketPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  TSingleInstanceGuard owner;
  int asked = 0;
  owner.OnComeForward = [&] { ++asked; };
  ASSERT_TRUE(OpenSingleInstance(kName, owner));
  ExpectLaterCopyRefusedAndHeard(asked, 1);
  CloseSingleInstance(owner);
  // By now the path holds the owner's own socket, which closing the guard removes.
  EXPECT_FALSE(QFile::exists(socketPath));
}

TEST(SingleInstance, RequestsOtherThanComeForwardAreIgnored) {
  TSingleInstanceGuard owner;
  int asked = 0;
  owner.OnComeForward = [&] { ++asked; };
  ASSERT_TRUE(OpenSingleInstance(kName, owner));
  QLocalSocket bogus;
  bogus.connectToServer(QString::fromStdString(owner.ServerName));
  ASSERT_TRUE(bogus.waitForConnected(5000));
  // The valid word comes second on purpose: a reader that skipped the unknown line and went on
  // would raise the counter.
  bogus.write("shutdown\nforward\n");
  bogus.waitForBytesWritten(5000);
  // The result is not checked, because the test holds whether the owner drops the connection or
  // the wait runs out.
  ProcessMessagesUntil([&] { return bogus.state() != QLocalSocket::ConnectedState; }, 300);
  ExpectLaterCopyRefusedAndHeard(asked, 1);
  // Pumping once more gives a late reaction to the bogus request the chance to show up as a count
  // of 2.
  ProcessMessages(100);
  EXPECT_EQ(asked, 1);
  CloseSingleInstance(owner);
}

TEST(SingleInstance, ALaterCopyHandsOverItsShellRequestsAfterComingForward) {
  TSingleInstanceGuard owner;
  std::vector<std::string> heard;
  owner.OnComeForward = [&] { heard.push_back("forward"); };
  owner.OnShellMacro = [&](const TShellMacro& macro) { heard.push_back(macro.Topic + " " + macro.Line); };
  ASSERT_TRUE(OpenSingleInstance(kName, owner));
  TSingleInstanceGuard later;
  // Forward is filled before the open, since the refused open is the call that hands it over.
  later.Forward = {{"OpenFile", "http:https://a.example/"}, {"ImportFile", "file:/tmp/p.kwz"}};
  // Near the limit: the owner must wait for every byte, not act on the first read.
  later.Forward.push_back({"OpenFile", "htmlfile:/" + std::string(60000, 'x')});
  EXPECT_FALSE(OpenSingleInstance(kName, later));
  // Four entries are one come-forward call and three shell requests, all in one list so that their
  // order can be checked.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return heard.size() == 4; }, 5000));
  EXPECT_EQ(heard[0], "forward");
  EXPECT_EQ(heard[1], "OpenFile http:https://a.example/");
  EXPECT_EQ(heard[2], "ImportFile file:/tmp/p.kwz");
  EXPECT_EQ(heard[3].size(), std::string("OpenFile htmlfile:/").size() + 60000);
  CloseSingleInstance(later);
  CloseSingleInstance(owner);
}

TEST(SingleInstance, ARequestOverTheLimitIsDroppedWhole) {
  TSingleInstanceGuard owner;
  int asked = 0, macros = 0;
  owner.OnComeForward = [&] { ++asked; };
  owner.OnShellMacro = [&](const TShellMacro&) { ++macros; };
  ASSERT_TRUE(OpenSingleInstance(kName, owner));
  QLocalSocket flood;
  flood.connectToServer(QString::fromStdString(owner.ServerName));
  ASSERT_TRUE(flood.waitForConnected(5000));
  // The request opens with a valid line and is 18 bytes over the limit: 8 for "forward" with its
  // line break and 10 more. Acting on that first line early would spoil the count checked below.
  const std::string request = "forward\n" + std::string(kMaxInstanceRequest + 10, 'z');
  flood.write(request.data(), static_cast<qint64>(request.size()));
  flood.flush();
  // The owner cuts the connection as soon as the request passes the limit.
  EXPECT_TRUE(ProcessMessagesUntil([&] {
    // Sender and owner share this thread, so short writes of the socket have to alternate with
    // message pumping for either side to get on.
    flood.waitForBytesWritten(10);
    return flood.state() == QLocalSocket::UnconnectedState;
  }, 5000));
  // The count reaches exactly 1 through the later copy, so the flood added nothing to it.
  ExpectLaterCopyRefusedAndHeard(asked, 1);
  EXPECT_EQ(macros, 0);
  CloseSingleInstance(owner);
}
