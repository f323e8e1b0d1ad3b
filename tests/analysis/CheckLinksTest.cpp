// The link checker against a real HTTP server on 127.0.0.1 (http_peer.py,
// its scripted answers and its request log) and real files: what each kind
// of answer does to a bookmark's marks and stored values, the address forms,
// the order and number of checks, stopping, and the records the server gets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <curl/curl.h>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include "analysis/OCheckLinks.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/EnumBookmarks2.h"
#include "core/TimeUtils.h"
#include "core/records/EnumBookmarks.h"
#include "rpc/BrowserClient.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"

namespace {

using namespace check_links;
using testsupport::Pump;

// What the checker sent, in order.
struct TSent {
  TCheckLinks::TSend Op;
  int32_t ProjectId;
  int32_t Count;
  std::string Records;
};

TLinkResult ReadResult(const std::string& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), bytes.size());
  s.SetPosition(0);
  TLinkResult r;
  r.BookmarkId = ReadI32(s);
  r.Flags = ReadU8(s);
  r.StoredTime = ReadF64(s);
  r.StoredSize = ReadI32(s);
  return r;
}

TEnumBookmark Bookmark(int32_t id, const std::string& url, uint8_t flags = kLinkBookmark, double time = 0,
                       uint32_t size = 0) {
  TEnumBookmark b;
  b.Id = id;
  b.Url = url;
  b.Status = flags;
  b.FlagTime = time;
  b.FlagValue = size;
  return b;
}

// A bookmark's address, marks and stored values, and what its check should
// leave of them.
struct TOutcomeCase {
  const char* Name;
  std::string Url;
  uint8_t Flags;
  double Time;
  uint32_t Size;
  uint8_t WantFlags;
  double WantTime;
  int32_t WantSize;
};

std::string Escaped(const std::string& text) { return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString(); }

class CheckLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    Log = Folder.filePath("requests.log").toStdString();
    ASSERT_TRUE(Peer.Start("http_peer.py", {"--log", QString::fromStdString(Log)})) << Peer.Error();
  }
  void TearDown() override { Checker.reset(); }

  TCheckLinks& NewChecker(TCheckLinks::TOptions options = {}) {
    options.Send = [this](TCheckLinks::TSend op, int32_t project, int32_t count, const std::string& records) {
      std::lock_guard<std::mutex> hold(SentLock);
      Sent.push_back({op, project, count, records});
    };
    Checker = std::make_unique<TCheckLinks>(Client, nullptr, std::move(options));
    Checker->OnDone = [this] { ++Done; };
    return *Checker;
  }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Peer.Port()) + path; }
  // A scripted answer: status, headers, body.
  std::string Answer(int status, const std::vector<std::string>& headers = {}, const std::string& body = {},
                     int delayMs = 0) const {
    std::string query = "/answer?status=" + std::to_string(status);
    for (const std::string& h : headers) query += "&header=" + Escaped(h);
    if (!body.empty()) query += "&body=" + Escaped(body);
    if (delayMs) query += "&delay=" + std::to_string(delayMs);
    return URL(query);
  }
  // Checks the bookmarks, waits until they are reported, returns the
  // verify records by bookmark id.
  std::map<int32_t, TLinkResult> CheckAll(const std::vector<TEnumBookmark>& bookmarks, int32_t project = 7) {
    const int before = Done;
    EXPECT_TRUE(Checker->CheckBookmarks(project, bookmarks));
    EXPECT_TRUE(Pump([&] { return Done > before && !Checker->IsBusy(); }));
    return Verified();
  }
  // Checks one bookmark per case (ids from 1) and compares its record.
  void ExpectOutcomes(const std::vector<TOutcomeCase>& cases) {
    std::vector<TEnumBookmark> bookmarks;
    for (size_t i = 0; i < cases.size(); ++i)
      bookmarks.push_back(Bookmark(int32_t(i + 1), cases[i].Url, cases[i].Flags, cases[i].Time, cases[i].Size));
    const auto verified = CheckAll(bookmarks);
    for (size_t i = 0; i < cases.size(); ++i) {
      const TOutcomeCase& c = cases[i];
      SCOPED_TRACE(c.Name);
      ASSERT_EQ(verified.count(int32_t(i + 1)), 1u);
      const TLinkResult& r = verified.at(int32_t(i + 1));
      EXPECT_EQ(int(r.Flags), int(c.WantFlags));
      EXPECT_DOUBLE_EQ(r.StoredTime, c.WantTime);
      EXPECT_EQ(r.StoredSize, c.WantSize);
    }
  }
  std::map<int32_t, TLinkResult> Verified() {
    std::map<int32_t, TLinkResult> out;
    for (const TSent& s : Sent)
      if (s.Op == TCheckLinks::TSend::Verify) {
        const TLinkResult r = ReadResult(s.Records);
        out[r.BookmarkId] = r;
      }
    return out;
  }
  // The peer's logged requests: method and path.
  std::vector<std::pair<std::string, std::string>> Requests() const {
    std::vector<std::pair<std::string, std::string>> out;
    QFile file(QString::fromStdString(Log));
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      out.emplace_back(o["method"].toString().toStdString(), o["path"].toString().toStdString());
    }
    return out;
  }

  QTemporaryDir Folder;
  std::string Log;
  testsupport::TPythonPeer Peer;
  TBrowserClient Client;
  std::unique_ptr<TCheckLinks> Checker;
  std::mutex SentLock;
  std::vector<TSent> Sent;
  int Done = 0;
};

