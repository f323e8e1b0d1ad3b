// The snippet preview panel on the scripted engine: the page it builds,
// served from memory in the display browser; the labels' texts and places;
// the hub events of its clicks and links; forgetting the snippet.
#include "browser/chrome/SnippetPreview.h"
#include "ui/forms/FBase.h"

#include <gtest/gtest.h>

#include <QMessageBox>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "FakeBrowserEngine.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumSnippets.h"
#include "platform/Messages.h"
#include "snippets/PageSanitiser.h"
#include "web/tab/CWebBrowser2.h"

namespace {

// A preview panel on the fake engine with a hub that records its events. The panel is declared
// after the engine, the hub and the record because it is built from the first two and must be
// destroyed before them.
struct PreviewWorld {
  TFakeEngine Engine;
  THooks Hub{MainHubFirst, MainHubLast};
  std::vector<std::tuple<int32_t, intptr_t, std::string>> Fired;
  TSnippetPreview Panel{Engine, Hub};
  int Layouts = 0;

  PreviewWorld() {
    // The event number doubles as the hook's tag, which keeps the two hooks of this one owner
    // apart.
    for (int32_t number : {hkOpenURL, hkSnippetBox})
      Hub.AddHook(number, MakeHookFn(this, reinterpret_cast<void*>(intptr_t(number)),
                                     [this](int32_t code, intptr_t data, const std::string& text) {
                                       Fired.emplace_back(code, data, text);
                                     }));
    // Only category 7 has a name of its own; PreviewSnippet uses that id.
    Panel.CategoryName = [](int32_t id) { return id == 7 ? std::string("Lasers") : std::string("Unknown"); };
    Panel.OnLayoutChanged = [this] { ++Layouts; };
    Panel.resize(600, 300);
    Panel.show();
  }
  // The cast holds because the panel's browser is built on the fake engine above.
  TFakeHost& Host() { return static_cast<TFakeHost&>(Panel.Browser().Host()); }
  // The page the display browser shows (the fake keeps it as the frame's text).
  // The page's text once the host has shown it; with `expected`, once it is
  // that page (a busy machine may still show the one before). Waits by a
  // deadline, not by a count of turns.
  std::string ShownHtml(const std::string& expected = {}) {
    std::string html;
    ProcessMessagesUntil(
        [&] {
          // While the host is busy or has no frame there is nothing to ask, so the wait goes round
          // again.
          if (Host().Busy() || Host().Frames().empty()) return false;
          bool answered = false;
          Host().CallFrame(Host().Frames().at(0).Id, "text", [&](bool, const std::string& text) {
            html = text;
            answered = true;
          });
          // The frame answers through a callback that may come later, so an inner wait runs until
          // it has been called.
          ProcessMessagesUntil([&] { return answered; }, 5000);
          return expected.empty() || html == expected;
        },
        10000);
    // After a timeout this is the last text read, so the caller's comparison fails and shows what
    // was there instead.
    return html;
  }
  // Sends a press and a release straight to the widget. sendEvent returns after the widget has
  // handled the event, so direct effects of the click are visible right after this call.
  void Click(QWidget& widget) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
  }
};

TEnumSnippet PreviewSnippet() {
  TEnumSnippet snippet;
  snippet.Id = 42;
  snippet.Caption = "Laser cutting";
  snippet.CategoryId = 7;
  snippet.SourceUrl = "http://127.0.0.1/source";
  snippet.Content = "<b>cut</b>";
  return snippet;
}

}  // namespace

TEST(SnippetPreview, PageWrapsTheSnippetTextOrIsAnEmptyWhitePage) {
  const std::string head =
      "<HTML><BODY bgcolor=\"#FFFFFF\" topmargin=\"0\" leftmargin=\"0\" rightmargin=\"0\" bottommargin=\"0\">";
  EXPECT_EQ(SnippetPreviewHtml("<i>x</i>"),
            head + "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\" border=\"0\">"
                   "<tr bgcolor=\"#FFFFFF\"><td><i>x</i></td></tr></table></body></html>");
  // An empty text leaves out the whole table, not just the content of its cell.
  EXPECT_EQ(SnippetPreviewHtml(""), head + "</body></html>");
}

TEST(SnippetPreview, TitleIsCutAtFiftyCharactersNotBytes) {
  const std::string fifty(50, 'a');
  const std::string umlauts = [] {
    std::string text;
    // 51 characters of two bytes each make 102 bytes. Cutting after 50 characters keeps 100 bytes,
    // hence the substr(0, 100) below; a cut at 50 bytes would keep only 25 of them. The plain
    // title of exactly 50 stays whole, and one character more brings the dots.
    for (int i = 0; i < 51; ++i) text += "\xC3\xBC";  // ü
    return text;
  }();
  struct TCase {
    std::string Title, Shown;
  };
  for (const TCase& c : {TCase{"", ""}, TCase{fifty, fifty}, TCase{fifty + "b", fifty + " ..."},
                         TCase{umlauts, umlauts.substr(0, 100) + " ..."}})
    EXPECT_EQ(SnippetPreviewTitle(c.Title), c.Shown) << c.Title;
}

