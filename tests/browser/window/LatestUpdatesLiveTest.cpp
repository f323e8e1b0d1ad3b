// Help's "&Latest Updates and FAQ" in the assembled window, chosen with the
// mouse and keys, asking a real HTTP server on 127.0.0.1: the status answer
// offers a newer FAQ, the user says Yes twice, and the FAQ lands in the data
// folder (where the command then opens it from). A second check in the same
// run reads a banner list only when the site has a newer one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QUrl>
#include <fstream>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "analysis/OBannerManager.h"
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

  // The lines of the peer's request log that ask for `path`.
  int Requests(const QString& log, const std::string& path) const {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(file.readAll().count(QByteArray::fromStdString("\"" + path + "\"")));
  }
  // Every box asked is noted in `asked` and answered, in order, by `answers`.
  void Answer(std::vector<std::string>& asked, std::initializer_list<QMessageBox::StandardButton> answers) {
    for (QMessageBox::StandardButton answer : answers)
      AnswerNextModal([&asked, answer](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked.push_back(box->text().toStdString());
        return static_cast<int>(answer);
      });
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

// The site names a banner list of 2020 and a newer FAQ. The first check
// reads the list; the second, later in the same run, finds the list no
// newer than the one read and leaves it (only the FAQ is offered again).
TEST_F(LatestUpdatesLive, ASecondCheckInOneRunLeavesTheBannerListItAlreadyRead) {
  const QString log = Site.filePath("requests.log");
  ASSERT_TRUE(Peer.Start("http_peer.py", {"--site", Site.path(), "--log", log})) << Peer.Error();
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  TSettings& settings = Window->Settings();
  settings.WebStatusURL = URL("/site");
  settings.ClientGuidText = [] { return std::string("client-id"); };
  const std::string statusPath = QUrl(QString::fromStdString(settings.StatusURL())).path().mid(1).toStdString();
  ASSERT_FALSE(statusPath.empty());
  SiteFile(statusPath, "");
  SiteFile(statusPath + ".headers", "kvr: BannerFileURL=" + URL("/ads/list.txt") +
                                        " BannerFileDateTime=\"01Jan2020 00:00:00\" FAQFileURL=" +
                                        URL("/faq/faqkvr.htm") + " FAQFileDateTime=\"05Mar2030 17:30:00\"\n");
  SiteFile("ads/list.txt", "Banners\r\n*\r\n");
  SiteFile("faq/faqkvr.htm", "<html>the newer FAQ</html>");
  TBannerManager* banners = Window->Banners();
  ASSERT_NE(banners, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  // "Check website for latest updates?" Yes; the newer FAQ: Yes.
  std::vector<std::string> asked;
  Answer(asked, {QMessageBox::Yes, QMessageBox::Yes});
  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpLastestUpdatesandFAQ"));
  ASSERT_TRUE(RunUntil([&] { return settings.BannerFileUpdated > 0 && banners->Pending() == 0 && asked.size() == 2; }))
      << "asked " << asked.size();
  ASSERT_EQ(Requests(log, "/ads/list.txt"), 1);

  // Again: Yes to the check; the FAQ, offered again, No. The offer comes
  // after the check has passed over the banner list.
  Answer(asked, {QMessageBox::Yes, QMessageBox::No});
  ASSERT_TRUE(ChooseFromMenuBar("miHelp", "miHelpLastestUpdatesandFAQ"));
  ASSERT_TRUE(RunUntil([&] { return asked.size() == 4 && banners->Pending() == 0; })) << "asked " << asked.size();
  EXPECT_EQ(asked[3], "An updated FAQ is available on the website - download now?");
  EXPECT_EQ(Requests(log, "/ads/list.txt"), 1) << "the banner list was read again";
}

}  // namespace