TEST(CheckLinksAddress, FormsAreCompletedAndSplit) {
  struct TCase {
    const char* Given;
    const char* Text;
    int32_t Scheme;
    const char* Host;
    uint16_t Port;
    const char* Path;
  } cases[] = {
      {"h/x", "http://h/x", schHttp, "h", 80, "/x"},
      {"C:\\x", "file://C:\\x", schFile, "", 0, "C:\\x"},
      {"\\\\srv\\x", "file://\\\\srv\\x", schFile, "", 0, "\\\\srv\\x"},
      {"//h/p", "http://h/p", schHttp, "h", 80, "/p"},
      {"https://h:8443/p.php?id=3#x", "https://h:8443/p.php?id=3#x", schHttps, "h", 8443, "/p.php"},
      {"http://h", "http://h", schHttp, "h", 80, "/"},
      {"ftp://h/pub/a.txt", "ftp://h/pub/a.txt", schFtp, "h", 21, "/pub/a.txt"},
      {"http://h\\dir\\x", "http://h/dir/x", schHttp, "h", 80, "/dir/x"},
      {"mailto:someone@example.org", "mailto:someone@example.org", schOther, "", 0, "/"},
      {"news:comp.lang.c", "news:comp.lang.c", schOther, "", 0, "/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Given);
    TURL url;
    EXPECT_TRUE(url.SetURL(c.Given));
    EXPECT_EQ(url.Text(), c.Text);
    EXPECT_EQ(url.Scheme(), c.Scheme);
    EXPECT_EQ(url.Host(), c.Host);
    EXPECT_EQ(url.Port(), c.Port);
    EXPECT_EQ(url.Path(), c.Path);
  }
  TURL url;
  EXPECT_FALSE(url.SetURL(""));
  EXPECT_EQ(url.Text(), "");
  EXPECT_FALSE(url.SetURL("http://"));
  EXPECT_EQ(url.Scheme(), schOther) << "an address that cannot be split is of no scheme";
}

TEST(CheckLinksAddress, TransferFailuresAreBrokenOrOpen) {
  const std::pair<CURLcode, TLinkOutcome> http[] = {
      {CURLE_URL_MALFORMAT, TLinkOutcome::Broken},     {CURLE_LOGIN_DENIED, TLinkOutcome::Broken},
      {CURLE_WEIRD_SERVER_REPLY, TLinkOutcome::Broken}, {CURLE_TOO_MANY_REDIRECTS, TLinkOutcome::Broken},
      {CURLE_COULDNT_RESOLVE_HOST, TLinkOutcome::Broken}, {CURLE_OPERATION_TIMEDOUT, TLinkOutcome::Open},
      {CURLE_COULDNT_CONNECT, TLinkOutcome::Open},      {CURLE_RECV_ERROR, TLinkOutcome::Open},
      {CURLE_GOT_NOTHING, TLinkOutcome::Open},          {CURLE_SSL_CONNECT_ERROR, TLinkOutcome::Open},
      {CURLE_UNSUPPORTED_PROTOCOL, TLinkOutcome::Open}, {CURLE_ABORTED_BY_CALLBACK, TLinkOutcome::Open},
  };
  for (const auto& [code, outcome] : http) EXPECT_EQ(HttpFailureOutcome(code), outcome) << code;
  const std::pair<CURLcode, TLinkOutcome> ftp[] = {
      {CURLE_REMOTE_FILE_NOT_FOUND, TLinkOutcome::Broken}, {CURLE_REMOTE_ACCESS_DENIED, TLinkOutcome::Broken},
      {CURLE_COULDNT_CONNECT, TLinkOutcome::Open},         {CURLE_LOGIN_DENIED, TLinkOutcome::Open},
      {CURLE_OPERATION_TIMEDOUT, TLinkOutcome::Open},
  };
  for (const auto& [code, outcome] : ftp) EXPECT_EQ(FtpFailureOutcome(code), outcome) << code;
}

TEST(CheckLinksAddress, VerifyRecordBytes) {
  // id 0x01020304, flags 0x89, 2.5 days, size 0x0A0B0C0D, little-endian.
  const TLinkResult r{0x01020304, 0x89, 2.5, 0x0A0B0C0D};
  const std::string golden("\x04\x03\x02\x01\x89\x00\x00\x00\x00\x00\x00\x04\x40\x0D\x0C\x0B\x0A", 17);
  EXPECT_EQ(r.Bytes(), golden);
}

// Each answer against the marks and stored values the bookmark had.
TEST_F(CheckLinks, AnswersSetTheMarksAndStoredValues) {
  NewChecker();
  const double stored = 42000.5;  // well before the times the peer names
  const double later = UnixMsToDateTime(int64_t(1445412480) * 1000);  // Wed, 21 Oct 2015 07:28:00 GMT
  const char* lastModified = "Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT";
  const char* earlier = "Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT";
  ASSERT_GT(later, stored);
  ASSERT_LT(UnixMsToDateTime(int64_t(946684800) * 1000), later);
  const std::string file = Folder.filePath("page.html").toStdString();
  std::ofstream(file) << "twelve bytes";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);

  const uint8_t b = kLinkBookmark;
  const std::vector<TOutcomeCase> cases = {
      {"later Last-Modified", Answer(200, {lastModified}), b, stored, 5, b | kLinkChanged, later, 5},
      {"earlier Last-Modified", Answer(200, {earlier}, "x"), b, later, 1, b, later, 1},
      {"another size", Answer(200, {}, "hello"), b | kLinkBroken, stored, 3, b | kLinkChanged, stored, 5},
      {"same size", Answer(200, {}, "hello"), b, stored, 5, b, stored, 5},
      {"nothing known, length 0", Answer(200), b | kLinkBroken | kLinkChanged, stored, 9, b | kLinkChanged, stored,
       9},
      {"404", Answer(404, {lastModified}, "gone"), b | kLinkChanged, stored, 9, b | kLinkChanged | kLinkBroken,
       stored, 9},
      {"301 to 404", URL("/redirect?code=301&to=/missing"), b, stored, 9, b | kLinkBroken, stored, 9},
      {"302 to 200", URL("/redirect?to=" + Escaped(Answer(200, {}, "abc"))), b | kLinkBroken, stored, 9,
       b | kLinkChanged, stored, 3},
      {"final 3xx", Answer(304), b, stored, 9, b | kLinkBroken, stored, 9},
      {"redirect to file: is not followed", URL("/redirect?to=" + Escaped("file://" + file)), b, stored, 1, b,
       stored, 1},
      {"mailto:", "mailto:someone@example.org", b | kLinkBroken, stored, 9, b | kLinkBroken, stored, 9},
      {"news:", "news:comp.lang.c", b, stored, 9, b, stored, 9},
      {"file: found", "file://" + file, b | kLinkBroken, stored, 1, b | kLinkChanged,
       UnixMsToDateTime(int64_t(info.st_mtime) * 1000), 12},
      {"file: missing", "file://" + file + ".gone", b, stored, 1, b | kLinkBroken, stored, 1},
      {"a drive letter names nothing here", "C:\\x", b, stored, 1, b | kLinkBroken, stored, 1},
      {"nobody listening: open", "http://127.0.0.1:1/x", b | kLinkChanged, stored, 9, b | kLinkChanged, stored, 9},
      {"ftp, nobody listening: open", "ftp://127.0.0.1:1/x", b, stored, 9, b, stored, 9},
      {"other bits pass through", Answer(404), b | 0x02 | 0x40, stored, 9, b | 0x02 | 0x40 | kLinkBroken, stored, 9},
  };
  ExpectOutcomes(cases);
  // The pending mark went out first, in one batch.
  ASSERT_FALSE(Sent.empty());
  EXPECT_EQ(Sent.front().Op, TCheckLinks::TSend::SetFlags);
  EXPECT_EQ(Sent.front().Count, int32_t(cases.size()));
  EXPECT_EQ(Checker->Queued(), 0);
  EXPECT_EQ(Checker->Checked(), int32_t(cases.size()));
}

