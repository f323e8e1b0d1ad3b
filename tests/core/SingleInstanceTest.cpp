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
  EXPECT_EQ(SingleInstanceName("a\\b\\\\c"), "a/b//c");
  EXPECT_EQ(SingleInstanceName(kName), kName);
}

TEST(SingleInstance, LaterOpensAskTheOwnerToComeForward) {
  TSingleInstanceGuard first;
  int asked = 0;
  first.OnComeForward = [&] { ++asked; };
  ASSERT_TRUE(OpenSingleInstance(kName, first));
  ExpectLaterCopyRefusedAndHeard(asked, 1);
  ExpectLaterCopyRefusedAndHeard(asked, 2);
  CloseSingleInstance(first);
}

TEST(SingleInstance, FreeAgainAfterClose) {
  TSingleInstanceGuard first;
  ASSERT_TRUE(OpenSingleInstance(kName, first));
  CloseSingleInstance(first);
  CloseSingleInstance(first);  // twice is harmless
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
  ASSERT_TRUE(TryLockSingleInstance(kName, probe));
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
  bogus.write("shutdown\nforward\n");
  bogus.waitForBytesWritten(5000);
  ProcessMessagesUntil([&] { return bogus.state() != QLocalSocket::ConnectedState; }, 300);
  ExpectLaterCopyRefusedAndHeard(asked, 1);
  ProcessMessages(100);
  EXPECT_EQ(asked, 1);
  CloseSingleInstance(owner);
}
