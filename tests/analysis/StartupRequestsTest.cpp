// The start-up check's web requests: the "kvr" header lines read into
// Key=Value lines, and the requests run on a worker thread against a real
// HTTP server on 127.0.0.1 (what they ask for, progress and status texts,
// and how failures end).
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <sstream>

#include "analysis/StartupRequests.h"
#include "core/HttpWorker.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"

namespace {

using testsupport::Pump;
using TLines = std::vector<std::string>;

// Each case compares the whole result vector, so an extra, missing or misplaced Key=Value line
// fails it. The values of one header line come out together before those of the next: in the
// LocalFile case the second line's date and address follow the first line's three values, and its
// absent Dest leaves no entry.
TEST(StartupRequestsHeader, KvrLinesGiveValuesInKeyOrder) {
  struct TCase {
    const char* Name;
    TLines Lines;
    TLines Values;
  } cases[] = {
      {"key order, whatever the header's", {"ProductFileVersion=1.2.3.4 RedirectURL=a"},
       {"RedirectURL=a", "ProductFileVersion=1.2.3.4"}},
      {"two LocalFile groups, one without Dest",
       {"LocalFileDateTime=\"05Mar2004 17:30:00\" LocalFileURL=http://h/a.htm LocalFileDest=.\\Data\\",
        "LocalFileURL=http://h/b.htm LocalFileDateTime=\"06Mar2004 10:00:00\""},
       {"LocalFileDateTime=05Mar2004 17:30:00", "LocalFileURL=http://h/a.htm", "LocalFileDest=.\\Data\\",
        "LocalFileDateTime=06Mar2004 10:00:00", "LocalFileURL=http://h/b.htm"}},
      {"quoted keeps its space, unquoted ends at one",
       {"NewsFileDateTime=\"05Mar2004 17:30:00\" NewsFileURL=http://h/news.htm trailing"},
       {"NewsFileDateTime=05Mar2004 17:30:00", "NewsFileURL=http://h/news.htm"}},
      {"keys without regard to case; the first line that has one", {"faqfileurl=x", "FAQFileURL=y webstatusurl=z"},
       {"FAQFileURL=x", "WebStatusURL=z"}},
      {"a quote never closed runs to the end", {"BannerFileURL=\"http://h/b list"}, {"BannerFileURL=http://h/b list"}},
      {"a value at the end, and an empty one", {"WebHomeURL= HelpDownloadURL=http://h/help"},
       {"WebHomeURL=", "HelpDownloadURL=http://h/help"}},
      {"nothing known", {"Other=1", ""}, {}},
  };
  // The case's name is added to a failure's message, and EXPECT rather than ASSERT lets the
  // remaining cases run after one fails.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReadKvrValues(c.Lines), c.Values);
  }
}

// Every test gets its own folder, server, log and worker, so a count or index into the log
// concerns that test's requests alone.
class StartupRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // folder, server or worker.
    ASSERT_TRUE(Folder.isValid());
    Log = Folder.filePath("requests.log").toStdString();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the server starts to serve the folder.
    std::ofstream(Folder.filePath("update.bin").toStdString(), std::ios::binary) << Payload;
    ASSERT_TRUE(Peer.Start("http_peer.py", {"--log", QString::fromStdString(Log), "--site", Folder.path()}))
        << Peer.Error();
    ASSERT_TRUE(Worker.Start());
  }
  // The port is known once the peer has started, so this is for use after SetUp.
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Peer.Port()) + path; }

  // Runs the request on the worker until it ends; the handler it ended in.
  std::string Run(TDownloadInfo& request) {
    // The handlers run on the worker while this thread waits. Each ending handler appends to the
    // string first and raises the atomic count second, so once the count is seen above zero the
    // text can be read without a lock.
    std::atomic<int> ended{0};
    std::string how;
    request.OnComplete = [&](TDownloadInfo&) { how += "complete;", ++ended; };
    request.OnFailed = [&](TDownloadInfo&) { how += "failed;", ++ended; };
    // An HTTP error does not raise the count, because OnFailed still follows it; ending the wait
    // here could miss the "failed;" part.
    request.OnHttpError = [&](TDownloadInfo&) { how += "http error;"; };
    // The handlers hold references to this call's locals, so the request must not fire them after
    // Run has returned.
    EXPECT_TRUE(Worker.Run([&] { request.Start(Worker); }));
    EXPECT_TRUE(Pump([&] { return ended > 0; }));
    return how;
  }
  std::vector<QJsonObject> Requests() const { return testsupport::ReadRequestLog(Log); }

  // 1003 bytes in all, the total the progress test expects; the different last three bytes make a
  // cut-off tail visible.
  const std::string Payload = std::string(1000, 'u') + "end";
  QTemporaryDir Folder;
  std::string Log;
  testsupport::TPythonPeer Peer;
  // Declared last and so destroyed first: the worker goes before the server it talks to, and the
  // server before the folder it serves.
  THttpWorker Worker{"startup"};
};