// Only HEAD requests, of the path with its query and without the fragment.
TEST_F(CheckLinks, HeadRequestsNameThePathAndQuery) {
  NewChecker();
  CheckAll({Bookmark(1, URL("/p.php?id=3#x")), Bookmark(2, URL("")),
            Bookmark(3, URL("/redirect?to=/docs/a"))});
  auto requests = Requests();
  std::sort(requests.begin(), requests.end());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"HEAD", "/"}, {"HEAD", "/docs/a"}, {"HEAD", "/p.php?id=3"}, {"HEAD", "/redirect?to=/docs/a"}};
  EXPECT_EQ(requests, expected);
}

// A user name and password kept in a bookmark's address are never sent:
// whoever checks a shared bookmark sends no login of someone else's.
TEST_F(CheckLinks, AnAddressWithALoginIsCheckedWithoutIt) {
  NewChecker();
  const std::string withLogin = "http://ann:secret@127.0.0.1:" + std::to_string(Peer.Port()) + "/private";
  CheckAll({Bookmark(1, withLogin)});
  EXPECT_EQ(Requests(), (std::vector<std::pair<std::string, std::string>>{{"HEAD", "/private"}}));
  QFile file(QString::fromStdString(Log));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject request = QJsonDocument::fromJson(file.readAll().split('\n').front()).object();
  EXPECT_FALSE(request["authorization"].toBool()) << "no login header";
}

