// The browser view frame on the web engine, end to end: pages from an HTTP
// peer on 127.0.0.1 and from the program's own scheme, zoom and encoding.
#include <gtest/gtest.h>
#include "platform/Messages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <QPointer>
#include <QWebEngineView>
#include <memory>

#include "WebEngineTestMain.h"
#include "browser/viewer/EncodingMenu.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerCommands.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetFixture.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageDriver.h"
#include "snippets/SnippetPageNames.h"
#include "snippets/SnippetScheme.h"
#include "testsupport/PythonPeers.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/forms/FBase.h"
#include "web/engine/WebEngine.h"
#include "web/engine/WebEngineImpl.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

std::unique_ptr<IBrowserEngine>& Engine() {
  static std::unique_ptr<IBrowserEngine> engine;
  return engine;
}

bool WebWaitUntil(const std::function<bool()>& condition, int ms = 20000) {
  return ProcessMessagesUntil(condition, ms);
}

// The program's scheme serves pages the tests put here, as bytes with
// their MIME type (no charset unless the type says so).
std::map<std::string, std::pair<std::string, std::string>>& ProgramPages() {
  static std::map<std::string, std::pair<std::string, std::string>> pages;
  return pages;
}

// The program's scheme with the tests' own pages first, then the snippet
// pages the frame serves under it.
void ServeTestPages(IBrowserEngine& engine) {
  engine.SetSchemeHandler("corvallumen", [](const std::string& url, std::string& mime, std::string& body) {
    auto page = ProgramPages().find(url);
    if (page == ProgramPages().end()) return ServeSnippetFile(snippet_names::SnippetsFolder(), url, mime, body);
    mime = page->second.first;
    body = page->second.second;
    return true;
  });
}

// A loopback port nothing listens on (bound once to find it, then closed).
int ClosedLoopbackPort() {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (sock >= 0) ::close(sock);
    return 0;
  }
  ::close(sock);
  return ntohs(address.sin_port);
}

class ViewerWeb : public testing::Test {
 protected:
  THooks Hub{MainHubFirst, MainHubLast};
  std::unique_ptr<THtmlViewerFrame> Frame;

