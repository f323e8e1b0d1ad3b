// The program's URL namespaces on the web engine: how each scheme is
// declared; the share namespace's pages from the server in this process
// (relative links and pictures resolve, a tab closed in the middle of a file
// stops the server, no connection fails the load at once); the decrypting
// namespaces with pages of the HTTP peer and local files.
#include <gtest/gtest.h>
#include "platform/Messages.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <QWebEngineUrlScheme>
#include <QWidget>
#include <algorithm>
#include <iterator>
#include <fstream>
#include <memory>

#include "RecordingListener.h"
#include "WebEngineTestMain.h"
#include "analysis/EncryptedPage.h"
#include "analysis/ODecryptProtocol.h"
#include "analysis/OShareProtocol.h"
#include "browser/LiveServerTest.h"
#include "browser/viewer/UrlNamespaces.h"
#include "core/ExportHead.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "core/records/RecordCollection.h"
#include "platform/Paths.h"
#include "rpc/SharedFiles.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageNames.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"
#include "web/engine/WebEngine.h"

using testsupport::TLiveClient;

namespace {

std::unique_ptr<IBrowserEngine>& SchemesEngine() {
  static std::unique_ptr<IBrowserEngine> engine;
  return engine;
}

// The test home the engine's profile lives in (made before the engine).
std::string& SchemesHome() {
  static std::string home;
  return home;
}

// A bound, not a time anything should take: a page of megabytes deciphered
// on a machine running the whole test command beside it took over 30 s.
bool SchemesWaitUntil(const std::function<bool()>& condition, int ms = 120000) {
  return ProcessMessagesUntil(condition, ms);
}

void SchemesWriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The text of a frame's command ("text", "html"), or "" when it never came.
std::string FrameText(IBrowserHost& host, const std::string& command) {
  std::string text;
  bool done = false;
  host.CallFrame(host.Frames().empty() ? 0 : host.Frames()[0].Id, command, [&](bool ok, const std::string& answer) {
    text = ok ? answer : std::string();
    done = true;
  });
  SchemesWaitUntil([&] { return done; });
  return text;
}

}  // namespace

TEST(SchemeDeclarations, EachSchemeHasItsSyntaxAndFlags) {
  struct TCase {
    const char* Name;
    QWebEngineUrlScheme::Syntax Syntax;
    int Port;
    QWebEngineUrlScheme::Flags Flags;
  };
  const TCase cases[] = {
      {"qdlhttp", QWebEngineUrlScheme::Syntax::HostAndPort, 80, {}},
      {"qdlfile", QWebEngineUrlScheme::Syntax::Path, QWebEngineUrlScheme::PortUnspecified,
       QWebEngineUrlScheme::LocalScheme},
      {"qdlshare", QWebEngineUrlScheme::Syntax::Path, QWebEngineUrlScheme::PortUnspecified,
       QWebEngineUrlScheme::SecureScheme},
      {"corvallumen", QWebEngineUrlScheme::Syntax::Host, QWebEngineUrlScheme::PortUnspecified,
       QWebEngineUrlScheme::SecureScheme},
  };
  for (const TCase& c : cases) {
    const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName(c.Name);
    EXPECT_EQ(scheme.name(), QByteArray(c.Name));
    EXPECT_EQ(scheme.syntax(), c.Syntax) << c.Name;
    EXPECT_EQ(scheme.defaultPort(), c.Port) << c.Name;
    EXPECT_EQ(scheme.flags(), c.Flags) << c.Name;
  }
}