TEST(SnippetPreview, ShowsTheSnippetInTheDisplayBrowserWithItsLabels) {
  PreviewWorld w;
  const TEnumSnippet snippet = PreviewSnippet();
  w.Panel.ShowSnippetPreview(&snippet);
  // The expected page is built with the same sanitiser and page builder, so this checks that the
  // panel uses both and not what they produce.
  EXPECT_EQ(w.ShownHtml(), SnippetPreviewHtml(SanitiseSnippetHtml(snippet.Content)));
  EXPECT_EQ(w.Host().URL(), w.Panel.Browser().DisplayUrl()) << "served from memory, never a file";
  EXPECT_EQ(w.Panel.CaptionLabel().text(), "Snippet:");
  EXPECT_EQ(w.Panel.TitleLabel().text(), "Laser cutting");
  EXPECT_EQ(w.Panel.CategoryLabel().text(), "(category \"Lasers\")");
  EXPECT_EQ(w.Panel.TitleLabel().textFormat(), Qt::PlainText) << "a title is no markup";
  // Each label as wide as its text, 4 pixels after the one before.
  const QLabel& caption = w.Panel.CaptionLabel();
  const QLabel& title = w.Panel.TitleLabel();
  EXPECT_EQ(title.width(), title.sizeHint().width());
  EXPECT_EQ(title.x(), caption.x() + caption.width() + TSnippetPreview::kLabelGap);
  EXPECT_EQ(w.Panel.CategoryLabel().x(), title.x() + title.width() + TSnippetPreview::kLabelGap);
  EXPECT_EQ(w.Panel.SnippetId(), 42);
  EXPECT_EQ(w.Panel.SnippetUrl(), "http://127.0.0.1/source");
  // Showing one snippet must report one layout change, not one for each label.
  EXPECT_EQ(w.Layouts, 1);
}

TEST(SnippetPreview, ActiveContentOfTheSnippetNeverReachesThePanel) {
  PreviewWorld w;
  TEnumSnippet snippet = PreviewSnippet();
  snippet.Content = "<b>kept</b><script>alert(1)</script><img src=\"x.gif\" onerror=\"alert(2)\">"
                    "<a href=\"javascript:alert(3)\">j</a><iframe src=\"http://127.0.0.1/\"></iframe>";
  w.Panel.ShowSnippetPreview(&snippet);
  const std::string shown = w.ShownHtml();
  // The harmless part has to survive, otherwise an empty page would pass the checks below. The
  // sanitiser writes its tag name in capitals.
  EXPECT_NE(shown.find("<B>kept</B>"), std::string::npos) << shown;
  for (const char* active : {"<script", "onerror", "javascript:", "<iframe"})
    EXPECT_EQ(shown.find(active), std::string::npos) << active << " in " << shown;
}

TEST(SnippetPreview, ClicksAndLinksGoToTheSnippetBoxAndNewTabs) {
  PreviewWorld w;
  w.Click(w.Panel.CaptionLabel());
  EXPECT_TRUE(w.Fired.empty()) << "nothing shown, nothing to open";

  TEnumSnippet snippet = PreviewSnippet();
  snippet.Content = "<a href=\"http://127.0.0.1/linked\">go</a>";
  w.Panel.ShowSnippetPreview(&snippet);
  // Waits until this exact page is shown, because the simulated link click below needs its frame
  // and its link.
  w.ShownHtml(SnippetPreviewHtml(SanitiseSnippetHtml(snippet.Content)));
  w.Click(w.Panel.CaptionLabel());
  w.Click(w.Panel.TitleLabel());
  w.Host().SimulateLinkClick(w.Host().Frames().at(0).Id);
  // The link's event may arrive later than those of the labels, so the test waits for three events
  // or the deadline.
  ProcessMessagesUntil([&] { return w.Fired.size() >= 3; }, 10000);
  // In click order: the caption sends the snippet's id, the title opens the source address, and
  // the link opens its own target.
  const std::vector<std::tuple<int32_t, intptr_t, std::string>> expected = {
      {0x80C0, 42, ""}, {hkOpenURL, 1, "http://127.0.0.1/source"}, {hkOpenURL, 1, "http://127.0.0.1/linked"}};
  EXPECT_EQ(w.Fired, expected);
  EXPECT_EQ(w.Host().URL(), w.Panel.Browser().DisplayUrl()) << "the panel never leaves its page";

  // A link to a local file or another scheme loses its address: clicking
  // its text goes nowhere and asks nothing.
  for (const std::string target : {"file:///etc/passwd", "corvallumen://display/other.htm", "qdlfile://x"}) {
    w.Fired.clear();
    snippet.Content = "<a href=\"" + target + "\">go</a>";
    w.Panel.ShowSnippetPreview(&snippet);
    const std::string shown = SnippetPreviewHtml(SanitiseSnippetHtml(snippet.Content));
    // The page of the previous target may still be showing. Waiting for the exact new one makes
    // sure the click hits the link under test.
    ASSERT_EQ(w.ShownHtml(shown), shown) << target;
    EXPECT_EQ(shown.find(target), std::string::npos) << target;
    w.Host().SimulateLinkClick(w.Host().Frames().at(0).Id);
    // No event is expected, so there is no condition to wait for. Twenty turns of up to 10
    // milliseconds give an unwanted one the chance to appear.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(w.Fired.empty()) << target << ": " << (w.Fired.empty() ? "" : std::get<2>(w.Fired.front()));
    EXPECT_EQ(w.Host().URL(), w.Panel.Browser().DisplayUrl()) << target;
  }

  w.Panel.ShowSnippetPreview(nullptr);
  EXPECT_EQ(w.Panel.SnippetId(), 0);
  EXPECT_EQ(w.Panel.SnippetUrl(), "");
  EXPECT_EQ(w.Panel.TitleLabel().text(), "");
  // One layout for the first snippet, three for the targets in the loop and one for clearing make
  // five.
  EXPECT_EQ(w.Layouts, 5);
  w.Fired.clear();
  // The source address was forgotten with the snippet, so the title has nothing left to open.
  w.Click(w.Panel.TitleLabel());
  EXPECT_TRUE(w.Fired.empty());
}