  void SetUp() override {
    ClearModalAnswers();
    Frame = std::make_unique<THtmlViewerFrame>(Engine().get(), Hub, "Corehall");
    Frame->resize(800, 600);
    Frame->show();
    Frame->InitFrame();
    // The frame has set its own handler of the scheme.
    ServeTestPages(*Engine());
  }
  void TearDown() override {
    Engine()->SetSchemeStarter("corvallumen", {});
    Frame.reset();
    ClearModalAnswers();
  }
  // A snippet page's request as the scheme handler answers it.
  static void ServeSnippetRequest(ISchemeRequest& request) {
    std::string mime, body;
    if (!ServeSnippetFile(snippet_names::SnippetsFolder(), request.URL(), mime, body)) {
      request.Fail(ISchemeRequest::TFailure::NotFound);
      return;
    }
    request.Reply(mime);
    request.Write(body);
    request.End();
  }
  // Requests of the snippet file `file` wait in `held` until the test
  // answers them; every other page of the scheme is served at once.
  void HoldSnippetPage(const std::string& file, std::shared_ptr<ISchemeRequest>& held) {
    Engine()->SetSchemeStarter("corvallumen", [file, &held](std::shared_ptr<ISchemeRequest> request) {
      if (snippet_names::FileOfUrl(request->URL()) == file)
        held = std::move(request);
      else
        ServeSnippetRequest(*request);
    });
  }
  // The text of the tab's top document.
  std::string BodyText(TBrowserTabSheet& tab) {
    IBrowserHost& host = tab.Browser()->Host();
    if (!WebWaitUntil([&] { return !host.Frames().empty() && host.Frames()[0].Complete; })) return "<no frame>";
    std::string text;
    bool answered = false;
    host.CallFrame(host.Frames()[0].Id, "text", [&](bool, const std::string& answer) {
      text = answer;
      answered = true;
    });
    WebWaitUntil([&] { return answered; });
    return text;
  }
  // The fixture's categories and snippets, their pages in the snippet folder.
  struct TFixturePages {
    TProjectCategories Categories;
    TEnumSnippets Snippets;
    TSnippetManager Pages{snippet_names::SnippetsFolder(), nullptr, snippet_pages::TPageContext{}};
    TSnippetPageDriver Driver{[this] { return &Pages; }};
    TFixturePages() {
      snippetfixture::Categories(Categories);
      snippetfixture::Snippets(Snippets);
    }
  };
  // The snippet pages of the collections written into the folder, shown in
  // the frame's snippet tab through `driver`.
  void WriteSnippetPages(TSnippetManager& pages, TEnumSnippets& snippets, TProjectCategories& categories,
                         TSnippetPageDriver& driver) {
    pages.SetData(&snippets, &categories);
    pages.WriteAllCategoryPages();
    pages.WriteCategoryListPage();
    pages.SwapListPage();
    driver.WebBrowser = [this]() -> IBrowserHost* {
      return Frame->SnippetTab ? &Frame->SnippetTab->Browser()->Host() : nullptr;
    };
    driver.OnSnippetsClick = [this] {
      if (TBrowserTabSheet* tab = Frame->OpenSnippetTab()) Frame->ActivateTab(tab);
    };
    Frame->SnippetPages = &driver;
  }
  // The fixture's pages written as above, a new list page put in place
  // only when the test calls SwapListPage, and then handed to the driver.
  void WriteSnippetPagesSwappedByTest(TFixturePages& shown) {
    WriteSnippetPages(shown.Pages, shown.Snippets, shown.Categories, shown.Driver);
    shown.Pages.OnListPageReady = [&driver = shown.Driver](TSnippetManager&, bool& ok) { driver.ListPageReady(ok); };
    shown.Pages.SetSwapInterval(24 * 3600 * 1000);
  }
  // The snippet tab's frame of that name; empty without one.
  TFrameSnapshot SnippetFrame(const std::string& name) {
    if (!Frame->SnippetTab) return {};
    for (const TFrameSnapshot& frame : Frame->SnippetTab->Browser()->Host().Frames())
      if (frame.Name == name) return frame;
    return {};
  }
  // A command of the frame script in the snippet tab's frame of that name;
  // "<failed>" when it could not run or the frame's document went first.
  std::string CallSnippetFrame(const std::string& name, const std::string& command, const std::string& payload = {}) {
    auto text = std::make_shared<std::string>();
    auto answered = std::make_shared<bool>(false);
    Frame->SnippetTab->Browser()->Host().CallFrame(
        SnippetFrame(name).Id, command, payload, [text, answered](bool ok, const std::string& answer) {
          *text = ok ? answer : std::string("<failed>");
          *answered = true;
        });
    return WebWaitUntil([&] { return *answered; }, 2000) ? *text : std::string("<failed>");
  }
  bool Loaded(TBrowserTabSheet* tab, const std::string& title) {
    return tab && WebWaitUntil([&] { return !tab->Browser()->Host().Busy() && tab->Title() == title; });
  }
  // A right click on the tab's page at `onLink` and the page menu's "Open
  // in New Window": whether the menu came with the item enabled.
  bool OpenLinkInNewTab(TBrowserTabSheet& tab, QPoint onLink) {
    bool chosen = false;
    Frame->PopupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
      chosen = true;
      for (QAction* item : menu.actions())
        if (item->text() == "Open in &New Window" && item->isEnabled()) return item;
      return nullptr;
    };
    QWidget* view = tab.Browser()->Widget();
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    // The engine may drop the first mouse events of a view that just got its page.
    const bool opened = WebWaitUntil([&] {
      QTest::mouseMove(input, onLink);
      QTest::mouseClick(input, Qt::RightButton, {}, onLink);
      return WebWaitUntil([&] { return chosen; }, 1000);
    });
    Frame->PopupMenu = nullptr;
    return opened;
  }
};

TEST_F(ViewerWeb, OpensReusesAndCaptionsPagesFromAPeer) {
  testsupport::THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  const std::string url = peer.URL("/html?b=" + QUrl::toPercentEncoding("<title>Web A</title><p>hello</p>").toStdString());
  TBrowserTabSheet* tab = Frame->GoUrl(url, kGoNewTab);
  ASSERT_TRUE(Loaded(tab, "Web A"));
  EXPECT_EQ(Frame->Strip().tabText(1).toStdString(), "Web A");
  EXPECT_EQ(Frame->CurrentBrowserTab(), tab);
  EXPECT_EQ(BodyText(*tab), "hello");
  EXPECT_EQ(Frame->GoUrl(url, kGoReuse | kGoNewTab), tab);
  EXPECT_EQ(Frame->BrowserTabCount(), 1);
  const uint16_t enabled = Frame->GetEnabledCommands();
  EXPECT_TRUE(enabled & (1u << fcSelectAll));
  EXPECT_EQ(enabled & 0x0C00, 0x0C00);
}