class ShareSchemeWeb : public TLiveServerTest {
 protected:
  ShareSchemeWeb() : TLiveServerTest("share-web") {}
  void SetUp() override {
    TLiveServerTest::SetUp();
    Share = JoinPath(Folder, "Projects.QDL/Share");
    ForceDirectories(Share + "/docs/sub");
    SchemesWriteFile(Share + "/docs/readme.txt", "Read me first\n");
    SchemesWriteFile(Share + "/docs/a&b <x>.txt", "hostile name\n");
    SchemesWriteFile(Share + "/docs/big.bin", std::string(64 * 1024, 'b'));
    Spaces = std::make_unique<TUrlNamespaces>(*SchemesEngine());
    Spaces->RegisterShareProtocol();
    // Every request the engine makes of the namespace, then the protocol.
    SchemesEngine()->SetSchemeStarter("qdlshare", [this](std::shared_ptr<ISchemeRequest> request) {
      Asked.push_back(request->URL());
      StartShareRequest(std::move(request));
    });
  }
  void TearDown() override {
    Spaces.reset();
    TLiveServerTest::TearDown();
  }
  bool Load(IBrowserHost& host, TRecordingListener& listener, const std::string& url) {
    const int before = listener.Finished;
    host.Navigate(TNavigateRequest{url, {}, {}});
    return SchemesWaitUntil([&] { return listener.Finished > before; });
  }
  std::string Share;
  std::unique_ptr<TUrlNamespaces> Spaces;
  std::vector<std::string> Asked;
};

TEST_F(ShareSchemeWeb, FolderPageLinksAndPicturesResolve) {
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address, "admin", "secret"));
  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  host->Widget()->resize(800, 600);
  host->Widget()->show();

  ASSERT_TRUE(Load(*host, listener, "qdlshare:/docs/"));
  EXPECT_TRUE(listener.LastLoadOk);
  EXPECT_EQ(host->Title(), "Vendimar Server Share Folder: /docs/");
  const std::string text = FrameText(*host, "text");
  EXPECT_NE(text.find("a&b <x>.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("Up one level"), std::string::npos) << text;
  // The page's pictures are asked for relative to the page, one per row
  // (".."'s resolves to the parent, which names the same listing entry).
  ASSERT_TRUE(SchemesWaitUntil([&] {
    return std::count_if(Asked.begin(), Asked.end(),
                         [](const std::string& url) { return url.find("?pic:") != std::string::npos; }) == 5;
  })) << testing::PrintToString(Asked);
  std::vector<std::string> pictures;
  for (const std::string& url : Asked)
    if (url.find("?pic:") != std::string::npos) pictures.push_back(url.substr(0, url.find("?pic:")));
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{"qdlshare:/", "qdlshare:/docs/a%26b%20%3Cx%3E.txt",
                                                "qdlshare:/docs/big.bin", "qdlshare:/docs/readme.txt",
                                                "qdlshare:/docs/sub"}));
  EXPECT_TRUE(SchemesWaitUntil([] { return RunningShareRequests() == 0; }));

  // A link as the page writes it opens its own file.
  ASSERT_TRUE(Load(*host, listener, "qdlshare:/docs/a%26b%20%3Cx%3E.txt"));
  EXPECT_EQ(FrameText(*host, "text"), "hostile name\n");
  ASSERT_TRUE(Load(*host, listener, "qdlshare:/docs/../docs/readme.txt"));
  EXPECT_EQ(FrameText(*host, "text"), "Read me first\n");
}

TEST_F(ShareSchemeWeb, ATabClosedInTheMiddleOfAFileStopsTheServer) {
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address, "admin", "secret"));
  admin.Api.HoldSteps = true;
  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  host->Navigate(TNavigateRequest{"qdlshare:/docs/big.bin", {}, {}});
  ASSERT_TRUE(SchemesWaitUntil([&] { return admin.Api.Steps >= 1; }));
  EXPECT_EQ(RunningShareRequests(), 1u);
  host.reset();
  ASSERT_TRUE(SchemesWaitUntil([] { return RunningShareRequests() == 0; }));
  admin.Api.ReleaseSteps();
  ASSERT_TRUE(admin.Sync());
  int chunks = 0;
  for (const auto& m : admin.Api.Messages) chunks += (m.Code & 0xFFFF) == (scChunk | chSharedFiles);
  EXPECT_EQ(chunks, 1);
}

TEST_F(ShareSchemeWeb, WithoutAConnectionTheLoadFailsAtOnce) {
  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  ASSERT_TRUE(Load(*host, listener, "qdlshare:/"));
  EXPECT_FALSE(listener.LastLoadOk);
  EXPECT_EQ(RunningShareRequests(), 0u);
}

