#include "browser/chrome/TimeSyncCommand.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "browser/chrome/FStatusWindow.h"
#include "core/ErrorRec.h"
#include "core/onist.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "ui/forms/FBase.h"

namespace {

constexpr uint32_t kSecondsFrom1900To1970 = 2208988800u;

// An RFC 868 time server on 127.0.0.1: sends its time (this computer's
// clock moved by `offsetSeconds`) and closes; a silent one never answers.
class TTimeServer {
 public:
  TTimeServer(int offsetSeconds, bool silent) {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, offsetSeconds, silent] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        ++connections;
        if (silent) continue;
        // The nearest second, not the one begun: a truncated time is up to a
        // second behind, which with a slow round trip on a busy machine would
        // read as a clock that differs.
        const auto unixSeconds = static_cast<int64_t>(std::llround(QDateTime::currentMSecsSinceEpoch() / 1000.0));
        const uint32_t seconds = static_cast<uint32_t>(unixSeconds + offsetSeconds) + kSecondsFrom1900To1970;
        const char bytes[4] = {static_cast<char>(seconds >> 24), static_cast<char>(seconds >> 16),
                               static_cast<char>(seconds >> 8), static_cast<char>(seconds)};
        socket->write(bytes, 4);
        socket->disconnectFromHost();
      }
    });
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(server.serverPort()); }
  QTcpServer server;
  int connections = 0;
};

// The windows the command showed, in order, and what it reported.
struct TTimeSyncLog {
  std::vector<std::string> Windows;
  std::vector<TDoErrorRec> Errors;
  std::vector<double> ClockSetTo;
};

// The status window: waits until the check's end closes it.
void AnswerStatusWindow(TTimeSyncLog& log) {
  AnswerNextModal([&log](QDialog& form) {
    log.Windows.push_back(form.windowTitle().toStdString());
    ProcessMessagesUntil([&] { return !form.isVisible(); }, 20000);
    return static_cast<int>(QDialog::Rejected);  // used only when the check never ended
  });
}

void AnswerBox(TTimeSyncLog& log, int button) {
  AnswerNextModal([&log, button](QDialog& form) {
    auto* box = qobject_cast<QMessageBox*>(&form);
    log.Windows.push_back(box ? box->text().toStdString() : form.windowTitle().toStdString());
    return button;
  });
}

}  // namespace

class TimeSyncCommandTest : public testing::Test {
 protected:
  void UseServers(const std::vector<std::string>& servers) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    reg.DeleteKey(std::string("\\") + kTimeServersKey);
    ASSERT_TRUE(reg.OpenKey(kTimeServersKey, true));
    for (size_t i = 0; i < servers.size(); ++i) ASSERT_TRUE(reg.WriteString("ts" + std::to_string(i), servers[i]));
  }
  void SetUp() override {
    SetThreadErrorHandler([this](const TDoErrorRec& rec) { Log.Errors.push_back(rec); });
    SetClockSetter([this](double utc) {
      Log.ClockSetTo.push_back(utc);
      if (SetterFails) SetLastErr(5077, 0, "Time check cannot change the system time (1)");
      return !SetterFails;
    });
    Command.SetTimeouts(2000, 2000, 2000);
  }
  void TearDown() override {
    SetClockSetter({});
    SetThreadErrorHandler({});
    EXPECT_EQ(ClearModalAnswers(), 0u);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    reg.DeleteKey(std::string("\\") + kTimeServersKey);
  }
  TTimeSyncCommand Command;
  TTimeSyncLog Log;
  bool SetterFails = false;
};

TEST_F(TimeSyncCommandTest, ASlowClockIsSetOnlyAfterYes) {
  TTimeServer ahead(3600, false);
  UseServers({ahead.Address()});
  for (int button : {QMessageBox::No, QMessageBox::Yes}) {
    Log.Windows.clear();
    AnswerStatusWindow(Log);
    AnswerBox(Log, button);
    ASSERT_TRUE(Command.Run(nullptr));
    ASSERT_EQ(Log.Windows.size(), 2u);
    EXPECT_EQ(Log.Windows[0], kTimeSyncCaption);
    EXPECT_EQ(Log.Windows[1].rfind("Your PC time is ", 0), 0u) << Log.Windows[1];
    EXPECT_NE(Log.Windows[1].find(" slow "), std::string::npos) << Log.Windows[1];
    EXPECT_NE(Log.Windows[1].find(" - update your PC clock?"), std::string::npos) << Log.Windows[1];
  }
  ASSERT_EQ(Log.ClockSetTo.size(), 1u);  // the No set nothing
  const double expected = QDateTime::currentSecsSinceEpoch() + 3600;
  const double setTo = (Log.ClockSetTo[0] - 25569.0) * 86400.0;  // date-time to Unix seconds
  EXPECT_NEAR(setTo, expected, 5);
  EXPECT_TRUE(Log.Errors.empty());
  EXPECT_FALSE(Command.Running());
}

TEST_F(TimeSyncCommandTest, AClockThatAgreesIsOnlyReported) {
  TTimeServer same(0, false);
  UseServers({same.Address()});
  AnswerStatusWindow(Log);
  AnswerBox(Log, QMessageBox::Ok);
  ASSERT_TRUE(Command.Run(nullptr));
  EXPECT_EQ(Log.Windows, (std::vector<std::string>{kTimeSyncCaption, "PC Time and Internet Server Time agree within 1 second"}));
  EXPECT_TRUE(Log.ClockSetTo.empty());
}

TEST_F(TimeSyncCommandTest, AClockThatMayNotBeSetIsReported) {
  TTimeServer behind(-600, false);
  UseServers({behind.Address()});
  SetterFails = true;
  AnswerStatusWindow(Log);
  AnswerBox(Log, QMessageBox::Yes);
  ASSERT_TRUE(Command.Run(nullptr));
  EXPECT_NE(Log.Windows.back().find(" fast "), std::string::npos) << Log.Windows.back();
  ASSERT_EQ(Log.Errors.size(), 1u);
  EXPECT_EQ(Log.Errors[0].Code, 5077);
}

TEST_F(TimeSyncCommandTest, CancelStopsTheCheckAndOneRunsAtATime) {
  TTimeServer silent(0, true);
  UseServers({silent.Address()});
  bool secondRan = true;
  AnswerNextModal([&](QDialog& form) {
    Log.Windows.push_back(form.windowTitle().toStdString());
    // While the first waits, a second command does nothing.
    secondRan = Command.Run(nullptr);
    ProcessMessagesUntil([&] { return silent.connections > 0; }, 10000);
    qobject_cast<TStatusWindow*>(&form)->CancelButton()->click();
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_TRUE(Command.Run(nullptr));
  EXPECT_FALSE(secondRan);
  // The stopped check has no result to show, so nothing follows the status window.
  EXPECT_EQ(Log.Windows, std::vector<std::string>{kTimeSyncCaption});
  const int seen = silent.connections;
  ProcessMessages(300);
  EXPECT_EQ(silent.connections, seen);  // stopped: no further connections
  EXPECT_TRUE(Log.ClockSetTo.empty());
}
