/*
 * Runs the help calls against a recording host, so that no real viewer opens. What reaches the
 * host as a page, popup or close request is compared with the value Call returns: 1 when the
 * request was carried out, 0 when it was not. The page files lie in a temporary directory, because
 * the result depends on which of them exist.
 */
#include "ui/forms/HtmlHelp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class RecordingHelpHost : public IHelpHost {
 public:
  void OpenHelpPage(const QString& url) override { Opened << url; }
  void CloseHelpPages() override { ++Closed; }
  void ShowHelpPopup(const QString& text) override { Popups << text; }
  QStringList Opened, Popups;
  int Closed = 0;
};

// ASSERT_TRUE leaves only this helper: a failed open is reported, but the calling test runs on.
void WriteHelpPage(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<html></html>");
}

}  // namespace

TEST(HtmlHelp, WindowsHelpRequestsMapOntoHelpCommands) {
  const struct {
    int WinHelp;
    int Help;
  } cases[] = {{1, 15}, {2, 18}, {3, 0}, {11, 0}, {8, 14}, {0x101, 13}, {0x105, 13}, {0x201, 13},
               {0, -1}, {4, -1}, {9, -1}, {0x102, -1}, {0x202, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(WinHelpToHtmlHelpCommand(c.WinHelp), c.Help) << c.WinHelp;
}

TEST(HtmlHelp, PagesOfContextsContentsAndPopups) {
  QTemporaryDir dir;
  WriteHelpPage(dir.filePath("index.html"));
  WriteHelpPage(dir.filePath("30335.html"));
  RecordingHelpHost host;
  THtmlHelp help(dir.path(), &host);
  EXPECT_EQ(help.Call(kHelpContext, kHelpClipPad), 1);
  EXPECT_EQ(help.Call(kHelpContext, kHelpSecuritySettings), 1) << "a context without its page shows the contents";
  EXPECT_EQ(help.Call(WinHelpToHtmlHelpCommand(3)), 1);
  EXPECT_EQ(help.Call(kHelpKeywordLookup), 1);
  const QString index = QUrl::fromLocalFile(dir.filePath("index.html")).toString();
  // Only kHelpClipPad has a page of its own, 30335.html. The other three calls fall back to
  // index.html.
  EXPECT_EQ(host.Opened, QStringList({QUrl::fromLocalFile(dir.filePath("30335.html")).toString(), index, index, index}));
  EXPECT_EQ(help.Call(kHelpTextPopup, kNoHelpContext, "What this does"), 1);
  EXPECT_EQ(host.Popups, QStringList({"What this does"}));
  EXPECT_EQ(help.CloseAll(), 1);
  EXPECT_EQ(host.Closed, 1);
  EXPECT_EQ(help.Call(-1), 0);
  EXPECT_EQ(help.Call(WinHelpToHtmlHelpCommand(4)), 0);
  // The two refused calls, -1 and the command mapped from 4, added nothing to the four pages
  // above.
  EXPECT_EQ(host.Opened.size(), 4);
}

TEST(HtmlHelp, WithoutHelpPagesNothingIsShown) {
  QTemporaryDir dir;
  RecordingHelpHost host;
  THtmlHelp missing(dir.filePath("help"), &host);
  for (int command : {kHelpContext, kHelpDisplayTopic, kHelpKeywordLookup, kHelpCloseAll})
    EXPECT_EQ(missing.Call(command, kHelpClipPad, "text"), 0) << command;
  // This directory exists but holds no index.html, so there is no contents page to fall back on.
  THtmlHelp noIndex(dir.path(), &host);
  EXPECT_EQ(noIndex.Call(kHelpContext, kHelpClipPad), 0);
  EXPECT_TRUE(host.Opened.isEmpty());
  EXPECT_EQ(host.Closed, 0);
  THtmlHelp noHost(dir.path(), nullptr);
  EXPECT_EQ(noHost.CloseAll(), 0);
  SetHtmlHelpHost(nullptr);
  EXPECT_EQ(HtmlHelpCall(kHelpDisplayTopic), 0);
}