// The snippet tab shows the frameset of the snippet folder with its two
// frames; once it goes on to another page it is an ordinary tab.
TEST_F(ViewerWeb, TheSnippetTabShowsTheSnippetFramesetUntilItLeavesIt) {
  TSnippetManager pages(snippet_names::SnippetsFolder(), nullptr, snippet_pages::TPageContext{});
  TBrowserTabSheet* tab = Frame->OpenSnippetTab();
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(Frame->SnippetTab, tab);
  EXPECT_EQ(Frame->OpenSnippetTab(), tab) << "one snippet tab";
  EXPECT_NE(Frame->CurrentBrowserTab(), tab) << "made in the background";
  IBrowserHost& host = tab->Browser()->Host();
  ASSERT_TRUE(WebWaitUntil([&] {
    int complete = 0;
    for (const TFrameSnapshot& frame : host.Frames())
      if ((frame.Name == "list" || frame.Name == "contents") && frame.Complete) ++complete;
    return complete == 2 && !host.Busy();
  }));
  EXPECT_TRUE(Frame->SnippetsPage());
  EXPECT_EQ(tab->property("helpContext").toInt(), kSnippetTabHelpContext);

  testsupport::THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  const std::string url = peer.URL("/html?b=" + QUrl::toPercentEncoding("<title>Elsewhere</title><p>x</p>").toStdString());
  ASSERT_TRUE(Frame->ActivateTab(tab));
  ASSERT_EQ(Frame->GoUrl(url, kGoCurrent), nullptr);
  ASSERT_TRUE(Loaded(tab, "Elsewhere"));
  EXPECT_EQ(Frame->SnippetTab, nullptr);
  EXPECT_FALSE(Frame->SnippetsPage());
}

// A category asked for before the snippet tab exists is shown in its
// contents frame once the frameset is there and marked in the list; a click
// of the user's on a command picture reaches the page driver's command.
TEST_F(ViewerWeb, TheSnippetTabShowsACategoryAndTakesAPictureClick) {
  TFixturePages shown;
  TSnippetPageDriver& driver = shown.Driver;
  WriteSnippetPages(shown.Pages, shown.Snippets, shown.Categories, driver);
  std::vector<std::string> commands;
  driver.OnPageCommand = [&commands](const std::string& id) { commands.push_back(id); };

  driver.OpenCategory(7);
  ASSERT_NE(Frame->SnippetTab, nullptr);
  IBrowserHost& host = Frame->SnippetTab->Browser()->Host();
  ASSERT_TRUE(WebWaitUntil([&] { return driver.ActiveCategory() == 7; }));
  // The page of "R&D 50%", its name encoded in the file name and once more in the address.
  EXPECT_EQ(snippet_names::FileOfUrl(SnippetFrame("contents").URL), snippet_names::CategoryPageFile("R&D 50%", 7));
  ASSERT_TRUE(WebWaitUntil([&] {
    return CallSnippetFrame("list", "body").find("id=\"C7\" bgcolor=\"#C0FFC0\"") != std::string::npos;
  })) << CallSnippetFrame("list", "body");
  EXPECT_NE(CallSnippetFrame("list", "body").find("id=\"C5\" bgcolor=\"#FFFFFF\""), std::string::npos);

  // The user clicks the delete picture of the snippet shown.
  const std::string picture = "snippet:delete?7,15";
  QWidget* view = host.Widget();
  QWidget* input = view->focusProxy() ? view->focusProxy() : view;
  ASSERT_TRUE(WebWaitUntil([&] {
    const QJsonObject box =
        QJsonDocument::fromJson(QByteArray::fromStdString(CallSnippetFrame("contents", "sniprect", picture))).object();
    const QPoint at(box["x"].toInt() + box["w"].toInt() / 2, box["y"].toInt() + box["h"].toInt() / 2);
    QTest::mouseMove(input, at);
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
    return WebWaitUntil([&] { return !commands.empty(); }, 1000);
  }));
  EXPECT_EQ(commands.front(), picture);
  Frame->SnippetPages = nullptr;
}