// The decrypting namespaces in the engine: a password page over "qdlhttp"
// asked once through the hub, a local file typed as "qdlfile", and a web
// page that embeds a local file refused.
class DecryptSchemeWeb : public testing::Test {
 protected:
  void SetUp() override {
    DecryptPasswords().Clear();
    Site = testsupport::NewTempFolder("decrypt-web");
    std::string file;
    ASSERT_TRUE(EncryptPage(kSource, kPageKeyPassword, ReadExportKeyText(), PasswordToKey("s3cret"), file));
    SchemesWriteFile(JoinPath(Site, "p.htm"), file);
    // A second page under the same password, and one under another.
    ASSERT_TRUE(EncryptPage("<html><body>Same password 2S</body></html>", kPageKeyPassword, ReadExportKeyText(),
                            PasswordToKey("s3cret"), file));
    SchemesWriteFile(JoinPath(Site, "q.htm"), file);
    ASSERT_TRUE(EncryptPage("<html><body>Other password 4R</body></html>", kPageKeyPassword, ReadExportKeyText(),
                            PasswordToKey("other1"), file));
    SchemesWriteFile(JoinPath(Site, "r.htm"), file);
    SchemesWriteFile(JoinPath(Site, "plain.htm"), "<html><body>plain 3P</body></html>");
    SchemesWriteFile(JoinPath(Site, "local.htm"), "<html><body>local 5X</body></html>");
    SchemesWriteFile(JoinPath(Site, "embed.htm"), "<html><body>web<iframe src=\"qdlfile://" + JoinPath(Site, "local.htm") +
                                                      "\"></iframe></body></html>");
    Peer = std::make_unique<testsupport::THttpPeer>(Site);
    ASSERT_TRUE(Peer->Started()) << Peer->Error();
    Spaces = std::make_unique<TUrlNamespaces>(*SchemesEngine());
    Spaces->UpdateDecryptProtocols(5.0);
    SchemesEngine()->SetSchemeStarter("qdlfile", [this](std::shared_ptr<ISchemeRequest> request) {
      Initiators.push_back(request->Initiator());
      StartDecryptFileRequest(std::move(request));
    });
    Hub.AddHook(hkDecryptPassword, MakeHookFn(this, &kTag, [this](int32_t, intptr_t data, const std::string& url) {
                  Asked.push_back(url);
                  MostQuestionsOpen = std::max(MostQuestionsOpen, ++QuestionsOpen);
                  if (AnswerDelayMs > 0) SchemesWaitUntil([] { return false; }, AnswerDelayMs);
                  if (WhileAsking) WhileAsking();
                  DecryptPasswords().Add(url.find("/r.htm") != std::string::npos ? "other1" : "s3cret");
                  *reinterpret_cast<int*>(data) = 1;
                  --QuestionsOpen;
                }));
    SetMainHub(&Hub);
  }
  void TearDown() override {
    SetMainHub(nullptr);
    Spaces.reset();
    DecryptPasswords().Clear();
  }
  bool Load(IBrowserHost& host, TRecordingListener& listener, const std::string& url) {
    const int before = listener.Finished;
    host.Navigate(TNavigateRequest{url, {}, {}});
    return SchemesWaitUntil([&] { return listener.Finished > before; });
  }

  static constexpr const char* kSource = "<html><head><title>Secret</title></head><body>The marker text 7Q</body></html>";
  static inline const char kTag = 0;
  THooks Hub{MainHubFirst, MainHubLast};
  std::string Site;
  std::unique_ptr<testsupport::THttpPeer> Peer;
  std::unique_ptr<TUrlNamespaces> Spaces;
  std::vector<std::string> Asked, Initiators;
  int AnswerDelayMs = 0;  // how long the user takes to answer
  std::function<void()> WhileAsking;  // what happens while a question is open
  int QuestionsOpen = 0, MostQuestionsOpen = 0;
};

// Offline or blocked, the inner URL is refused as a plain http page would be.
TEST_F(DecryptSchemeWeb, OfflineAndBlockedInnerUrlsAreRefused) {
  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  const std::string url = "qdl" + Peer->URL("/p.htm");
  SchemesEngine()->SetOffline(true);
  ASSERT_TRUE(Load(*host, listener, url));
  EXPECT_FALSE(listener.LastLoadOk);
  SchemesEngine()->SetOffline(false);
  SchemesEngine()->SetRequestFilter([](const std::string& requested) {
    return requested.rfind("http:", 0) == 0 && requested.find("/p.htm") != std::string::npos;
  });
  ASSERT_TRUE(Load(*host, listener, url));
  EXPECT_FALSE(listener.LastLoadOk);
  SchemesEngine()->SetRequestFilter({});
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(RunningDecryptLoads(), 0u);
}

