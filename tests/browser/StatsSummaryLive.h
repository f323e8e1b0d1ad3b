// The statistics summary's live scene: the assembled main window logged on
// as "admin" to its own server; bea, on a second client, reads pages of a
// small site (served by http_peer.py on 127.0.0.1) in admin's project.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextEdit>

#include "HistoryWindowLive.h"
#include "browser/viewer/FirstPage.h"
#include "core/records/EnumURLs.h"
#include "core/records/Permissions.h"
#include "testsupport/PythonPeers.h"

class TStatsSummaryLive : public THistoryWindowLive {
 protected:
  explicit TStatsSummaryLive(std::string folder) : THistoryWindowLive(std::move(folder)) {}

  // A folder of three pages with their titles.
  static std::string MakeSite() {
    const QString folder = QDir::temp().filePath(QStringLiteral("cv-stats-site-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    for (const char* name : {"darjeeling", "assam", "oolong", "sencha"}) {
      QFile page(folder + "/" + name + ".htm");
      page.open(QIODevice::WriteOnly);
      page.write(QStringLiteral("<html><head><title>Tea: %1</title></head><body>%1</body></html>").arg(name).toUtf8());
    }
    return folder.toStdString();
  }

  // Bea reads a page of the site (a real fetch) and her client records the visit.
  bool BeaReads(const std::string& url, double time) {
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QString::fromStdString(url)});
    if (!curl.waitForFinished(30000) || curl.exitCode() != 0) return false;
    const QString body = QString::fromUtf8(curl.readAllStandardOutput());
    const QRegularExpressionMatch title = QRegularExpression("<title>(.*)</title>").match(body);
    if (!title.hasMatch()) return false;
    TEnumURLs visited;
    TEnumUrl* entry = visited.AddNew();
    entry->Url = url;
    entry->Title = title.captured(1).toStdString();
    entry->Time = time;
    entry->Seconds = 40;
    Bea.Api.AddUrls(Project, testsupport::ListText(visited));
    return Bea.Sync();
  }

  QTextEdit& Summary() { return Frame().FirstPage().StatsSummary(); }
  std::string SummaryText() { return Summary().toPlainText().toStdString(); }
  // Bea's block: from its heading to the blank line after it.
  std::string BeasBlock() {
    const std::string text = SummaryText();
    const size_t at = text.find("User: bea (");
    if (at == std::string::npos) return {};
    return text.substr(at, text.find("\n\n", at) - at);
  }

  // "Tea survey" of admin's, in which bea reads three pages of the site.
  void BeaReadsThreePages(testsupport::THttpPeer& peer) {
    ASSERT_TRUE(peer.Started()) << peer.Error();
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    Project = Other.NewProject("Tea survey");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(Other.NewAccount("bea", "beapw"));
    ASSERT_TRUE(Bea.ConnectAndLogon(Address(), "bea", "beapw"));
    ASSERT_TRUE(Other.Grant(Bea.UserId, Project, pcProjectAccess, prView | prAdd | prModify));
    Bea.Api.OpenProject(Project, 0x02);
    for (const char* page : {"/darjeeling.htm", "/assam.htm", "/oolong.htm"})
      ASSERT_TRUE(BeaReads(peer.URL(page), VisitTime += 0.01)) << page;
    ASSERT_TRUE(Bea.Errors().empty()) << Bea.Errors().front();
  }

  testsupport::TLiveClient Bea;
  double VisitTime = 46000.1;
};