// The snippet tab opened while the list page waits to be put in place
// (the pages were just written anew): the engine shows its error page in
// the list frame. Once the page is in place the list frame shows it, and
// the contents frame keeps its category.
TEST_F(ViewerWeb, TheListFrameShowsTheListOnceItIsInPlace) {
  TFixturePages shown;
  TSnippetManager& pages = shown.Pages;
  TSnippetPageDriver& driver = shown.Driver;
  WriteSnippetPagesSwappedByTest(shown);
  pages.Rebuild();
  ASSERT_TRUE(pages.Swapping());

  driver.OpenCategory(7);
  ASSERT_NE(Frame->SnippetTab, nullptr);
  ASSERT_TRUE(WebWaitUntil([&] { return driver.ActiveCategory() == 7 && SnippetFrame("list").Complete; }));
  EXPECT_EQ(snippet_names::FileOfUrl(SnippetFrame("list").URL), "") << "the engine's error page";
  EXPECT_EQ(CallSnippetFrame("list", "body").find("id=\"C7\""), std::string::npos);

  pages.SwapListPage();
  EXPECT_FALSE(pages.Swapping());
  ASSERT_TRUE(WebWaitUntil([&] {
    return CallSnippetFrame("list", "body").find("id=\"C7\" bgcolor=\"#C0FFC0\"") != std::string::npos;
  })) << SnippetFrame("list").URL << "\n" << CallSnippetFrame("list", "body");
  EXPECT_EQ(SnippetFrame("list").URL, snippet_names::FileUrl(snippet_names::kListFile));
  EXPECT_EQ(driver.ActiveCategory(), 7);
  EXPECT_EQ(snippet_names::FileOfUrl(SnippetFrame("contents").URL), snippet_names::CategoryPageFile("R&D 50%", 7));
  Frame->SnippetPages = nullptr;
}

// A new list page put in place while the snippet tab's frameset loads, its
// welcome page slow to come: the list frame completed with the list of
// before while there was no contents frame yet. Once the contents frame is
// there the list frame shows the new list.
TEST_F(ViewerWeb, AListPagePutInPlaceBeforeTheContentsFrameCameReachesTheListFrame) {
  TFixturePages shown;
  TSnippetManager& pages = shown.Pages;
  TSnippetPageDriver& driver = shown.Driver;
  WriteSnippetPagesSwappedByTest(shown);
  // A first snippet in "empty": its entry is in the list page written beside.
  snippetfixture::Add(shown.Snippets, 20, 11, "Filled", snippetfixture::At(2024, 12, 15, 8, 0)).Content = "<P>x</P>";
  pages.WriteCategoryListPage();
  const std::string newEntry = "id=\"C11\"";

  // The welcome page waits; every other snippet page is served at once.
  std::shared_ptr<ISchemeRequest> welcome;
  HoldSnippetPage(snippet_names::kInfoFile, welcome);
  driver.ShowSnippets();
  ASSERT_NE(Frame->SnippetTab, nullptr);
  ASSERT_TRUE(WebWaitUntil([&] { return welcome && SnippetFrame("list").Complete; }));
  EXPECT_EQ(SnippetFrame("contents").Id, 0) << "no contents frame yet";
  EXPECT_EQ(CallSnippetFrame("list", "body").find(newEntry), std::string::npos) << "the list of before";

  pages.SwapListPage();
  EXPECT_FALSE(pages.Swapping());
  ServeSnippetRequest(*welcome);
  ASSERT_TRUE(WebWaitUntil([&] { return SnippetFrame("contents").Complete; }));
  EXPECT_TRUE(WebWaitUntil([&] { return CallSnippetFrame("list", "body").find(newEntry) != std::string::npos; }))
      << SnippetFrame("list").URL << "\n" << CallSnippetFrame("list", "body");
  Frame->SnippetPages = nullptr;
}

// A category asked for while the frameset is being loaded again (its list
// frame had found no list page), the frameset slow to come: the new
// frameset shows it, not only the one going.
TEST_F(ViewerWeb, ACategoryAskedForWhileTheFramesetLoadsAgainIsShownInTheNewOne) {
  TFixturePages shown;
  TSnippetManager& pages = shown.Pages;
  TSnippetPageDriver& driver = shown.Driver;
  WriteSnippetPagesSwappedByTest(shown);
  pages.Rebuild();
  driver.ShowSnippets();
  ASSERT_NE(Frame->SnippetTab, nullptr);
  ASSERT_TRUE(WebWaitUntil([&] { return SnippetFrame("list").Complete && SnippetFrame("contents").Complete; }));
  ASSERT_EQ(snippet_names::FileOfUrl(SnippetFrame("list").URL), "") << "the engine's error page";

  // The frameset waits; every other snippet page is served at once.
  std::shared_ptr<ISchemeRequest> frameset;
  HoldSnippetPage(snippet_names::kFramesetFile, frameset);
  pages.SwapListPage();
  ASSERT_TRUE(WebWaitUntil([&] { return frameset != nullptr; })) << "the frameset loaded again";
  driver.OpenCategory(7);
  // Waiting for the new frameset, or shown first in the one going.
  ASSERT_TRUE(WebWaitUntil([&] { return driver.PendingCategory() == 7 || driver.ActiveCategory() == 7; }));

  ServeSnippetRequest(*frameset);
  EXPECT_TRUE(WebWaitUntil([&] {
    return CallSnippetFrame("list", "body").find("id=\"C7\" bgcolor=\"#C0FFC0\"") != std::string::npos;
  })) << CallSnippetFrame("list", "body");
  EXPECT_TRUE(WebWaitUntil([&] { return driver.ActiveCategory() == 7; }));
  EXPECT_EQ(snippet_names::FileOfUrl(SnippetFrame("contents").URL), snippet_names::CategoryPageFile("R&D 50%", 7));
  Frame->SnippetPages = nullptr;
}