TEST_F(DecryptSchemeWeb, AQuestionOpenPastTheLoadTimeoutStillGetsThePage) {
  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  // The fetch itself comes well within the timeout; the answer twice as
  // late as it.
  host->SetLoadTimeout(4000);
  AnswerDelayMs = 8000;
  ASSERT_TRUE(Load(*host, listener, "qdl" + Peer->URL("/p.htm")));
  EXPECT_TRUE(listener.LastLoadOk) << testing::PrintToString(Asked);
  EXPECT_EQ(listener.Finished, 1);
  EXPECT_EQ(FrameText(*host, "text"), "The marker text 7Q");
}

TEST_F(DecryptSchemeWeb, PasswordPagesLocalFilesAndEmbeddedLocalFilesRefused) {
  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  const std::string url = "qdl" + Peer->URL("/p.htm");
  ASSERT_TRUE(Load(*host, listener, url));
  EXPECT_TRUE(listener.LastLoadOk);
  EXPECT_EQ(host->Title(), "Secret");
  EXPECT_EQ(FrameText(*host, "text"), "The marker text 7Q");
  EXPECT_EQ(Asked, (std::vector<std::string>{url}));

  ASSERT_TRUE(Load(*host, listener, "qdlfile://" + JoinPath(Site, "local.htm")));
  EXPECT_EQ(FrameText(*host, "text"), "local 5X");
  EXPECT_EQ(Initiators, (std::vector<std::string>{""})) << "typed: no page asked";

  // A web page's frame of a local file: refused before anything is read
  // (the engine keeps local schemes from web pages; the starter would refuse
  // a web initiator too).
  ASSERT_TRUE(Load(*host, listener, Peer->URL("/embed.htm")));
  SchemesWaitUntil([] { return false; }, 2000);
  EXPECT_EQ(Initiators.size(), 1u) << testing::PrintToString(Initiators);
  for (const TFrameSnapshot& frame : host->Frames()) {
    std::string text;
    bool done = false;
    host->CallFrame(frame.Id, "text", [&](bool ok, const std::string& answer) {
      text = ok ? answer : std::string();
      done = true;
    });
    SchemesWaitUntil([&] { return done; }, 5000);
    EXPECT_EQ(text.find("local 5X"), std::string::npos) << frame.URL;
  }
  EXPECT_EQ(RunningDecryptLoads(), 0u);
  EXPECT_EQ(Asked.size(), 1u);

  // Nothing deciphered was written anywhere in the profile's home.
  host.reset();
  SchemesWaitUntil([] { return false; }, 1000);
  int files = 0;
  QDirIterator walk(QString::fromStdString(SchemesHome()), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    QFile file(walk.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    ++files;
    EXPECT_FALSE(file.readAll().contains("The marker text 7Q")) << file.fileName().toStdString();
  }
  EXPECT_GT(files, 0) << "the engine's profile is there";
}

// Two tabs load password pages at once: one question at a time, and the load
// that waited for its turn tries the password typed meanwhile before it asks.
TEST_F(DecryptSchemeWeb, TwoTabsLoadingPasswordPagesAskOneQuestionAtATime) {
  struct TCase {
    const char* Second;
    size_t Questions;
    const char* SecondText;
  };
  const TCase cases[] = {
      {"/q.htm", 1, "Same password 2S"},   // opened by the first answer
      {"/r.htm", 2, "Other password 4R"},  // asked after the first question ends
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Second);
    DecryptPasswords().Clear();
    Asked.clear();
    MostQuestionsOpen = 0;
    TRecordingListener firstListener, secondListener;
    auto first = SchemesEngine()->CreateHost(nullptr, &firstListener, TDisplayMode::Tab);
    auto second = SchemesEngine()->CreateHost(nullptr, &secondListener, TDisplayMode::Tab);
    // The first question stays open until both loads have their page's head
    // (both running, the second waiting its turn), and a while longer.
    bool held = false;
    WhileAsking = [&] {
      if (held) return;
      held = true;
      EXPECT_TRUE(SchemesWaitUntil([] { return RunningDecryptLoads() == 2; }));
      SchemesWaitUntil([] { return false; }, 1000);
    };
    first->Navigate(TNavigateRequest{"qdl" + Peer->URL("/p.htm"), {}, {}});
    second->Navigate(TNavigateRequest{"qdl" + Peer->URL(c.Second), {}, {}});
    ASSERT_TRUE(SchemesWaitUntil([&] { return firstListener.Finished > 0 && secondListener.Finished > 0; }));
    WhileAsking = nullptr;
    EXPECT_EQ(MostQuestionsOpen, 1);
    EXPECT_EQ(Asked.size(), c.Questions) << testing::PrintToString(Asked);
    std::sort(Asked.begin(), Asked.end());
    EXPECT_EQ(std::unique(Asked.begin(), Asked.end()), Asked.end()) << "each page asked at most once";
    EXPECT_EQ(FrameText(*first, "text"), "The marker text 7Q");
    EXPECT_EQ(FrameText(*second, "text"), c.SecondText);
    EXPECT_EQ(RunningDecryptLoads(), 0u);
  }
}

