// The cvclient program as a test peer: started against a server's address
// on a data folder of its own (where it pins the server's certificate), fed
// script lines on its standard input, and read back line by line.
//
// Waiting runs the test thread's messages, so a server that lives on the
// test thread (an in-process listener) is served meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Paths.h"

namespace servertest {

// One "MSG <code hex> <value> <text hex or ->" line.
struct TClientMsg {
  int32_t Code = 0;
  int32_t Value = 0;
  std::string Text;
};

inline bool ParseClientMsg(const std::string& line, TClientMsg& msg) {
  if (line.rfind("MSG ", 0) != 0) return false;
  const size_t a = line.find(' ', 4);
  const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
  if (b == std::string::npos) return false;
  const std::string hex = line.substr(b + 1);
  if (hex != "-" && hex.size() % 2 != 0) return false;
  try {
    msg.Code = static_cast<int32_t>(std::stoul(line.substr(4, a - 4), nullptr, 16));
    msg.Value = static_cast<int32_t>(std::stol(line.substr(a + 1, b - a - 1)));
    msg.Text.clear();
    if (hex == "-") return true;
    for (size_t i = 0; i < hex.size(); i += 2) msg.Text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

class TClientProcess {
 public:
  explicit TClientProcess(std::string home) : fHome(std::move(home)) { ForceDirectories(fHome); }
  ~TClientProcess() { Kill(); }
  TClientProcess(const TClientProcess&) = delete;
  TClientProcess& operator=(const TClientProcess&) = delete;

  // Starts cvclient against "host:port"; false when it did not start. In
  // hex (the default) the MSG lines carry every text as it came, for
  // ParseClientMsg; without, they show it as a person reads it.
  bool Start(const std::string& address, bool hex = true) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVALLUMEN_HOME", QString::fromStdString(fHome));
    fProcess = std::make_unique<QProcess>();
    fProcess->setProcessEnvironment(env);
    QStringList arguments{QString::fromStdString(address)};
    if (hex) arguments << "-hex";
    fProcess->start(CV_CLIENT_PATH, arguments);
    return fProcess->waitForStarted(10000);
  }

  // One script line.
  void Send(const std::string& line) {
    const std::string bytes = line + "\n";
    fProcess->write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  // Reads what has come and runs the thread's messages until pred() holds.
  bool WaitFor(const std::function<bool()>& pred, int ms = 15000) {
    return ProcessMessagesUntil([&] {
      Pump();
      return pred();
    }, ms);
  }
  // The first output line since the last one taken this way that starts
  // with `prefix`; later calls look past it.
  std::optional<std::string> WaitLine(const std::string& prefix, int ms = 15000) {
    std::optional<std::string> found;
    WaitFor([&] {
      for (; fLineCursor < fLines.size(); ++fLineCursor)
        if (fLines[fLineCursor].rfind(prefix, 0) == 0) {
          found = fLines[fLineCursor++];
          return true;
        }
      return false;
    }, ms);
    return found;
  }
  // The first message since the last one taken this way that `match` takes.
  std::optional<TClientMsg> WaitMsg(const std::function<bool(const TClientMsg&)>& match, int ms = 15000) {
    std::optional<TClientMsg> found;
    WaitFor([&] {
      const std::vector<TClientMsg> all = Messages();
      for (; fMsgCursor < all.size(); ++fMsgCursor)
        if (match(all[fMsgCursor])) {
          found = all[fMsgCursor++];
          return true;
        }
      return false;
    }, ms);
    return found;
  }
  std::optional<TClientMsg> WaitCode(int32_t code, int ms = 15000) {
    return WaitMsg([code](const TClientMsg& m) { return m.Code == code; }, ms);
  }
  std::optional<TClientMsg> WaitChannel(int32_t channel, int ms = 15000) {
    return WaitMsg([channel](const TClientMsg& m) { return (m.Code & 0xFF) == channel; }, ms);
  }

  // Every message so far, in arrival order.
  std::vector<TClientMsg> Messages() {
    Pump();
    std::vector<TClientMsg> out;
    TClientMsg m;
    for (const std::string& line : fLines)
      if (ParseClientMsg(line, m)) out.push_back(m);
    return out;
  }
  const std::vector<std::string>& Lines() {
    Pump();
    return fLines;
  }
  // The handle of the last "SESSION" line; 0 before one.
  uint32_t Session() {
    Pump();
    uint32_t handle = 0;
    for (const std::string& line : fLines)
      if (line.rfind("SESSION ", 0) == 0) handle = static_cast<uint32_t>(std::stoul(line.substr(8), nullptr, 16));
    return handle;
  }

  // "quit", then the exit; true when it ended by itself with code 0.
  bool Quit(int ms = 10000) {
    if (!fProcess || fProcess->state() == QProcess::NotRunning) return false;
    Send("quit");
    const bool ended = WaitFor([&] { return fProcess->state() == QProcess::NotRunning; }, ms);
    Pump();
    return ended && fProcess->exitStatus() == QProcess::NormalExit && fProcess->exitCode() == 0;
  }
  void Kill() {
    if (!fProcess || fProcess->state() == QProcess::NotRunning) return;
    fProcess->kill();
    fProcess->waitForFinished(10000);
  }

  // Everything it wrote, for failure messages.
  std::string Transcript() {
    Pump();
    std::string all;
    for (const std::string& line : fLines) all += line + "\n";
    return all + (fErr.empty() ? "" : "stderr: " + fErr);
  }

 private:
  void Pump() {
    if (!fProcess) return;
    fPartial += fProcess->readAllStandardOutput().toStdString();
    fErr += fProcess->readAllStandardError().toStdString();
    for (size_t nl; (nl = fPartial.find('\n')) != std::string::npos;) {
      fLines.push_back(fPartial.substr(0, nl));
      fPartial.erase(0, nl + 1);
    }
  }

  std::string fHome;
  std::unique_ptr<QProcess> fProcess;
  std::string fPartial, fErr;
  std::vector<std::string> fLines;
  size_t fLineCursor = 0, fMsgCursor = 0;
};

}  // namespace servertest