// 52 eligible bookmarks among others: the pending marks go in batches of 51
// and 1, then one verify record per bookmark.
TEST_F(CheckLinks, PendingMarksGoInBatchesThenOneRecordEach) {
  NewChecker();
  std::vector<TEnumBookmark> bookmarks;
  for (int i = 1; i <= 52; ++i) {
    bookmarks.push_back(Bookmark(i, "mailto:m" + std::to_string(i) + "@example.org", kLinkBookmark | kLinkBroken));
    bookmarks.push_back(Bookmark(1000 + i, URL("/docs/x"), 0));  // a visited page only: skipped
  }
  CheckAll(bookmarks, 9);
  ASSERT_EQ(Sent.size(), 2u + 52u);
  EXPECT_EQ(Sent[0].Op, TCheckLinks::TSend::SetFlags);
  EXPECT_EQ(Sent[0].Count, 51);
  EXPECT_EQ(Sent[0].ProjectId, 9);
  ASSERT_EQ(Sent[0].Records.size(), 51u * 5u);
  EXPECT_EQ(Sent[0].Records.substr(0, 10), std::string("\x01\x00\x00\x00\x29\x02\x00\x00\x00\x29", 10));
  EXPECT_EQ(Sent[1].Count, 1);
  EXPECT_EQ(Sent[1].Records, std::string("\x34\x00\x00\x00\x29", 5));
  for (size_t i = 2; i < Sent.size(); ++i) {
    EXPECT_EQ(Sent[i].Op, TCheckLinks::TSend::Verify);
    EXPECT_EQ(Sent[i].Count, 1);
    EXPECT_EQ(Sent[i].Records.size(), 17u);
  }
  // Newest first: the last bookmark's record comes first.
  EXPECT_EQ(Sent[2].Records, std::string("\x34\x00\x00\x00\x09\0\0\0\0\0\0\0\0\0\0\0\0", 17));
  EXPECT_TRUE(Requests().empty());
}

TEST_F(CheckLinks, NothingEligibleSendsNothingAndReportsOnce) {
  NewChecker();
  CheckAll({Bookmark(1, URL("/docs/a"), 0), Bookmark(2, URL("/docs/b"), kLinkBroken)});
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(Done, 1);
  // A later check reports once more: nothing else was waiting.
  CheckAll({Bookmark(3, "news:x")});
  EXPECT_EQ(Done, 2);
}

// Six links: four at once, newest first; the fifth starts when one ended.
TEST_F(CheckLinks, FourAtOnceNewestFirst) {
  NewChecker();
  std::mutex lock;
  std::vector<std::string> events;
  Checker->OnProgress = [&](const std::string& text, int32_t, int32_t) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(text);
  };
  std::vector<TEnumBookmark> bookmarks;
  for (int i = 1; i <= 6; ++i) bookmarks.push_back(Bookmark(i, Answer(200, {}, "n" + std::to_string(i), 300)));
  CheckAll(bookmarks);
  std::vector<int> started;
  size_t fifthAt = 0, firstEnd = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const std::string& e = events[i];
    if (e.rfind("Checking link ", 0) == 0) {
      for (int n = 1; n <= 6; ++n)
        if (e.find("n" + std::to_string(n) + "&") != std::string::npos) started.push_back(n);
      if (started.size() == 5) fifthAt = i;
    } else if (e.rfind("Checked bookmark ", 0) == 0 && firstEnd == 0) {
      firstEnd = i;
    }
  }
  EXPECT_EQ(started, (std::vector<int>{6, 5, 4, 3, 2, 1}));
  EXPECT_GT(fifthAt, firstEnd) << "the fifth check waits for one of four to end";
  EXPECT_GT(firstEnd, 0u);
}