// A page of megabytes arrives whole: the engine reads it on its own thread
// while the pieces still come in, far behind them.
TEST_F(DecryptSchemeWeb, APageOfMegabytesArrivesWhole) {
  std::string body;
  for (int line = 0; body.size() < (4u << 20); ++line) body += "line " + std::to_string(line) + std::string(100, 'x') + "\n";
  body += "the end 9E";
  std::string file;
  ASSERT_TRUE(EncryptPage("<html><body><pre>" + body + "</pre></body></html>", kPageKeyPassword, ReadExportKeyText(),
                          PasswordToKey("s3cret"), file));
  SchemesWriteFile(JoinPath(Site, "large.htm"), file);
  DecryptPasswords().Add("s3cret");
  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  ASSERT_TRUE(Load(*host, listener, "qdl" + Peer->URL("/large.htm")));
  EXPECT_TRUE(listener.LastLoadOk);
  const std::string text = FrameText(*host, "text");
  EXPECT_EQ(text.size(), body.size());
  EXPECT_TRUE(text == body) << "the text differs from the page at "
                            << std::distance(text.begin(), std::mismatch(text.begin(), text.end(), body.begin(),
                                                                         body.end()).first);
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(RunningDecryptLoads(), 0u);
}

// What the web server answers besides a page: an error's body is passed on
// as it came, a redirect to another http page is followed as that page's
// "qdlhttp" URL, and a redirect anywhere else is refused.
TEST_F(DecryptSchemeWeb, ErrorBodiesPassOnAndOnlyHttpRedirectsAreFollowed) {
  const std::string localFile = "qdlfile://" + JoinPath(Site, "local.htm");
  struct TCase {
    std::string Path;
    bool Ok;
    std::string Text;      // the page's text when it loads
    std::string FinalURL;  // where the tab ends
  };
  const std::string plain = "qdl" + Peer->URL("/plain.htm");
  const TCase cases[] = {
      {"/missing.htm", true, "not here", "qdl" + Peer->URL("/missing.htm")},
      {"/redirect?to=" + QUrl::toPercentEncoding(QString::fromStdString(Peer->URL("/plain.htm"))).toStdString(), true,
       "plain 3P", plain},
      {"/redirect?to=/plain.htm", true, "plain 3P", plain},
      {"/redirect?to=" + QUrl::toPercentEncoding(QString::fromStdString(localFile)).toStdString(), false, "", ""},
      {"/redirect?to=" + QUrl::toPercentEncoding("file:///etc/hostname").toStdString(), false, "", ""},
      {"/redirect?to=" + QUrl::toPercentEncoding("https://127.0.0.1:1/").toStdString(), false, "", ""},
  };
  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    ASSERT_TRUE(Load(*host, listener, "qdl" + Peer->URL(c.Path)));
    EXPECT_EQ(listener.LastLoadOk, c.Ok);
    if (c.Ok) {
      EXPECT_EQ(FrameText(*host, "text"), c.Text);
      EXPECT_EQ(host->URL(), c.FinalURL);
    } else {
      EXPECT_EQ(host->URL().rfind("qdlhttp:", 0), 0u) << host->URL();
      EXPECT_EQ(FrameText(*host, "text").find("local 5X"), std::string::npos);
    }
    EXPECT_EQ(RunningDecryptLoads(), 0u);
  }
  EXPECT_TRUE(Initiators.empty()) << "no local file was asked for";
  EXPECT_TRUE(Asked.empty());
}

