// A second whole window in a child process of the test program: the parent
// starts the program again with a filter naming the child's test and a line
// of words in an environment variable; the child logs on to the parent's
// server as another user and prints what its window shows, each line behind
// a mark. The two sides take turns through files in a handshake folder.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WindowFirstUser.h"
#include "browser/session/flogonuser.h"
#include "browser/window/FBrowser.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"

namespace peerwindow {

constexpr int kChildWaitMs = 180000;
// What the child prints of its window starts with this.
constexpr const char* kShownMark = "B shows: ";

// One side's turn is over: the other side waits for the file of that name.
inline void HandOver(const std::string& folder, const char* name) { std::ofstream(folder + "/" + name) << name; }

// The child's line of what its window shows.
inline void PrintShown(const std::string& line) {
  std::printf("%s%s\n", kShownMark, line.c_str());
  std::fflush(stdout);
}

// The lines the child printed of its window, without the mark.
inline std::vector<std::string> ShownLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(kShownMark, 0) == 0) lines.push_back(line.substr(std::string(kShownMark).size()));
  return lines;
}
// Whether one of the lines matches the whole pattern.
inline bool HasShownLine(const std::vector<std::string>& lines, const std::string& pattern) {
  const QRegularExpression wanted(QString::fromStdString("^" + pattern + "$"));
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return wanted.match(QString::fromStdString(l)).hasMatch(); });
}

// The parent's side: the child process and its output.
class TPeerProcess {
 public:
  ~TPeerProcess() { Stop(); }
  void Start(const char* variable, const std::string& words, const QString& filter) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, QString::fromStdString(words));
    Process.setProcessEnvironment(environment);
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
  }
  bool Ended() const { return Process.state() == QProcess::NotRunning; }
  // Waits for the child's file of that name; false when the child ended first.
  bool Await(const std::string& folder, const char* name) {
    const std::string file = folder + "/" + name;
    return ProcessMessagesUntil([&] { return FileExists(file) || Ended(); }, kChildWaitMs) && FileExists(file);
  }
  // Waits for the child to end: its output; passed when its one test passed.
  std::string Output(bool& passed) {
    if (!ProcessMessagesUntil([&] { return Ended(); }, kChildWaitMs)) Stop();
    const std::string output = Process.readAll().toStdString();
    passed = Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0 &&
             output.find("[  PASSED  ] 1 test.") != std::string::npos;
    return output;
  }
  void Stop() {
    if (Ended()) return;
    Process.kill();
    Process.waitForFinished(5000);
  }

  QProcess Process;
};

// The child's side: the logon box of a window without a server of its own
// answered with the parent's server and the account; the after-logon
// wizard turned down.
inline void AnswerRemoteLogon(const std::string& address, const std::string& login, const std::string& password) {
  AnswerNextModal([=](QDialog& dialog) {
    auto* form = qobject_cast<TLogonForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    form->SetLocal(false);
    form->SetServer(address);
    form->SetUserName(login);
    form->editPassword->setText(QString::fromStdString(password));
    return static_cast<int>(QDialog::Accepted);
  });
  AnswerAfterLogonWizard();
}
// What such a window is made with.
inline TBrowserForm::TOptions RemoteWindowOptions() {
  TBrowserForm::TOptions options;
  options.StartServer = false;
  options.RemoteUsersWaitMs = 2000;
  return options;
}

}  // namespace peerwindow