// No answer within the receive time-out: open, the marks stay.
TEST_F(CheckLinks, NoAnswerEndsOpen) {
  TCheckLinks::TOptions options;
  options.ReceiveTimeoutMs = 1000;
  NewChecker(options);
  const auto verified =
      CheckAll({Bookmark(1, Answer(200, {}, "late", 30000), kLinkBookmark | kLinkBroken | kLinkChanged, 5, 5)});
  ASSERT_EQ(verified.count(1), 1u);
  EXPECT_EQ(int(verified.at(1).Flags), kLinkBookmark | kLinkBroken | kLinkChanged);
  EXPECT_EQ(verified.at(1).StoredSize, 5);
}

// Stop: the checks in flight end open; the queued ones are withdrawn and
// their pending mark cleared on the server.
TEST_F(CheckLinks, StopEndsTheRunningAndWithdrawsTheQueued) {
  NewChecker();
  std::vector<TEnumBookmark> bookmarks;
  for (int i = 1; i <= 7; ++i)
    bookmarks.push_back(Bookmark(i, Answer(200, {}, "slow", 60000), kLinkBookmark | (i == 7 ? kLinkBroken : 0)));
  std::atomic<int> started{0};
  Checker->OnProgress = [&](const std::string& text, int32_t, int32_t) {
    if (text.rfind("Checking link ", 0) == 0) ++started;
  };
  ASSERT_TRUE(Checker->CheckBookmarks(3, bookmarks));
  ASSERT_TRUE(Pump([&] { return started == 4; }));
  Checker->Stop();
  ASSERT_TRUE(Pump([&] { return Done > 0 && !Checker->IsBusy(); }));
  ASSERT_EQ(Sent.size(), 2u + 4u);
  EXPECT_EQ(Sent[1].Op, TCheckLinks::TSend::SetFlags);
  EXPECT_EQ(Sent[1].Count, 3) << "links 1 to 3 were still queued";
  EXPECT_EQ(Sent[1].Records, std::string("\x01\0\0\0\x01\x02\0\0\0\x01\x03\0\0\0\x01", 15));
  const auto verified = Verified();
  EXPECT_EQ(verified.size(), 4u);
  ASSERT_EQ(verified.count(7), 1u);
  EXPECT_EQ(int(verified.at(7).Flags), kLinkBookmark | kLinkBroken) << "open: the mark stays, pending goes";
  EXPECT_EQ(Checker->Queued(), 0);
}

// A bookmark deleted from the client's list while it waits is dropped; one
// deleted while its check runs is checked to the end and reported.
TEST_F(CheckLinks, DeletedBookmarksWhileQueuedOrRunning) {
  THooks hub(MainHubFirst, MainHubLast);
  SetMainHub(&hub);
  TEnumBookmarks2* list = nullptr;
  Client.Bookmarks.Acquire(7, list);
  ASSERT_NE(list, nullptr);
  std::vector<TEnumBookmark> bookmarks;
  for (int i = 1; i <= 5; ++i) {
    bookmarks.push_back(Bookmark(i, Answer(200, {}, "n" + std::to_string(i), 1500)));
    list->Merge(std::make_unique<TEnumBookmark>(bookmarks.back()), nullptr);
  }
  TCheckLinks::TOptions options;
  options.Send = [this](TCheckLinks::TSend op, int32_t project, int32_t count, const std::string& records) {
    Sent.push_back({op, project, count, records});
  };
  Checker = std::make_unique<TCheckLinks>(Client, &hub, options);
  Checker->OnDone = [this] { ++Done; };
  std::atomic<int> started{0};
  Checker->OnProgress = [&](const std::string& text, int32_t, int32_t) {
    if (text.rfind("Checking link ", 0) == 0) ++started;
  };
  ASSERT_TRUE(Checker->CheckBookmarks(7, bookmarks));
  ASSERT_TRUE(Pump([&] { return started == 4; }));
  list->DeleteId(1);  // still queued: the oldest
  list->DeleteId(5);  // running: the newest
  EXPECT_EQ(Checker->Queued(), 4);
  ASSERT_TRUE(Pump([&] { return Done > 0 && !Checker->IsBusy(); }));
  const auto verified = Verified();
  EXPECT_EQ(verified.size(), 4u);
  EXPECT_EQ(verified.count(1), 0u);
  EXPECT_EQ(verified.count(5), 1u);
  EXPECT_EQ(started, 4) << "the dropped link was never checked";
  Checker.reset();
  SetMainHub(nullptr);
}

