#include "core/ogeturl.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

#include "MailPeers.h"
#include "platform/Messages.h"

using namespace mailpeers;
using namespace testsupport;

namespace {

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

// Everything the handlers of one download saw.
struct TRecorder {
  int Done = 0;
  int Response = 0;
  std::vector<int> Statuses;
  int64_t LastProgress = 0, LastMax = 0;
  std::shared_ptr<TMemoryStream> Data = std::make_shared<TMemoryStream>();

  void Attach(TGetURL& get) {
    get.Stream = Data;
    get.OnDone = [this](TGetURL&) { ++Done; };
    get.OnResponse = [this](TGetURL&, int code) { Response = code; };
    get.OnProgress = [this](TGetURL&, const std::string&, int status, int64_t progress, int64_t max) {
      Statuses.push_back(status);
      if (status == gsDownloadingData) {
        LastProgress = progress;
        LastMax = max;
      }
    };
  }
  bool WaitDone() {
    return ProcessMessagesUntil([this] { return Done > 0; }, 30000);
  }
  bool Saw(int status) const { return std::count(Statuses.begin(), Statuses.end(), status) > 0; }
};

}  // namespace

// GET: data into the stream, progress in the order of a download, the
// response headers and code; HTTP errors are completed downloads.
TEST(UrlDownload, GetWithProgressHeadersAndCode) {
  THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  auto get = TGetURL::Create();
  TRecorder rec;
  rec.Attach(*get);
  const std::string url = peer.URL("/data?size=50000");
  ASSERT_EQ(get->Get(url), CURLE_OK);
  EXPECT_TRUE(get->Running());
  EXPECT_EQ(get->URL(), url);
  ASSERT_TRUE(rec.WaitDone());
  EXPECT_EQ(rec.Done, 1);
  EXPECT_FALSE(get->Running());
  EXPECT_EQ(get->ResultCode(), 0);
  EXPECT_EQ(rec.Response, 200);
  EXPECT_EQ(rec.Data->Data(), Pattern(50000));
  EXPECT_EQ(rec.LastProgress, 50000);
  EXPECT_EQ(rec.LastMax, 50000);
  const auto& headers = get->ResponseHeaders();
  ASSERT_FALSE(headers.empty());
  EXPECT_EQ(headers.front(), "HTTP/1.1 200 OK");
  EXPECT_NE(std::find(headers.begin(), headers.end(), "X-Peer: yes"), headers.end());
  // Status order: find, connect, send, begin, data..., end.
  const std::vector<int> order{gsFindingResource, gsConnecting, gsSendingRequest, gsBeginDownloadData,
                               gsDownloadingData, gsEndDownloadData};
  std::vector<int> firsts;
  for (int status : rec.Statuses)
    if (std::find(firsts.begin(), firsts.end(), status) == firsts.end()) firsts.push_back(status);
  EXPECT_EQ(firsts, order);

  TRecorder missing;
  missing.Attach(*get);
  ASSERT_EQ(get->Get(peer.URL("/missing")), CURLE_OK);
  ASSERT_TRUE(missing.WaitDone());
  EXPECT_EQ(missing.Response, 404);
  EXPECT_EQ(get->ResultCode(), 0);
  EXPECT_EQ(missing.Data->Data(), "not here");
}

// A fast server's large body arrives whole and in order, yet no turn of the
// event loop hands over much more than a slice of it: the thread's other
// events (a GUI's painting) never wait for a megabyte to be taken in.
TEST(UrlDownload, LargeBodiesArriveInSlicesBetweenTurnsOfTheLoop) {
  THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  constexpr size_t kSize = 8u << 20;
  auto get = TGetURL::Create();
  TRecorder rec;
  rec.Attach(*get);
  // A zero timer runs once in every turn of the loop.
  int64_t atLastTurn = 0, mostInATurn = 0;
  QTimer turn;
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] {
    mostInATurn = std::max(mostInATurn, rec.Data->Size() - atLastTurn);
    atLastTurn = rec.Data->Size();
  });
  turn.start();
  ASSERT_EQ(get->Get(peer.URL("/data?size=" + std::to_string(kSize))), CURLE_OK);
  ASSERT_TRUE(rec.WaitDone());
  turn.stop();
  EXPECT_EQ(get->ResultCode(), 0);
  EXPECT_TRUE(rec.Data->Data() == Pattern(kSize)) << rec.Data->Size();
  EXPECT_EQ(rec.LastProgress, static_cast<int64_t>(kSize));
  EXPECT_GT(mostInATurn, 0);
  EXPECT_LE(mostInATurn, 256 * 1024);
}