// The path alone goes out, on the address's port, asking caches to step aside.
TEST_F(StartupRequests, HeadReadsTheKvrHeadersOfThePathAlone) {
  THeadDownloadInfo head;
  // The header instructions sit in the path behind a semicolon, so they survive when everything
  // from the question mark on is dropped. The %20 and %22 stay encoded in Path.
  ASSERT_TRUE(head.SetUrl(URL("/answer;header=kvr:ProductFileVersion=1.2.3.4%20RedirectURL=a"
                              "&header=kvr:LocalFileDateTime=%2201Jan2020%2000:00:00%22%20LocalFileURL=u"
                              "?x=1#frag")));
  EXPECT_EQ(head.Path, "/answer;header=kvr:ProductFileVersion=1.2.3.4%20RedirectURL=a"
                       "&header=kvr:LocalFileDateTime=%2201Jan2020%2000:00:00%22%20LocalFileURL=u");
  EXPECT_EQ(Run(head), "complete;");
  EXPECT_EQ(head.StatusCode, 200);
  // Sorting is within one header: RedirectURL moves ahead of ProductFileVersion, but the second
  // header's LocalFile values stay behind both.
  EXPECT_EQ(head.Values, (TLines{"RedirectURL=a", "ProductFileVersion=1.2.3.4", "LocalFileDateTime=01Jan2020 00:00:00",
                                 "LocalFileURL=u"}));
  const auto requests = Requests();
  // Must hold before requests[0] is read; it also shows that the RedirectURL value led to no
  // second request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"].toString(), "HEAD");
  EXPECT_EQ(requests[0]["path"].toString().toStdString(), head.Path) << "no query, no fragment";
  EXPECT_EQ(requests[0]["cache"].toString(), "no-cache");
  EXPECT_EQ(requests[0]["pragma"].toString(), "no-cache");
}

TEST_F(StartupRequests, TextGetCollectsTheBody) {
  TTextFileDownloadInfo text;
  ASSERT_TRUE(text.SetUrl(URL("/update.bin?ignored=1")));
  EXPECT_EQ(Run(text), "complete;");
  EXPECT_EQ(text.Text, Payload);
  EXPECT_EQ(Requests().at(0)["path"].toString(), "/update.bin");
}

// Progress from 0 of the total to the total; the status texts in order;
// the body in the temporary file.
TEST_F(StartupRequests, BinaryGetReportsProgressAndStatusTexts) {
  TBinaryFileDownloadInfo bin;
  ASSERT_TRUE(bin.SetUrl(URL("/update.bin")));
  // Dest shows up in the status text alone; the body is read back from the temporary file further
  // down.
  bin.Dest = "/data/update.bin";
  std::vector<std::pair<int64_t, int32_t>> progress;
  TLines texts;
  bin.OnProgress = [&](TBinaryFileDownloadInfo&, int64_t position, int32_t total) {
    progress.emplace_back(position, total);
  };
  bin.OnStatusText = [&](TBinaryFileDownloadInfo&, const std::string& text) {
    // Repeats in a row are folded into one, so the test fixes the order of the texts but not how
    // often each is reported.
    if (texts.empty() || texts.back() != text) texts.push_back(text);
  };
  EXPECT_EQ(Run(bin), "complete;");
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), (std::pair<int64_t, int32_t>{0, 1003}));
  EXPECT_EQ(progress.back(), (std::pair<int64_t, int32_t>{1003, 1003}));
  // Pairs compare by position first, so with one constant total this means the position never goes
  // back.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(texts, (TLines{"Connecting to Update Server (127.0.0.1)", "Requesting update.bin",
                           "Downloading update.bin to /data/update.bin", "Downloaded /update.bin"}));
  // The test removes the file itself at its end, after comparing the contents.
  const std::string temp = bin.TakeTempFile();
  ASSERT_FALSE(temp.empty());
  std::ifstream in(temp, std::ios::binary);
  std::stringstream body;
  body << in.rdbuf();
  EXPECT_EQ(body.str(), Payload);
  std::remove(temp.c_str());
}

// Failures never complete: a 404 is an HTTP error, a refused connection and
// an https address on a plain server are transport errors (the scheme is
// kept, not turned into http).
TEST_F(StartupRequests, FailuresNeverComplete) {
  TBinaryFileDownloadInfo missing;
  ASSERT_TRUE(missing.SetUrl(URL("/missing")));
  int progressCalls = 0;
  missing.OnProgress = [&](TBinaryFileDownloadInfo&, int64_t, int32_t) { ++progressCalls; };
  // Both handlers run for a 404, the HTTP error first, and the failure is what ends the request.
  EXPECT_EQ(Run(missing), "http error;failed;");
  EXPECT_EQ(missing.StatusCode, 404);
  EXPECT_EQ(progressCalls, 0);
  EXPECT_TRUE(missing.TempPath.empty()) << "nothing written for a refusal";

  TTextFileDownloadInfo refused;
  ASSERT_TRUE(refused.SetUrl("http://127.0.0.1:1/status.asp"));
  EXPECT_EQ(Run(refused), "failed;");
  EXPECT_EQ(refused.ErrorCode, CURLE_COULDNT_CONNECT);

  THeadDownloadInfo tls;
  // The peer speaks plain HTTP, so a TLS handshake with it cannot succeed; had the scheme been
  // changed to http, the server would have answered. The check below asks just for a nonzero code,
  // not a particular one.
  ASSERT_TRUE(tls.SetUrl("https://127.0.0.1:" + std::to_string(Peer.Port()) + "/status.asp?x=1"));
  EXPECT_EQ(tls.Port, Peer.Port());
  EXPECT_EQ(Run(tls), "failed;");
  EXPECT_NE(tls.ErrorCode, 0);
  EXPECT_TRUE(tls.Values.empty());

  // In turn: empty, no scheme, a scheme other than http or https, and no host. SetUrl itself
  // refuses them, so nothing is started.
  for (const char* bad : {"", "status.asp", "ftp://127.0.0.1/x", "http://"}) {
    THeadDownloadInfo none;
    EXPECT_FALSE(none.SetUrl(bad)) << bad;
  }
}

}  // namespace
