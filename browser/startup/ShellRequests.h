// Documents, links and project files the desktop hands to the program while
// it runs: a later start of the program forwards its plain arguments as
// shell requests over the single-instance socket (core/InstanceRequest.h),
// and the running window acts on them here.
//
// "OpenFile" (a page, a file or a URL): with a project open it opens in a
// new tab (hub event 174, data 1); otherwise it waits, once however often it
// is sent, among the documents that the project-open step opens.
// "ImportFile" (a project export or briefcase file): with a project open the
// import wizard shows it; otherwise it waits, once, among the files to
// import, which the window handles after logon (message 0x080B). When the
// session is already logged on without a project there is no logon to wait
// for, so the window is asked at once.
#pragma once

#include <string>
#include <vector>

#include "core/InstanceRequest.h"

class TCmdLine;
struct TCommandLineFiles;

// What the shell requests need of the main window.
class IShellRequestPort {
 public:
  virtual ~IShellRequestPort() = default;
  virtual bool ProjectOpen() const = 0;
  virtual bool LoggedOn() const = 0;
  virtual void OpenInNewTab(const std::string& document) = 0;
  virtual void ShowImportWizard(const std::string& file) = 0;
  virtual void ImportWaitingFiles() = 0;
  virtual TCommandLineFiles& WaitingFiles() = 0;
};

class TShellRequests {
 public:
  explicit TShellRequests(IShellRequestPort& port) : fPort(port) {}

  // A forwarded request, by its topic.
  void Execute(const TShellMacro& macro);
  // The two conversations: the first line only counts; a line without ":"
  // does nothing.
  void OpenFileExecuteMacro(const std::vector<std::string>& lines);
  void ImportFileExecuteMacro(const std::vector<std::string>& lines);

 private:
  IShellRequestPort& fPort;
};

// What a later start forwards: each plain argument of its command line as
// "ImportFile" ("file:" and the absolute path, for .kwx/.kwz) or "OpenFile"
// ("http:" and a URL, or "htmlfile:" and the absolute path of a file).
std::vector<TShellMacro> ShellMacrosFromArguments(const TCmdLine& cmdLine);