// The ftp checks against a real FTP server serving a folder on 127.0.0.1.
class CheckFtpLinks : public CheckLinks {
 protected:
  void SetUp() override {
    CheckLinks::SetUp();
    ASSERT_TRUE(QDir(Folder.path()).mkpath("site/pub/sub"));
    Site = Folder.filePath("site").toStdString();
    FtpLog = Folder.filePath("ftp.log").toStdString();
    Ftp = std::make_unique<testsupport::TFtpPeer>(Site, FtpLog);
    ASSERT_TRUE(Ftp->Started()) << Ftp->Error();
  }
  // Writes a site file with its modification time (Unix seconds).
  void WriteFile(const std::string& path, const std::string& content, int64_t unixSeconds) {
    std::ofstream(Site + "/" + path, std::ios::binary | std::ios::trunc) << content;
    Touch(path, unixSeconds);
  }
  void Touch(const std::string& path, int64_t unixSeconds) {
    const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (Site + "/" + path).c_str(), times, 0), 0);
  }
  // The commands the FTP server received.
  std::vector<std::string> FtpCommands() const {
    std::vector<std::string> out;
    for (const QJsonObject& o : testsupport::ReadRequestLog(FtpLog)) out.push_back(o["cmd"].toString().toStdString());
    return out;
  }

  std::string Site;
  std::string FtpLog;
  std::unique_ptr<testsupport::TFtpPeer> Ftp;
};

double AtUnix(int64_t seconds) { return UnixMsToDateTime(seconds * 1000); }

// What each ftp address does to the marks and stored values; the checker
// asks for size and time only and never opens a data connection.
TEST_F(CheckFtpLinks, AnswersSetTheMarksAndStoredValues) {
  NewChecker();
  const int64_t modified = 1445412480;  // Wed, 21 Oct 2015 07:28:00 GMT
  WriteFile("pub/a.txt", "twelve bytes", modified);
  WriteFile("top.txt", "abc", modified);
  WriteFile("pub/sub/my file.txt", "spaced", modified);
  WriteFile("pub/empty.txt", "", modified);
  // A file past 2 GiB (sparse: it takes no room) is stored at the largest size.
  WriteFile("pub/huge.bin", "", modified);
  ASSERT_EQ(::truncate((Site + "/pub/huge.bin").c_str(), int64_t(3) << 30), 0);
  Touch("pub/huge.bin", modified);
  ASSERT_EQ(::symlink("/etc", (Site + "/outside").c_str()), 0);

  const double stored = AtUnix(946684800);  // Sat, 01 Jan 2000: before the files
  const double time = AtUnix(modified);
  const uint8_t b = kLinkBookmark;
  const std::vector<TOutcomeCase> cases = {
      {"found, newer and of another size", Ftp->URL("/pub/a.txt"), b | kLinkBroken, stored, 3, b | kLinkChanged, time,
       12},
      {"found, as stored", Ftp->URL("/pub/a.txt"), b | kLinkBroken, time, 12, b, time, 12},
      {"found, only newer", Ftp->URL("/top.txt"), b, stored, 3, b | kLinkChanged, time, 3},
      {"found, stored later than the file", Ftp->URL("/top.txt"), b, AtUnix(modified + 60), 3, b,
       AtUnix(modified + 60), 3},
      {"escaped name two folders down", Ftp->URL("/pub/sub/my%20file.txt"), b | kLinkBroken, stored, 0,
       b | kLinkChanged, time, 6},
      {"empty file: the stored size stays", Ftp->URL("/pub/empty.txt"), b | kLinkBroken, time, 7, b, time, 7},
      {"past 2 GiB", Ftp->URL("/pub/huge.bin"), b, time, 7, b | kLinkChanged, time, INT32_MAX},
      {"a folder", Ftp->URL("/pub/"), b | kLinkBroken, stored, 9, b, stored, 9},
      {"missing file", Ftp->URL("/pub/gone.txt"), b | kLinkChanged, stored, 9, b | kLinkChanged | kLinkBroken, stored,
       9},
      {"missing folder", Ftp->URL("/nope/a.txt"), b, stored, 9, b | kLinkBroken, stored, 9},
      {"out of the served folder", Ftp->URL("/outside/passwd"), b, stored, 9, b | kLinkBroken, stored, 9},
      {"a user in the address: anonymous all the same",
       "ftp://someone:secret@127.0.0.1:" + std::to_string(Ftp->Port()) + "/pub/a.txt", b | kLinkBroken, time, 12, b,
       time, 12},
  };
  ::testing::internal::CaptureStdout();
  ExpectOutcomes(cases);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a check prints nothing";
  for (const QJsonObject& o : testsupport::ReadRequestLog(FtpLog))
    if (o["cmd"].toString() == "USER") EXPECT_EQ(o["arg"].toString().toStdString(), "anonymous");
  const std::vector<std::string> commands = FtpCommands();
  for (const char* transfer : {"PASV", "EPSV", "RETR", "LIST", "NLST"})
    EXPECT_EQ(std::count(commands.begin(), commands.end(), transfer), 0) << transfer << " asked";
  EXPECT_GE(std::count(commands.begin(), commands.end(), "MDTM"), 1);
  EXPECT_GE(std::count(commands.begin(), commands.end(), "SIZE"), 1);
}

