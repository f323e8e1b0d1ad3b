// Help's "&Latest Updates and FAQ" in the assembled window, chosen with the
// mouse and keys, asking a real HTTP server on 127.0.0.1: the status answer
// offers a newer FAQ, the user says Yes twice, and the FAQ lands in the data
// folder (where the command then opens it from).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QUrl>
#include <fstream>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "core/OSettings.h"
#include "platform/Paths.h"
#include "testsupport/PythonPeers.h"
#include "ui/forms/FBase.h"

namespace {

class LatestUpdatesLive : public TLoggedOnWindowTest {
 protected:
  LatestUpdatesLive() : TLoggedOnWindowTest("latest-updates-live") { Engine = &FakeEngine; }
  void TearDown() override {
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Peer.Port()) + path; }
  void SiteFile(const std::string& path, const std::string& body) {
    const QString full = Site.filePath(QString::fromStdString(path));
    QDir().mkpath(QFileInfo(full).path());
    std::ofstream(full.toStdString(), std::ios::binary) << body;
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  QTemporaryDir Site;
  testsupport::TPythonPeer Peer;
};

TEST_F(LatestUpdatesLive, YesFetchesTheNewerFaqIntoTheDataFolder) {
  const QString log = Site.filePath("requests.log");
  ASSERT_TRUE(Peer.Start("http_peer.py", {"--site", Site.path(), "--log", log})) << Peer.Error();
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  TSettings& settings = Window->Settings();
  settings.WebStatusURL = URL("/site");
  // The client's id names the status page; nothing sets it in a test run.
  settings.ClientGuidText = [] { return std::string("client-id"); };
  const std::string status = settings.StatusURL();
  ASSERT_FALSE(status.empty());
  const std::string statusPath = QUrl(QString::fromStdString(status)).path().mid(1).toStdString();
  SiteFile(statusPath, "");
  SiteFile(statusPath + ".headers",
           "kvr: FAQFileURL=" + URL("/faq/faqkvr.htm") + " FAQFileDateTime=\"05Mar2030 17:30:00\" WebHomeURL=" +
               URL("/home/") + " WebStatusURL=" + URL("/moved") + "\n");
  SiteFile("faq/faqkvr.htm", "<html>the newer FAQ</html>");

  std::vector<std::string> asked;
  auto yes = [&asked](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked.push_back(box->text().toStdString());
    return static_cast<int>(QMessageBox::Yes);
  };
  AnswerNextModal(yes);  // "Check website for latest updates?"
  AnswerNextModal(yes);  // the newer FAQ
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpLastestUpdatesandFAQ"));
  const std::string saved = JoinPath(DataDir(), "faqkvr.htm");
  ASSERT_TRUE(RunUntil([&] {
    std::ifstream in(saved);
    return std::string(std::istreambuf_iterator<char>(in), {}) == "<html>the newer FAQ</html>";
  })) << "asked: " << asked.size() << "; requests: " << [&] {
    QFile file(log);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "An updated FAQ is available on the website - download now?");
  EXPECT_FALSE(QFileInfo(QString::fromStdString(saved)).isExecutable());
  // The site's new addresses are the settings now.
  EXPECT_TRUE(RunUntil([&] { return settings.WebStatusURL == URL("/moved"); }));
  EXPECT_EQ(settings.WebHomeUrl, URL("/home/"));
}

}  // namespace