// The snippet pages under "corvallumen://snippets/": the frameset finds its
// two frames, a category whose name needs encoding opens by the address its
// list link writes, and a page's scripts stay off under the policy its HEAD
// opens with while the frame script still answers.
class SnippetSchemeWeb : public testing::Test {
 protected:
  void SetUp() override {
    Folder = JoinPath(SchemesHome(), "snippet-pages");
    Spaces = std::make_unique<TUrlNamespaces>(*SchemesEngine());
    Spaces->RegisterProgramPages(Folder);
  }
  void TearDown() override { Spaces.reset(); }
  bool Load(IBrowserHost& host, TRecordingListener& listener, const std::string& url) {
    const int before = listener.Finished;
    host.Navigate(TNavigateRequest{url, {}, {}});
    return SchemesWaitUntil([&] { return listener.Finished > before; });
  }
  std::string Folder;
  std::unique_ptr<TUrlNamespaces> Spaces;
};

TEST_F(SnippetSchemeWeb, FramesetCategoryPagesAndThePolicy) {
  TProjectCategories categories;
  categories.AddWithId("Unknown", 1);
  categories.AddWithId("R&D 50%", 7);
  TEnumSnippets snippets;
  TEnumSnippet* s = snippets.AddNew();
  s->Id = 3;
  s->CategoryId = 7;
  s->Caption = "Budget";
  s->Content = "<P>figures</P>";
  TSnippetManager manager(Folder, nullptr, {});
  manager.SetData(&snippets, &categories);
  manager.Rebuild();
  manager.SwapListPage();

  TRecordingListener listener;
  auto host = SchemesEngine()->CreateHost(nullptr, &listener, TDisplayMode::Tab);
  host->Widget()->resize(800, 600);
  host->Widget()->show();
  ASSERT_TRUE(Load(*host, listener, snippet_names::FileUrl("snippets.htm")));
  EXPECT_TRUE(listener.LastLoadOk);
  ASSERT_TRUE(SchemesWaitUntil([&] { return host->Frames().size() == 3; }));
  std::vector<std::string> urls;
  for (const TFrameSnapshot& frame : host->Frames()) urls.push_back(frame.URL);
  EXPECT_EQ(urls, (std::vector<std::string>{"corvallumen://snippets/snippets.htm", "corvallumen://snippets/sniplist.htm",
                                            "corvallumen://snippets/snipinfo.htm"}));

  ASSERT_TRUE(Load(*host, listener, snippet_names::FileUrl(snippet_names::CategoryPageFile("R&D 50%", 7))));
  EXPECT_TRUE(listener.LastLoadOk);
  EXPECT_EQ("Rudi'd'Idod Edazarev - R&D 50%", host->Title());
  EXPECT_NE(FrameText(*host, "text").find("figures"), std::string::npos);

  // A page written past the sanitiser: the policy alone keeps it inert.
  SchemesWriteFile(JoinPath(Folder, "raw.htm"),
                   std::string("<HTML><HEAD>") + snippet_pages::kCsp +
                       "<TITLE>inert</TITLE></HEAD><BODY>text<script>document.title='ran'</script>"
                       "<img src=\"missing.gif\" onerror=\"document.title='ran'\"></BODY></HTML>");
  ASSERT_TRUE(Load(*host, listener, snippet_names::FileUrl("raw.htm")));
  EXPECT_EQ("text", FrameText(*host, "text"));
  EXPECT_EQ("inert", host->Title());

  // Addresses that leave the folder or name another host fail.
  for (const char* url : {"corvallumen://snippets/..%2Fsnippet-pages%2Fraw.htm", "corvallumen://elsewhere/raw.htm"}) {
    ASSERT_TRUE(Load(*host, listener, url));
    EXPECT_FALSE(listener.LastLoadOk) << url;
  }
}

int main(int argc, char** argv) { return RunWebEngineTests(argc, argv, SchemesEngine(), {}, &SchemesHome()); }