// POST: a form body with its content type; an empty one with neither body
// nor content type.
TEST(UrlDownload, PostFormAndEmptyPost) {
  THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  struct Case {
    std::string Body;
    QJsonValue ContentType;
    QJsonValue ContentLength;
  };
  const Case cases[] = {
      {"user=ann%40example.test&code=42", "application/x-www-form-urlencoded", "31"},
      {"", QJsonValue::Null, "0"},
  };
  for (const Case& c : cases) {
    auto post = TGetURL::Create();
    TRecorder rec;
    rec.Attach(*post);
    ASSERT_EQ(post->Post(peer.URL("/echo"), c.Body), CURLE_OK);
    ASSERT_TRUE(rec.WaitDone());
    EXPECT_EQ(rec.Response, 200);
    const QJsonObject echo = QJsonDocument::fromJson(QByteArray::fromStdString(rec.Data->Data())).object();
    EXPECT_EQ(echo["method"].toString(), "POST");
    EXPECT_EQ(echo["content_type"], c.ContentType) << c.Body;
    EXPECT_EQ(echo["content_length"], c.ContentLength) << c.Body;
    EXPECT_EQ(echo["body"].toString().toStdString(), c.Body);
  }
}

// Abort, from a handler or from the loop, ends the download through OnDone
// with the abort result; the URL text is cleared.
TEST(UrlDownload, AbortEndsThroughOnDone) {
  THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  for (const bool fromHandler : {true, false}) {
    auto get = TGetURL::Create();
    TRecorder rec;
    rec.Attach(*get);
    int dataCalls = 0;
    auto progress = get->OnProgress;
    get->OnProgress = [&](TGetURL& g, const std::string& text, int status, int64_t p, int64_t max) {
      progress(g, text, status, p, max);
      if (status == gsDownloadingData && ++dataCalls == 1 && fromHandler) g.Abort();
    };
    ASSERT_EQ(get->Get(peer.URL("/slow")), CURLE_OK);
    if (!fromHandler) {
      ASSERT_TRUE(ProcessMessagesUntil([&] { return dataCalls > 0; }, 30000));
      get->Abort();
    }
    ASSERT_TRUE(rec.WaitDone()) << fromHandler;
    ProcessMessages(50);
    EXPECT_EQ(rec.Done, 1);
    EXPECT_EQ(get->ResultCode(), kGetURLAborted) << fromHandler;
    EXPECT_EQ(get->URL(), "");
    EXPECT_LT(rec.Data->Size(), 10 * 1024 * 1024);
    EXPECT_FALSE(rec.Saw(gsEndDownloadData));
  }
}

// A URL that cannot be fetched is returned at once and calls no handler; a
// refused connection is a result through OnDone.
TEST(UrlDownload, BadUrlsAndRefusedConnection) {
  struct Case {
    std::string Url;
    int32_t Result;
  };
  const Case cases[] = {
      {"http://bad host/", CURLE_URL_MALFORMAT},
      {"", CURLE_URL_MALFORMAT},
      {"not a url at all", CURLE_URL_MALFORMAT},
      {"cvfoo://example.test/", CURLE_UNSUPPORTED_PROTOCOL},
  };
  for (const Case& c : cases) {
    auto get = TGetURL::Create();
    TRecorder rec;
    rec.Attach(*get);
    EXPECT_EQ(get->Get(c.Url), c.Result) << c.Url;
    EXPECT_EQ(get->Post(c.Url, "a=1"), c.Result) << c.Url;
    ProcessMessages(20);
    EXPECT_EQ(rec.Done, 0);
    EXPECT_TRUE(rec.Statuses.empty());
    EXPECT_FALSE(get->Running());
  }

  auto get = TGetURL::Create();
  TRecorder rec;
  rec.Attach(*get);
  ASSERT_EQ(get->Get("http://127.0.0.1:" + std::to_string(loopback::FreePort()) + "/"), CURLE_OK);
  ASSERT_TRUE(rec.WaitDone());
  EXPECT_EQ(get->ResultCode(), CURLE_COULDNT_CONNECT);
  EXPECT_FALSE(get->ResultText().empty());
  EXPECT_EQ(rec.Response, 0);
}

// The running download keeps the object alive after the caller lets go, and
// frees it after OnDone.
TEST(UrlDownload, RunningDownloadHoldsItsReference) {
  THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  TRecorder rec;
  std::weak_ptr<TGetURL> weak;
  {
    auto get = TGetURL::Create();
    rec.Attach(*get);
    weak = get;
    ASSERT_EQ(get->Get(peer.URL("/data?size=1000")), CURLE_OK);
  }
  EXPECT_FALSE(weak.expired());
  ASSERT_TRUE(rec.WaitDone());
  ProcessMessages(20);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(rec.Data->Data(), Pattern(1000));
}