// The snippet tab on a real X display (xvfb-run, labels "xvfb" and
// "webengine"): the category "Optics" with two snippets in the contents
// frame, each under its row of command pictures, and the category's entry
// marked in the list frame. The pictures are the ones the window's snippet
// box writes into the folder. Saved as snippet-tab-category.png.
TEST_F(ViewerWeb, SnippetTabCategoryOnDisplay) {
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (label xvfb)";
  TProjectCategories categories;
  categories.AddWithId(TProjectCategories::kUnknownName, 1);
  categories.AddWithId("Optics", 5);
  categories.AddWithId("Claims", 6);
  TEnumSnippets snippets;
  TEnumSnippet& lens = snippetfixture::Add(snippets, 10, 5, "Lens maker's equation", snippetfixture::At(2024, 12, 13, 9, 5));
  lens.Content = "<P>1/f = (n - 1)(1/R1 - 1/R2) for a thin lens in air.</P>";
  lens.SourceUrl = "http://127.0.0.1/optics/lens.htm";
  lens.NoteText = "From the first optics lecture";
  TEnumSnippet& prism = snippetfixture::Add(snippets, 11, 5, "Prism dispersion", snippetfixture::At(2024, 12, 14, 10, 0));
  prism.Content = "<P>Shorter wavelengths are bent more strongly by glass.</P>";
  snippetfixture::Add(snippets, 12, 6, "Patent claim", snippetfixture::At(2024, 12, 14, 11, 0)).Content = "<P>A lens.</P>";
  TZTWSnippetBox box(nullptr, Hub);
  box.CreateManager("snippets", nullptr, [](int32_t user) { return user == 1 ? "Ada Lovell" : "Ben Okri"; });
  TSnippetManager& pages = *box.SnippetManager();
  ASSERT_EQ(pages.GetFolder(), snippet_names::SnippetsFolder());
  TSnippetPageDriver driver([&pages] { return &pages; });
  WriteSnippetPages(pages, snippets, categories, driver);
  Frame->move(0, 0);
  Frame->resize(1000, 700);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));

  driver.OpenCategory(5);
  ASSERT_TRUE(WebWaitUntil([&] { return driver.ActiveCategory() == 5; }));
  // The snippets' command rows and the marked list entry share one green:
  // its bands (top, bottom, left) between two columns.
  const QColor marked(0xC0, 0xFF, 0xC0);
  struct TBand {
    int Top, Bottom, Left;
  };
  auto greenBands = [&marked](const QImage& image, int from, int to) {
    std::vector<TBand> bands;
    for (int y = 0; y < image.height(); ++y) {
      int run = 0, longest = 0, left = to;
      for (int x = from; x < to; ++x) {
        run = image.pixelColor(x, y) == marked ? run + 1 : 0;
        if (run == 1) left = std::min(left, x);
        longest = std::max(longest, run);
      }
      if (longest < 60) continue;
      if (bands.empty() || bands.back().Bottom != y - 1) bands.push_back({y, y, left});
      else bands.back().Bottom = y;
    }
    return bands;
  };
  // The command pictures are drawn in colour at a band's left end (the text
  // beside them is black).
  auto pictured = [](const QImage& image, const TBand& band) {
    int coloured = 0;
    for (int y = band.Top; y <= band.Bottom; ++y)
      for (int x = band.Left; x < band.Left + 50 && x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
        if (spread > 80 && c != QColor(0xC0, 0xFF, 0xC0)) ++coloured;
      }
    return coloured > 20;
  };
  QImage shot;
  const bool drawn = WebWaitUntil([&] {
    QTest::qWait(200);
    shot = Frame->screen()->grabWindow(Frame->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const int listRight = shot.width() / 5;
    const std::vector<TBand> snippetRows = greenBands(shot, listRight + 20, shot.width());
    return greenBands(shot, 0, listRight).size() == 1 && snippetRows.size() == 2 &&
           pictured(shot, snippetRows[0]) && pictured(shot, snippetRows[1]);
  });
  QDir().mkpath(QStringLiteral(CV_TEST_ARTEFACTS_DIR));
  EXPECT_TRUE(shot.save(QStringLiteral(CV_TEST_ARTEFACTS_DIR "/snippet-tab-category.png"), "PNG"));
  EXPECT_TRUE(drawn) << "the marked list entry and two snippets' rows with their command pictures";
  Frame->SnippetPages = nullptr;
}

