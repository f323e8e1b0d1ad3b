// The program's URL namespaces on the engine: registered once, answered by
// their protocols, and failing once withdrawn.
#include "browser/viewer/UrlNamespaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "FakeBrowserEngine.h"
#include "platform/Paths.h"

namespace {

// An engine that keeps its scheme handlers and counts how often each was set.
class TSchemeRecordingEngine final : public IBrowserEngine {
 public:
  void SetSchemeHandler(const std::string& scheme, TSchemeHandler handler) override {
    ++Sets[scheme];
    Handlers[scheme] = std::move(handler);
  }
  void SetSchemeStarter(const std::string& scheme, TSchemeStarter starter) override {
    ++Sets[scheme];
    Starters[scheme] = std::move(starter);
  }
  void SetRequestFilter(TRequestFilter) override {}
  void SetOffline(bool) override {}
  bool Offline() const override { return false; }
  bool Refuses(const std::string&) const override { return false; }
  void SetScriptsEnabled(bool) override {}
  void SetDownloadHandler(TDownloadHandler) override {}
  std::unique_ptr<IBrowserHost> CreateHost(QWidget*, IBrowserHostListener*, TDisplayMode) override { return nullptr; }

  // The body served for a URL; false when the scheme has no handler.
  bool Serve(const std::string& scheme, const std::string& url, std::string& mime, std::string& body) {
    auto it = Handlers.find(scheme);
    return it != Handlers.end() && it->second && it->second(url, mime, body);
  }

  std::map<std::string, int> Sets;
  std::map<std::string, TSchemeHandler> Handlers;
  std::map<std::string, TSchemeStarter> Starters;
};

}  // namespace

TEST(UrlNamespaces, ShareFromStartDecryptFromLogonAllWithdrawnAtTheEnd) {
  TSchemeRecordingEngine engine;
  TUrlNamespaces spaces(engine);
  spaces.RegisterShareProtocol();
  spaces.RegisterShareProtocol();
  EXPECT_TRUE(spaces.Registered("qdlshare"));
  EXPECT_EQ(engine.Sets["qdlshare"], 1) << "registering twice changes nothing";
  EXPECT_FALSE(spaces.Registered("qdlhttp"));

  // An engine below level 5.0 never gets the decrypting namespaces.
  spaces.UpdateDecryptProtocols(4.0);
  EXPECT_FALSE(spaces.Registered("qdlhttp"));
  EXPECT_FALSE(spaces.Registered("qdlfile"));
  EXPECT_EQ(engine.Sets.count("qdlhttp"), 0u);

  spaces.UpdateDecryptProtocols(5.0);
  spaces.UpdateDecryptProtocols(5.0);  // the next logon
  EXPECT_TRUE(spaces.Registered("qdlhttp"));
  EXPECT_TRUE(spaces.Registered("qdlfile"));
  EXPECT_EQ(engine.Sets["qdlhttp"], 1);
  EXPECT_EQ(engine.Sets["qdlfile"], 1);

  // Each protocol answers as its data arrives; none serves a whole body at once.
  for (const char* scheme : {"qdlshare", "qdlhttp", "qdlfile"}) {
    std::string mime, body;
    EXPECT_TRUE(engine.Starters[scheme]) << scheme;
    EXPECT_FALSE(engine.Serve(scheme, std::string(scheme) + "://server/folder/", mime, body)) << scheme;
  }

  spaces.UnregisterAll();
  for (const char* scheme : {"qdlshare", "qdlhttp", "qdlfile"}) {
    std::string mime, body;
    EXPECT_FALSE(spaces.Registered(scheme));
    EXPECT_FALSE(engine.Serve(scheme, std::string(scheme) + "://x", mime, body)) << scheme;
    EXPECT_FALSE(engine.Starters[scheme]) << scheme;
    EXPECT_EQ(engine.Sets[scheme], 3) << "set once, starter and handler withdrawn once";
  }
  spaces.UnregisterAll();
  EXPECT_EQ(engine.Sets["qdlshare"], 3) << "nothing left to withdraw";
  // The program's own pages are not ours to touch.
  EXPECT_EQ(engine.Sets.count("corvallumen"), 0u);
}

TEST(UrlNamespaces, ErrorPageText) {
  EXPECT_EQ(NamespaceErrorPage(5091, "No shared file access"),
            "<html><head><title>Error</title></head><body><br><br><h3>Error 5091: No shared file access</h3>"
            "</body></html>");
}

// On the scripted engine: a namespace's request succeeds while it is
// registered, fails before and after; the one going away with the frame
// withdraws what is left.
TEST(UrlNamespaces, TheEngineFailsRequestsOfWithdrawnNamespaces) {
  TFakeEngine engine;
  EXPECT_FALSE(engine.Admits("qdlshare://server/a.txt"));
  {
    TUrlNamespaces spaces(engine);
    spaces.RegisterShareProtocol();
    spaces.UpdateDecryptProtocols(5.0);
    EXPECT_TRUE(engine.Admits("qdlshare://server/a.txt"));
    EXPECT_TRUE(engine.Admits("qdlhttp://example.org/page"));
    EXPECT_TRUE(engine.Admits("qdlfile://local/page"));
    spaces.UnregisterDecryptProtocols();
    EXPECT_FALSE(engine.Admits("qdlhttp://example.org/page"));
    EXPECT_TRUE(engine.Admits("qdlshare://server/a.txt"));
  }
  EXPECT_FALSE(engine.Admits("qdlshare://server/a.txt"));
}

// The program's own pages: host "snippets" answers with the files of the
// snippet folder, any other host and any name leaving the folder fail, and
// the handler goes with the frame.
TEST(UrlNamespaces, ProgramPagesServeTheSnippetFolderByHost) {
  const std::filesystem::path folder = std::filesystem::path(TempDir()) / "namespaces-snippets";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "!snipR%26D 50%25[7].htm", std::ios::binary) << "<HTML>R&amp;D</HTML>";
  std::ofstream(folder.parent_path() / "secret.htm") << "secret";
  TSchemeRecordingEngine engine;
  std::string mime, body;
  {
    TUrlNamespaces spaces(engine);
    spaces.RegisterProgramPages(folder.string());
    spaces.RegisterProgramPages(folder.string());
    EXPECT_EQ(1, engine.Sets["corvallumen"]);
    ASSERT_TRUE(engine.Serve("corvallumen", "corvallumen://snippets/!snipR%2526D%2050%2525%5B7%5D.htm", mime, body));
    EXPECT_EQ("<HTML>R&amp;D</HTML>", body);
    EXPECT_EQ("text/html; charset=utf-8", mime);
    for (const char* url : {"corvallumen://other/!snipR%2526D%2050%2525%5B7%5D.htm",
                            "corvallumen://snippets/..%2Fsecret.htm", "corvallumen://snippets/%2E%2E"})
      EXPECT_FALSE(engine.Serve("corvallumen", url, mime, body)) << url;
  }
  EXPECT_FALSE(engine.Serve("corvallumen", "corvallumen://snippets/!snipR%2526D%2050%2525%5B7%5D.htm", mime, body));
}
