// Helpers of the server tests: a fresh data folder per test, the fixture
// with an in-process server on it (started through testsupport/), a session
// that records what the server sends, and reading tables with the engine.
#pragma once

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/TimeUtils.h"
#include "core/records/EnumUser.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "storage/odwtable.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/Loopback.h"
#include "testsupport/ServerProcess.h"

namespace servertest {

// Machine values of the settings key in the registry of the current data folder.
inline void SetMachineInt(const std::string& name, int32_t value) {
  TRegistry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
  ASSERT_TRUE(reg.WriteInteger(name, value));
}
inline void SetMachineString(const std::string& key, const std::string& name, const std::string& value) {
  TRegistry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(key, true));
  ASSERT_TRUE(reg.WriteString(name, value));
}

// Points the process at a fresh data folder (and its registry) for one test,
// with the cheapest password hashing.
inline std::string FreshDataFolder() {
  static int counter = 0;
  std::string base = std::getenv("CORVALLUMEN_HOME") ? std::getenv("CORVALLUMEN_HOME") : "/tmp";
  static const std::string root = base;
  std::string folder = JoinPath(root, "case" + std::to_string(++counter));
  EXPECT_TRUE(testsupport::UseDataFolder(folder)) << folder;
  return folder;
}

struct TNotice {
  int32_t Key, Context, Code;
  std::string Data;
};
struct TMessage {
  int32_t Code, Value;
  std::string Text;
};

// A session that records every broadcast and message it gets.
class TRecordingSession : public IServerSession {
 public:
  struct TLog {
    std::mutex Lock;
    std::vector<TNotice> Notices;
    std::vector<TMessage> Messages;
  };
  explicit TRecordingSession(std::shared_ptr<TLog> log, uint32_t handle = 1) : fLog(std::move(log)), fHandle(handle) {}

  uint32_t Handle() const override { return fHandle; }
  void NotifyAsync(int32_t key, int32_t context, const std::string& data, int32_t code) override {
    std::lock_guard<std::mutex> guard(fLog->Lock);
    fLog->Notices.push_back({key, context, code, data});
  }
  void SendMessage(int32_t code, int32_t value, const std::string& text) override {
    std::lock_guard<std::mutex> guard(fLog->Lock);
    fLog->Messages.push_back({code, value, text});
  }
  bool IsLoggedOn() const override { return LoggedOn; }
  std::string UserFullName() const override { return FullName; }
  std::string ClientComputerName() const override { return Machine; }
  std::string RemoteAddress() const override { return Address; }
  bool TrafficCounters(uint64_t& received, uint64_t& sent) const override {
    if (Address.empty()) return false;
    received = Received;
    sent = Sent;
    return true;
  }

  bool LoggedOn = false;
  std::string FullName, Machine, Address;
  std::atomic<uint64_t> Received{0}, Sent{0};

 private:
  std::shared_ptr<TLog> fLog;
  uint32_t fHandle;
};

// Notices with this key (and code, when given).
inline std::vector<TNotice> NoticesOf(TRecordingSession::TLog& log, int32_t key, int32_t code = -1) {
  std::lock_guard<std::mutex> guard(log.Lock);
  std::vector<TNotice> out;
  for (const TNotice& n : log.Notices)
    if (n.Key == key && (code < 0 || n.Code == code)) out.push_back(n);
  return out;
}

inline bool WaitFor(const std::function<bool()>& pred, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// An in-process server on a fresh data folder, listening on a free port.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Home = FreshDataFolder();
    testsupport::ListenOnFreeLoopbackPort();
    Log = std::make_shared<TRecordingSession::TLog>();
  }
  void TearDown() override {
    StopServer();
    CmdLine().UseProcessArguments();
  }
  // Creates and starts the server; `prepare` runs on the object before Start.
  TBrowserServer& StartServer(const std::function<void(TBrowserServer&)>& prepare = {}) {
    Server = std::make_unique<TBrowserServer>();
    if (prepare) prepare(*Server);
    EXPECT_TRUE(testsupport::StartServer(*Server)) << LastErr().Code << " " << LastErr().Text;
    return *Server;
  }
  void StopServer() { Server.reset(); }
  // A recording session added on the server thread.
  TRecordingSession* AddRecorder(uint32_t handle = 1) {
    auto session = std::make_unique<TRecordingSession>(Log, handle);
    TRecordingSession* raw = session.get();
    Server->AddSession(std::move(session));
    return raw;
  }
  // Runs work on the server thread and waits for it, and for the answers
  // of the logons it started (their passwords are checked on other threads).
  void OnServer(const std::function<void()>& work) {
    Server->RunInThread([&] {
      work();
      return 1;
    });
    EXPECT_TRUE(WaitFor([&] { return Server->LogonsInFlight.load() == 0; }, 120000));
  }
  std::string DbFolder() const { return JoinPath(Home, "Projects.QDL/"); }
  // The lines of the server's status log, oldest first.
  std::vector<std::string> StatusTexts() {
    std::vector<std::string> texts;
    OnServer([&] {
      TStatusItemRec line;
      for (int i = 0; Server->StatusLines.GetItem(i, line); ++i) texts.push_back(line.Text);
    });
    return texts;
  }
  // A copy of the account as the server holds it.
  TEnumUser StoredUser(int32_t id) {
    TEnumUser copy;
    OnServer([&] {
      TEnumUser* user = nullptr;
      ASSERT_TRUE(Server->GetUser(id, user)) << id;
      copy = *user;
      Server->ReleaseUser(user);
    });
    return copy;
  }

  std::string Home;
  std::unique_ptr<TBrowserServer> Server;
  std::shared_ptr<TRecordingSession::TLog> Log;
};

// Every row of a table file as name -> value text, in the order of `index`
// ("" for the physical order).
using TRow = std::map<std::string, TVariant>;
inline std::vector<TRow> ReadRows(const std::string& path, const std::string& index = "") {
  std::vector<TRow> rows;
  TDWTable t;
  if (!t.Open(path)) {
    ADD_FAILURE() << "cannot open " << path << ": " << LastErr().Text;
    return rows;
  }
  t.SetIndexFieldNames(index);
  for (int32_t r = 1; r <= t.RecordCount(); ++r) {
    t.SetRecNo(r);
    TRow row;
    for (int f = 0; f < t.FieldDefs().Count(); ++f) row[t.FieldDefs().GetItem(f)->Name] = t.GetFieldValueByIndex(f);
    rows.push_back(row);
  }
  return rows;
}

template <class R>
R BlobOf(const TRow& row, const char* column = "Blob") {
  R rec;
  EXPECT_TRUE(LoadTableBlob(row.at(column).AsString(), rec)) << column;
  return rec;
}

}  // namespace servertest
