// The help binding: help is a folder of HTML pages, "<context>.html" per help
// context and "index.html" for the contents, shown in browser tabs by the
// main window (the help host). Commands keep the numbers of the platform's
// help API, and the windows' help requests are mapped onto them.
//
// GUI thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "ui/forms/HelpContexts.h"

// Help commands.
constexpr int kHelpDisplayTopic = 0;     // the contents (index.html)
constexpr int kHelpKeywordLookup = 13;   // the index (index.html)
constexpr int kHelpTextPopup = 14;       // the text as a tooltip
constexpr int kHelpContext = 15;         // the page of a help context
constexpr int kHelpCloseAll = 18;        // closes every help page

// Maps a window's help request onto a help command: 1 -> 15, 2 -> 18,
// 3 and 11 -> 0, 8 -> 14, 0x101, 0x105 and 0x201 -> 13, any other -> -1.
int WinHelpToHtmlHelpCommand(int command);

// What shows help pages: the main window.
struct IHelpHost {
  virtual ~IHelpHost() = default;
  // Opens the page in a browser tab of its own (hub 174 with data 1).
  virtual void OpenHelpPage(const QString& url) = 0;
  virtual void CloseHelpPages() = 0;
  virtual void ShowHelpPopup(const QString& text) = 0;
};

class THtmlHelp {
 public:
  THtmlHelp(QString helpFolder, IHelpHost* host) : fFolder(std::move(helpFolder)), fHost(host) {}

  // Carries out the command: 1 when something was shown or closed, 0 for
  // command -1, an unknown command, no host, no help folder, or a page that
  // does not exist
  // (a context without its own page shows the contents). `context` is the
  // help context of kHelpContext; `text` the text of kHelpTextPopup.
  int Call(int command, THelpContext context = kNoHelpContext, const QString& text = {});
  int CloseAll() { return Call(kHelpCloseAll); }

 private:
  QString ExistingPage(const QString& name) const;

  QString fFolder;
  IHelpHost* fHost;
};

// The program's help: the program folder's "help" folder, shown by the host
// the main window sets (none: every call answers 0).
void SetHtmlHelpHost(IHelpHost* host);
// The program folder's "help" folder.
QString HtmlHelpFolder();
int HtmlHelpCall(int command, THelpContext context = kNoHelpContext, const QString& text = {});
int HtmlHelpCloseAll();

// Help as a user asks for it (a Help button or menu item): the command's
// page, or, when the pages are not installed, an information box saying
// where they were looked for.
void ShowHelp(int command, THelpContext context = kNoHelpContext);