// Back, Forward and Refresh show a page that keeps its title: the tab is
// captioned with it again, never left with the address.
TEST_F(ViewerWeb, TravelAndReloadCaptionTheTabWithThePagesTitle) {
  testsupport::THttpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  auto page = [&](const char* title) {
    return peer.URL("/html?b=" + QUrl::toPercentEncoding(QString("<title>%1</title><p>%1</p>").arg(title)).toStdString());
  };
  TBrowserTabSheet* tab = Frame->GoUrl(page("Travel One"), kGoNewTab);
  ASSERT_TRUE(Loaded(tab, "Travel One"));
  Frame->GoUrl(page("Travel Two"), kGoCurrent);
  ASSERT_TRUE(Loaded(tab, "Travel Two"));
  const struct {
    const char* what;
    std::function<void()> act;
    const char* title;
  } steps[] = {
      {"back", [&] { tab->Browser()->Host().Back(); }, "Travel One"},
      {"forward", [&] { tab->Browser()->Host().Forward(); }, "Travel Two"},
      {"reload", [&] { tab->Browser()->Host().Reload(TReloadKind::Normal); }, "Travel Two"},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_TRUE(Loaded(tab, step.title)) << step.what << ": the tab reads " << tab->Title();
    EXPECT_EQ(tab->windowTitle().toStdString(), tab->GetCaption()) << step.what;
  }
}