// A file checked, changed on the server, and checked again with the values
// the first check stored: changed once, then quiet while it stays the same.
TEST_F(CheckFtpLinks, AChangedFileIsMarkedOnce) {
  NewChecker();
  const int64_t first = 1445412480;
  WriteFile("pub/a.txt", "first", first);
  auto check = [&](const TLinkResult& known) {
    Sent.clear();
    return CheckAll({Bookmark(1, Ftp->URL("/pub/a.txt"), known.Flags, known.StoredTime,
                              static_cast<uint32_t>(known.StoredSize))})
        .at(1);
  };
  const TLinkResult initial = check({1, kLinkBookmark, 0, 0});
  EXPECT_EQ(int(initial.Flags), kLinkBookmark | kLinkChanged);
  EXPECT_DOUBLE_EQ(initial.StoredTime, AtUnix(first));
  EXPECT_EQ(initial.StoredSize, 5);

  const TLinkResult same = check({1, kLinkBookmark, initial.StoredTime, initial.StoredSize});
  EXPECT_EQ(int(same.Flags), kLinkBookmark);

  WriteFile("pub/a.txt", "second, longer", first + 3600);
  const TLinkResult changed = check({1, kLinkBookmark, same.StoredTime, same.StoredSize});
  EXPECT_EQ(int(changed.Flags), kLinkBookmark | kLinkChanged);
  EXPECT_DOUBLE_EQ(changed.StoredTime, AtUnix(first + 3600));
  EXPECT_EQ(changed.StoredSize, 14);

  ASSERT_EQ(::unlink((Site + "/pub/a.txt").c_str()), 0);
  const TLinkResult gone = check({1, kLinkBookmark, changed.StoredTime, changed.StoredSize});
  EXPECT_EQ(int(gone.Flags), kLinkBookmark | kLinkBroken);
  EXPECT_DOUBLE_EQ(gone.StoredTime, changed.StoredTime);
  EXPECT_EQ(gone.StoredSize, 14);
}

// FTP servers that fall silent at some step: each check ends open (the
// marks stay) within the connect and receive time-outs, never hanging on;
// Stop ends such a check at once.
TEST_F(CheckFtpLinks, SilentServersEndOpen) {
  WriteFile("pub/a.txt", "twelve bytes", 1445412480);
  const uint8_t marks = kLinkBookmark | kLinkBroken | kLinkChanged;
  TCheckLinks::TOptions options;
  options.ConnectTimeoutMs = 2000;
  options.ReceiveTimeoutMs = 1000;
  int32_t id = 0;
  for (const char* step : {"greeting", "PASS", "CWD", "MDTM", "SIZE"}) {
    SCOPED_TRACE(step);
    testsupport::TFtpPeer silent(Site, {}, step);
    ASSERT_TRUE(silent.Started()) << silent.Error();
    NewChecker(options);
    const auto verified = CheckAll({Bookmark(++id, silent.URL("/pub/a.txt"), marks, 5, 5)});
    ASSERT_EQ(verified.count(id), 1u);
    EXPECT_EQ(int(verified.at(id).Flags), marks);
    EXPECT_EQ(verified.at(id).StoredSize, 5);
  }

  testsupport::TFtpPeer silent(Site, {}, "MDTM");
  ASSERT_TRUE(silent.Started()) << silent.Error();
  options.ConnectTimeoutMs = options.ReceiveTimeoutMs = 300000;
  NewChecker(options);
  std::atomic<int> started{0};
  Checker->OnProgress = [&](const std::string& text, int32_t, int32_t) {
    if (text.rfind("Checking link ", 0) == 0) ++started;
  };
  Sent.clear();
  const int before = Done;
  ASSERT_TRUE(Checker->CheckBookmarks(7, {Bookmark(100, silent.URL("/pub/a.txt"), marks, 5, 5)}));
  ASSERT_TRUE(Pump([&] { return started == 1; }));
  Checker->Stop();
  ASSERT_TRUE(Pump([&] { return Done > before && !Checker->IsBusy(); }, 10000));
  const auto stopped = Verified();
  ASSERT_EQ(stopped.count(100), 1u);
  EXPECT_EQ(int(stopped.at(100).Flags), marks);
}

