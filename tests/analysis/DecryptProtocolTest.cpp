// The decrypting namespaces against pages of the HTTP peer on 127.0.0.1
// and local files: passwords asked through the hub one at a time and
// remembered, the failure page, the key modes, plain pages unchanged,
// refusals of local files asked for by web pages, of blocked URLs, of
// redirects elsewhere than http. The engine's side is the scripted fake's
// request, which records the answer.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "FakeBrowserEngine.h"
#include "analysis/EncryptedPage.h"
#include "analysis/ODecryptProtocol.h"
#include "core/ExportHead.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "platform/Paths.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"

namespace {

// The default content of the site's pages, so a load that opened can be compared with it byte for
// byte.
const char kDecryptSource[] = "<html><head><title>Secret</title></head><body>The marker text 7Q</body></html>";

// Writes one page of the site and returns its full path. Mode 0 stores the source as it is and
// ignores modeKey; other modes store what EncryptPage leaves in file, using the same fixed key
// text that SetUp puts into Keys.FixedKey. A failed encryption is recorded with EXPECT_TRUE
// because the ASSERT macros cannot be used in a function that returns a value.
std::string DecryptSiteFile(const std::string& folder, const std::string& name, uint16_t mode,
                            const std::string& modeKey, const std::string& source = kDecryptSource) {
  std::string file = source;
  if (mode != 0) EXPECT_TRUE(EncryptPage(source, mode, ReadExportKeyText(), modeKey, file));
  std::ofstream(JoinPath(folder, name), std::ios::binary) << file;
  return JoinPath(folder, name);
}

class DecryptProtocol : public testing::Test {
 protected:
  void SetUp() override {
    // The password list outlives a test, so it is emptied here and in TearDown; a password left
    // over would open a page without the question the test counts.
    DecryptPasswords().Clear();
    Site = testsupport::NewTempFolder("decrypt-site");
    Project = TGuid{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    Keys.FixedKey = ReadExportKeyText();
    Keys.Project = Project;
    // Both lambdas read the fixture's members when they are called, so a test can change Keys or
    // Blocked after SetUp and the next load sees it.
    SetDecryptContext({[this] { return Keys; }, [this](const std::string& url) { return Blocked(url); }});
    // The first two pages share a password and two.htm has another, so remembering "s3cret" opens
    // q.htm but not two.htm.
    DecryptSiteFile(Site, "p.htm", kPageKeyPassword, PasswordToKey("s3cret"));
    DecryptSiteFile(Site, "q.htm", kPageKeyPassword, PasswordToKey("s3cret"));
    DecryptSiteFile(Site, "two.htm", kPageKeyPassword, PasswordToKey("other"));
    DecryptSiteFile(Site, "plain.htm", 0, "");
    DecryptSiteFile(Site, "all.htm", kPageKeyProgramUsers, ProgramUsersKey());
    // The key is derived from Keys as they are now; a later change of Keys.Project leaves this
    // file encrypted for the old project.
    DecryptSiteFile(Site, "project.htm", kPageKeyProjectUsers, ProjectUsersKey(Keys));
    Peer = std::make_unique<testsupport::THttpPeer>(Site);
    ASSERT_TRUE(Peer->Started()) << Peer->Error();
    // Plays the user at the password question. It takes the next entry of Answers and writes 1 for
    // a password given or 2 for a cancel. An empty queue also cancels, so an unexpected question
    // ends instead of waiting.
    Hub.AddHook(hkDecryptPassword, MakeHookFn(this, &kTag, [this](int32_t, intptr_t data, const std::string& url) {
                  Asked.push_back(url);
                  ++Open;
                  // Open stays raised while the loop below is pumped, so a second question
                  // arriving in that time would push MaxOpen to 2.
                  MaxOpen = std::max(MaxOpen, Open);
                  // Other loads go on while the question is open.
                  testsupport::Pump([] { return false; }, 200);
                  std::string answer;
                  if (!Answers.empty()) {
                    answer = Answers.front();
                    Answers.pop_front();
                  }
                  // The result carries only a code; the password itself travels through the shared
                  // list, so it has to be there before the hook returns.
                  if (!answer.empty()) DecryptPasswords().Add(answer);
                  *reinterpret_cast<int*>(data) = answer.empty() ? 2 : 1;
                  --Open;
                }));
    SetMainHub(&Hub);
  }
  void TearDown() override {
    // The hook and the context lambdas capture this fixture, so both are detached before it is
    // destroyed.
    SetMainHub(nullptr);
    SetDecryptContext({});
    DecryptPasswords().Clear();
  }
  // "qdlhttp://127.0.0.1:P/name"
  std::string Http(const std::string& name) const { return "qdl" + Peer->URL("/" + name); }
  // Starts the load in the namespace the URL names and pumps until the request is over. The result
  // of the pump is dropped, so callers check Ended or Failed themselves.
  std::shared_ptr<TFakeSchemeRequest> Fetch(const std::string& url, const std::string& initiator = {}) {
    auto request = std::make_shared<TFakeSchemeRequest>(url, initiator);
    if (url.rfind("qdlfile:", 0) == 0) StartDecryptFileRequest(request);
    else StartDecryptHttpRequest(request);
    testsupport::Pump([&] { return request->Over(); });
    return request;
  }

  static inline const char kTag = 0;
  THooks Hub{MainHubFirst, MainHubLast};
  std::string Site;
  TGuid Project;
  TPageKeys Keys;
  std::unique_ptr<testsupport::THttpPeer> Peer;
  std::deque<std::string> Answers;  // "" cancels
  std::vector<std::string> Asked;
  int Open = 0, MaxOpen = 0;
  std::function<bool(const std::string&)> Blocked = [](const std::string&) { return false; };
};

TEST_F(DecryptProtocol, PasswordsAreAskedOnceRememberedAndCancelShowsTheFailurePage) {
  // "wrong" joins the list but does not open p.htm, so the same URL is asked again and "s3cret"
  // opens it: two entries in Asked.
  Answers = {"wrong", "s3cret"};
  auto first = Fetch(Http("p.htm"));
  ASSERT_TRUE(first->Ended);
  EXPECT_EQ(first->Body, kDecryptSource);
  EXPECT_EQ(first->MimeType, "text/html");
  EXPECT_EQ(Asked, (std::vector<std::string>{Http("p.htm"), Http("p.htm")})) << "a wrong password asks again";

  auto second = Fetch(Http("q.htm"));
  EXPECT_EQ(second->Body, kDecryptSource);
  EXPECT_EQ(Asked.size(), 2u) << "the remembered password opens it";

  // The list now holds "wrong" and "s3cret", neither of which opens two.htm, so the question comes
  // up and is cancelled. The load still counts as Ended, since the failure page is delivered as an
  // ordinary body.
  Answers = {""};
  auto cancelled = Fetch(Http("two.htm"));
  ASSERT_TRUE(cancelled->Ended);
  EXPECT_EQ(cancelled->Body,
            "<html><body><center><h3>You cannot view this encrypted file</h3></center></body></html>");
  EXPECT_EQ(cancelled->MimeType, "text/html");
  EXPECT_EQ(RunningDecryptLoads(), 0u);
}

TEST_F(DecryptProtocol, TwoLoadsAtOnceShareOneQuestion) {
  // Only one answer is queued: a second question would be cancelled, and one of the loads would
  // get the failure page.
  Answers = {"other"};
  auto a = std::make_shared<TFakeSchemeRequest>(Http("two.htm"), "");
  auto b = std::make_shared<TFakeSchemeRequest>("qdlfile://" + JoinPath(Site, "two.htm"), "");
  // Both loads start before anything is pumped, so the second is under way while the first one's
  // question is open.
  StartDecryptHttpRequest(a);
  StartDecryptFileRequest(b);
  ASSERT_TRUE(testsupport::Pump([&] { return a->Over() && b->Over(); }));
  EXPECT_EQ(a->Body, kDecryptSource);
  EXPECT_EQ(b->Body, kDecryptSource);
  EXPECT_EQ(Asked.size(), 1u) << "the waiting load retried the list first";
  EXPECT_EQ(MaxOpen, 1);
}

TEST_F(DecryptProtocol, KeyModesPlainPagesAndLocalFiles) {
  struct TCase {
    std::string Url;
    bool Opens;
  };
  const std::string refused = kEncryptedPageRefused;
  const std::vector<TCase> cases = {
      {Http("plain.htm"), true},
      {Http("all.htm"), true},
      {Http("project.htm"), true},
      {"qdlfile://" + JoinPath(Site, "project.htm"), true},
      {"qdlfile://" + JoinPath(Site, "plain.htm"), true},
  };
  for (const TCase& c : cases) {
    auto page = Fetch(c.Url);
    ASSERT_TRUE(page->Ended) << c.Url;
    EXPECT_EQ(page->Body, c.Opens ? std::string(kDecryptSource) : refused) << c.Url;
  }
  // Another project is open: its users' pages fail.
  Keys.Project = TGuid{1, 2, 3, {}};
  // The file is still encrypted for the project of SetUp, while the context now hands out another
  // one.
  EXPECT_EQ(Fetch(Http("project.htm"))->Body, refused);
  Keys.Project.reset();
  EXPECT_EQ(Fetch("qdlfile://" + JoinPath(Site, "project.htm"))->Body, refused);
  // The program and project modes never lead to a password question, not even when the key does
  // not fit.
  EXPECT_TRUE(Asked.empty());
}

// The type the engine is told: the web server's, else the file name's, else
// HTML; the failure page is HTML whatever the name.
TEST_F(DecryptProtocol, TheTypeIsTheServersElseTheNamesElseHtml) {
  // The peer calls a log file application/octet-stream, the desktop's
  // database text/x-log.
  DecryptSiteFile(Site, "notes.log", 0, "");
  DecryptSiteFile(Site, "secret.txt", kPageKeyProgramUsers, ProgramUsersKey());
  // A copy, so that Keys keeps the open project and only shot.png belongs to a different one.
  TPageKeys otherProject = Keys;
  otherProject.Project = TGuid{1, 2, 3, {}};
  DecryptSiteFile(Site, "shot.png", kPageKeyProjectUsers, ProjectUsersKey(otherProject));
  struct TCase {
    std::string Url;
    std::string Type;
    bool Opens;
  };
  const std::vector<TCase> cases = {
      {Http("notes.log"), "application/octet-stream", true},
      {"qdlfile://" + JoinPath(Site, "notes.log"), "text/x-log", true},
      {Http("secret.txt"), "text/plain", true},
      {"qdlfile://" + JoinPath(Site, "secret.txt"), "text/plain", true},
      {Http("answer?body=plain%20words"), "text/html", true},  // no type named, no name
      {Http("shot.png"), "text/html", false},
      {"qdlfile://" + JoinPath(Site, "shot.png"), "text/html", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Url);
    auto page = Fetch(c.Url);
    ASSERT_TRUE(page->Ended);
    EXPECT_EQ(page->MimeType, c.Type);
    // Compared with the failure page and not with the source, because the answer URL returns a
    // body of its own.
    EXPECT_EQ(page->Body == kEncryptedPageRefused, !c.Opens);
  }
  EXPECT_TRUE(Asked.empty());
}

TEST_F(DecryptProtocol, RefusalsRedirectsAndErrors) {
  // A web page may not read local files through the namespace.
  auto fromWeb = Fetch("qdlfile://" + JoinPath(Site, "plain.htm"), "http://127.0.0.1:80");
  EXPECT_TRUE(fromWeb->Failed);
  EXPECT_EQ(fromWeb->Failure, ISchemeRequest::TFailure::Denied);
  EXPECT_TRUE(Fetch("qdlfile://" + JoinPath(Site, "missing.htm"))->Failed);

  // Unlike the missing local file above, which fails, an HTTP error answer has a body and ends
  // normally.
  auto missing = Fetch(Http("nothing.htm"));
  ASSERT_TRUE(missing->Ended);
  EXPECT_EQ(missing->Body, "not here") << "the error page of the server is passed on";

  const std::string target = Peer->URL("/plain.htm");
  auto redirected = Fetch(Http("redirect?to=" + target));
  EXPECT_EQ(redirected->RedirectedTo, "qdl" + target);
  auto elsewhere = Fetch(Http("redirect?to=file:///etc/passwd"));
  EXPECT_TRUE(elsewhere->Failed);
  EXPECT_TRUE(elsewhere->RedirectedTo.empty());

  Blocked = [](const std::string& url) { return url.find("plain") != std::string::npos; };
  auto blocked = Fetch(Http("plain.htm"));
  EXPECT_TRUE(blocked->Failed);
  EXPECT_EQ(blocked->Failure, ISchemeRequest::TFailure::Denied);
  Blocked = [](const std::string&) { return false; };

  // Nothing listens: the engine shows its own error page.
  auto refusedConnection = Fetch("qdlhttp://127.0.0.1:1/p.htm");
  EXPECT_TRUE(refusedConnection->Failed);
  // Failed, denied and redirected loads must leave the count of running loads as well, not only
  // those that delivered a page.
  EXPECT_EQ(RunningDecryptLoads(), 0u);
}

}  // namespace