// The home page on an address nothing answers: the engine's error page
// shows, and the address box, the tab and the caption name the address
// that was tried, never the engine's own address for its error page.
TEST_F(ViewerWeb, AnUnreachableHomePageKeepsTheAddressThatWasTried) {
  const int port = ClosedLoopbackPort();
  ASSERT_NE(port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/home.html";
  std::vector<std::string> captions, urls;
  Frame->OnNotify = [&](int code, QWidget*, const std::string& text) {
    if (code == kNotifyCaption) captions.push_back(text);
  };
  Frame->SetWebHomeURL(url);
  TBrowserTabSheet* tab = Frame->GoIEHome(1);
  ASSERT_NE(tab, nullptr);
  IBrowserHost& host = tab->Browser()->Host();
  ASSERT_TRUE(WebWaitUntil([&] { return !host.Busy() && !host.Frames().empty() && host.Frames()[0].Complete; }));
  EXPECT_EQ(host.URL(), url);
  EXPECT_EQ(tab->URL(), url);
  EXPECT_EQ(Frame->UrlBox().Text().toStdString(), url);
  EXPECT_EQ(Frame->Strip().tabText(1).toStdString(), url);
  EXPECT_EQ(host.Frames()[0].URL, url);
  for (const std::string& caption : captions) EXPECT_EQ(caption.find("chrome-error"), std::string::npos) << caption;
  std::vector<std::string> titles;
  int current = -1;
  ASSERT_TRUE(host.GetEntries(urls, titles, current));
  EXPECT_EQ(urls.back(), url) << "the travel log too";
  EXPECT_FALSE(BodyText(*tab).empty()) << "the engine's error page stays";
}

// A link opened in a new tab from the page menu: from its first drawing on
// the new tab's caption and the address box show the link's address (the
// engine asks about the navigation only later), then the page's title;
// never "(Empty)" or an empty box in between.
TEST_F(ViewerWeb, ANewTabShowsItsAddressFromItsFirstDrawing) {
  const std::string target = "corvallumen://test/target.htm";
  ProgramPages()[target] = {"text/html", "<title>Target</title><p>target</p>"};
  ProgramPages()["corvallumen://test/links.htm"] = {
      "text/html", "<title>Links</title><body style=\"margin:0\"><a href=\"" + target +
                       "\" style=\"display:block;height:300px\">the target</a></body>"};
  TBrowserTabSheet* links = Frame->GoUrl("corvallumen://test/links.htm", kGoNewTab);
  ASSERT_TRUE(Loaded(links, "Links"));
  THtmlViewerFrame& frame = *Frame;
  struct TDrawings : QObject {
    THtmlViewerFrame& Frame;
    int NewIndex;
    std::vector<std::string> Captions, Addresses;
    TDrawings(THtmlViewerFrame& frame, int index) : Frame(frame), NewIndex(index) {}
    bool eventFilter(QObject* object, QEvent* event) override {
      if (event->type() != QEvent::Paint || Frame.Strip().count() <= NewIndex) return false;
      if (object == &Frame.Strip()) Captions.push_back(Frame.Strip().tabText(NewIndex).toStdString());
      if (object == Frame.UrlBox().lineEdit()) Addresses.push_back(Frame.UrlBox().Text().toStdString());
      return false;
    }
  } drawings(frame, frame.Strip().count());
  frame.Strip().installEventFilter(&drawings);
  frame.UrlBox().lineEdit()->installEventFilter(&drawings);
  ASSERT_TRUE(OpenLinkInNewTab(*links, QPoint(100, 100)));
  ASSERT_EQ(frame.BrowserTabCount(), 2);
  TBrowserTabSheet* opened = frame.CurrentBrowserTab();
  ASSERT_NE(opened, links);
  ASSERT_TRUE(Loaded(opened, "Target"));
  ASSERT_TRUE(WebWaitUntil([&] { return !drawings.Captions.empty() && drawings.Captions.back() == "Target"; }));
  frame.Strip().removeEventFilter(&drawings);
  frame.UrlBox().lineEdit()->removeEventFilter(&drawings);
  EXPECT_EQ(drawings.Captions.front(), target);
  for (const std::string& caption : drawings.Captions)
    EXPECT_TRUE(caption == target || caption == "Target") << caption;
  ASSERT_FALSE(drawings.Addresses.empty());
  for (const std::string& address : drawings.Addresses) EXPECT_EQ(address, target);
}

// Tabs opened from a page's links through the page menu: once a tab's page
// is drawn the engine makes the next tab's view ahead; the next tab takes
// that view and no other tab gets it, and every tab shows its own page.
// Closing the window with a view waiting frees the view and its page.
TEST_F(ViewerWeb, ANewTabTakesTheViewMadeAheadAndShowsItsOwnPage) {
  auto* engine = dynamic_cast<TWebEngine*>(Engine().get());
  ASSERT_NE(engine, nullptr);
  struct TTarget {
    std::string Url, Title, Text;
  };
  const std::vector<TTarget> targets = {{"corvallumen://test/ahead-a.htm", "Ahead A", "page a"},
                                        {"corvallumen://test/ahead-b.htm", "Ahead B", "page b"},
                                        {"corvallumen://test/ahead-c.htm", "Ahead C", "page c"}};
  std::string links = "<title>Ahead</title><body style=\"margin:0\">";
  for (const TTarget& target : targets) {
    ProgramPages()[target.Url] = {"text/html", "<title>" + target.Title + "</title><p>" + target.Text + "</p>"};
    links += "<a href=\"" + target.Url + "\" style=\"display:block;height:100px\">" + target.Title + "</a>";
  }
  ProgramPages()["corvallumen://test/ahead.htm"] = {"text/html", links + "</body>"};
  TBrowserTabSheet* from = Frame->GoUrl("corvallumen://test/ahead.htm", kGoNewTab);
  ASSERT_TRUE(Loaded(from, "Ahead"));
  std::vector<TBrowserTabSheet*> opened;
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i].Url);
    ASSERT_TRUE(WebWaitUntil([&] { return engine->TabViewWaiting() != nullptr; })) << "no view made ahead";
    QWidget* ahead = engine->TabViewWaiting();
    for (TBrowserTabSheet* tab : opened) EXPECT_NE(tab->Browser()->Widget(), ahead) << "a view of an open tab";
    // The page with the links becomes current again through its tab.
    const QRect fromTab = Frame->Strip().tabRect(Frame->IndexOfTab(from));
    QTest::mouseClick(&Frame->Strip(), Qt::LeftButton, {}, fromTab.center());
    ASSERT_TRUE(WebWaitUntil([&] { return Frame->CurrentBrowserTab() == from; }));
    ASSERT_TRUE(OpenLinkInNewTab(*from, QPoint(50, 50 + 100 * int(i))));
    TBrowserTabSheet* tab = Frame->CurrentBrowserTab();
    ASSERT_NE(tab, from);
    EXPECT_EQ(tab->Browser()->Widget(), ahead);
    EXPECT_NE(engine->TabViewWaiting(), ahead);
    ASSERT_TRUE(Loaded(tab, targets[i].Title));
    EXPECT_EQ(BodyText(*tab), targets[i].Text);
    // The view made ahead at the size of the tab that asked for it fills its
    // own tab as the first tab's view does.
    EXPECT_EQ(tab->Browser()->Widget()->size(), from->Browser()->Widget()->size());
    opened.push_back(tab);
  }
  ASSERT_EQ(Frame->BrowserTabCount(), int(targets.size()) + 1);
  for (size_t i = 0; i < opened.size(); ++i) EXPECT_EQ(BodyText(*opened[i]), targets[i].Text);
  ASSERT_TRUE(WebWaitUntil([&] { return engine->TabViewWaiting() != nullptr; }));
  QPointer<QWebEngineView> waiting = engine->TabViewWaiting();
  QPointer<QWebEnginePage> page = waiting->page();
  ASSERT_FALSE(page.isNull());
  Frame.reset();
  EXPECT_TRUE(waiting.isNull());
  EXPECT_TRUE(page.isNull());
  EXPECT_EQ(engine->TabViewWaiting(), nullptr);
}