// The FTP server itself, through libcurl's blocking calls (which turn a
// listing's line ends into "\n"): files and listings come over passive
// connections of both kinds, a transfer resumes
// at an offset, and it serves nothing outside its folder, nothing to a named
// user, and takes no uploads.
TEST_F(CheckFtpLinks, ServerServesItsFolderReadOnly) {
  WriteFile("pub/a.txt", "twelve bytes", 1445412480);
  WriteFile("pub/b.txt", "", 1445412480);
  ASSERT_EQ(::symlink("/etc", (Site + "/outside").c_str()), 0);
  struct TFetched {
    CURLcode Result;
    std::string Body;
  };
  auto fetch = [](const std::string& url, const std::function<void(CURL*)>& setUp = {}) {
    TFetched out{CURLE_OK, {}};
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &out.Body);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* body) {
      static_cast<std::string*>(body)->append(data, size * count);
      return size * count;
    });
    if (setUp) setUp(e);
    out.Result = curl_easy_perform(e);
    curl_easy_cleanup(e);
    return out;
  };
  auto noEpsv = [](CURL* e) { curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, 0L); };
  EXPECT_EQ(fetch(Ftp->URL("/pub/a.txt")).Body, "twelve bytes");
  EXPECT_EQ(fetch(Ftp->URL("/pub/a.txt"), noEpsv).Body, "twelve bytes");
  EXPECT_EQ(fetch(Ftp->URL("/pub/a.txt"), [](CURL* e) { curl_easy_setopt(e, CURLOPT_RESUME_FROM, 7L); }).Body,
            "bytes");
  EXPECT_EQ(fetch(Ftp->URL("/pub/"), [](CURL* e) { curl_easy_setopt(e, CURLOPT_DIRLISTONLY, 1L); }).Body,
            "a.txt\nb.txt\nsub\n");
  const std::string listing = fetch(Ftp->URL("/pub/"), noEpsv).Body;
  EXPECT_NE(listing.find("12 Oct 21 07:28 a.txt\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("dr--r--r--"), std::string::npos) << listing;

  const std::pair<std::string, CURLcode> refused[] = {
      {Ftp->URL("/outside/passwd"), CURLE_REMOTE_ACCESS_DENIED},
      {Ftp->URL("/pub/%2E%2E/%2E%2E/%2E%2E/etc/passwd"), CURLE_REMOTE_ACCESS_DENIED},
      {Ftp->URL("/%2Fetc/passwd"), CURLE_REMOTE_ACCESS_DENIED},
      {"ftp://someone:secret@127.0.0.1:" + std::to_string(Ftp->Port()) + "/pub/a.txt", CURLE_LOGIN_DENIED},
      {Ftp->URL("/pub/gone.txt"), CURLE_REMOTE_FILE_NOT_FOUND},
  };
  for (const auto& [url, result] : refused) EXPECT_EQ(fetch(url).Result, result) << url;
  const TFetched stored = fetch(Ftp->URL("/pub/new.txt"), [&](CURL* e) {
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_INFILESIZE, 3L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, +[](char*, size_t, size_t, void*) { return size_t(0); });
  });
  EXPECT_NE(stored.Result, CURLE_OK);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Site + "/pub/new.txt")));
}

TEST_F(CheckLinks, WithoutASessionTheCheckerTakesNothing) {
  TCheckLinks::TOptions options;
  options.FailSession = true;
  NewChecker(options);
  EXPECT_FALSE(Checker->Enabled());
  EXPECT_FALSE(Checker->CheckBookmarks(1, {Bookmark(1, URL("/docs/a"))}));
  EXPECT_FALSE(Checker->IsBusy());
  Checker->Stop();
  EXPECT_TRUE(Sent.empty());
}

}  // namespace