TEST_F(ViewerWeb, ZoomScalesThePage) {
  // The page writes its CSS width into its title whenever it changes.
  ProgramPages()["corvallumen://test/zoom.htm"] = {
      "text/html", "<title>w</title><script>function t(){document.title='w'+innerWidth}"
                   "onresize=t;onload=t;</script><p>zoom</p>"};
  TBrowserTabSheet* tab = Frame->GoUrl("corvallumen://test/zoom.htm", kGoNewTab);
  ASSERT_TRUE(tab);
  // The width at 100 % is read once the new tab's view has its final width:
  // on a busy machine the page reported the narrower view it was first
  // shown in, and the zoomed page was then no narrower than that.
  ASSERT_TRUE(WebWaitUntil([&] {
    return !tab->Browser()->Host().Busy() && tab->Title() == "w" + std::to_string(tab->Browser()->Widget()->width());
  })) << tab->Title() << " in a view " << tab->Browser()->Widget()->width() << " wide";
  const int normal = std::stoi(tab->Title().substr(1));
  Frame->SetTextSize(4);
  ASSERT_TRUE(WebWaitUntil([&] { return std::stoi(tab->Title().substr(1)) < normal; })) << tab->Title();
  const int large = std::stoi(tab->Title().substr(1));
  EXPECT_NEAR(double(normal) / large, 1.3, 0.05);
  Frame->SetTextSize(2);
  EXPECT_TRUE(WebWaitUntil([&] { return std::stoi(tab->Title().substr(1)) == normal; }));
}

// The engine takes the chosen set for pages that name none (its own
// detection of such pages may still decide); what is checked here is that
// the choice reaches the page's browser and reloads the page.
TEST_F(ViewerWeb, EncodingChoicesReloadThePage) {
  ProgramPages()["corvallumen://test/loads.htm"] = {
      "text/html", "<title>n</title><script>window.name=String((+window.name||0)+1);"
                   "document.title='n'+window.name;</script>"};
  TBrowserTabSheet* tab = Frame->GoUrl("corvallumen://test/loads.htm", kGoNewTab);
  ASSERT_TRUE(Loaded(tab, "n1"));
  int id = -1;
  for (int i = 0; i < 100 && id < 0; ++i)
    if (const TEncodingEntry* entry = EncodingOfCommand(kMenuFirstCodePage + i);
        entry && std::string(entry->Name) == "windows-1251")
      id = kMenuFirstCodePage + i;
  ASSERT_GE(id, 0);
  Frame->SelectEncoding(id);
  EXPECT_TRUE(Loaded(tab, "n2")) << tab->Title();
  Frame->SelectEncoding(kMenuAutoDetect);
  EXPECT_TRUE(Loaded(tab, "n3")) << tab->Title();
}

TEST_F(ViewerWeb, TheOnlyTabStaysAndCloseBrowsersBalancesTheBusyBracket) {
  std::vector<intptr_t> brackets;
  Hub.AddHook(hkModalState, MakeHookFn(this, nullptr, [&](int32_t, intptr_t data, const std::string&) {
                brackets.push_back(data);
              }));
  ProgramPages()["corvallumen://test/a.htm"] = {"text/html", "<title>A</title>"};
  TBrowserTabSheet* tab = Frame->GoUrl("corvallumen://test/a.htm", kGoNewTab);
  ASSERT_TRUE(Loaded(tab, "A"));
  AnswerNextModal(QMessageBox::Ok);
  Frame->CloseWindow2(tab, false);
  EXPECT_EQ(Frame->BrowserTabCount(), 1);
  Frame->GoUrl("corvallumen://test/a.htm", kGoBackground);
  Frame->CloseBrowsers();
  EXPECT_EQ(Frame->BrowserTabCount(), 0);
  Frame.reset();  // the hook above records into this test's list
  int balance = 0;
  for (intptr_t delta : brackets) balance += int(delta);
  EXPECT_EQ(balance, 0);
}

}  // namespace

int main(int argc, char** argv) { return RunWebEngineTests(argc, argv, Engine(), ServeTestPages); }
