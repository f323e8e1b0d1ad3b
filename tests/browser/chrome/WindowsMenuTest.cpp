/*
 * Tests the Windows menu and the small helpers that supply captions, hints, panel widths and icons
 * around the main window. The menu object and the blinking glyph reach the outside through
 * callbacks, so the tests pass lambdas that supply captions or record calls. Most of the other
 * helpers turn their arguments into a value and are checked with literal input and output. In
 * captions a single ampersand marks the shortcut letter, which is why one in a title has to be
 * doubled.
 */
#include "browser/chrome/WindowsMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <map>

#include "browser/chrome/WindowIndicators.h"

namespace {

std::vector<QAction*> TabItemsOf(QMenu& menu) {
  std::vector<QAction*> items;
  // A tab's item carries the tab in its data; the fixed items and separators have none, which
  // tells them apart.
  for (QAction* item : menu.actions())
    if (item->data().isValid()) items.push_back(item);
  return items;
}

}  // namespace

TEST(WindowsMenu, ElevenTabsKeepTheirNumbersAndShortcutsAcrossOpenings) {
  QMenu menu;
  QAction* snapshots = menu.addAction("Spotkeeper Snapshots");
  menu.addSeparator();
  std::map<int, QString> captions;
  int activated = 0;
  TWindowsMenu windows(
      menu, [&](const QVariant& tab) { return TWindowItemText{captions[tab.toInt()], {}}; },
      [&](const QVariant& tab) { activated = tab.toInt(); });
  windows.SetSnapshotItems(snapshots, nullptr);
  for (int tab = 1; tab <= 11; ++tab) {
    // The caption is stored before the tab is added, because the text callback reads this map
    // whenever the menu asks.
    captions[tab] = QString("Tab %1").arg(tab);
    windows.AddTab(tab);
  }
  auto shown = [&] {
    std::vector<std::pair<QString, QString>> all;
    for (QAction* item : TabItemsOf(menu)) all.emplace_back(item->text(), item->shortcut().toString());
    return all;
  };
  const auto before = shown();
  ASSERT_EQ(before.size(), 11u);
  EXPECT_EQ(before[0], std::make_pair(QString("&1 Tab 1"), QString("Ctrl+1")));
  EXPECT_EQ(before[8].second, "Ctrl+9");
  // Ctrl and a digit reaches ten tabs, with 0 for the tenth. The eleventh has a number but no
  // shortcut.
  EXPECT_EQ(before[9], std::make_pair(QString("&10 Tab 10"), QString("Ctrl+0")));
  EXPECT_EQ(before[10], std::make_pair(QString("&11 Tab 11"), QString()));
  for (int i = 0; i < 2; ++i) {
    // Emitting the signal stands in for opening the menu. Doing it twice would reveal items that
    // are added or renumbered at each opening.
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(shown(), before) << "opening the menu shifts nothing";
  }
  windows.RemoveTab(1);
  EXPECT_EQ(shown()[0], std::make_pair(QString("&1 Tab 2"), QString("Ctrl+1")));
  EXPECT_EQ(shown()[9].second, "Ctrl+0") << "the eleventh moved up to tenth";
  // With tab 1 gone the items are tabs 2, 3 and 4 onwards, so index 2 must activate 4: an item
  // keeps its tab while its number changes.
  TabItemsOf(menu)[2]->trigger();
  EXPECT_EQ(activated, 4);

  windows.SetProjectOpen(false);
  EXPECT_FALSE(snapshots->isEnabled());
  windows.SetProjectOpen(true);
  EXPECT_TRUE(snapshots->isEnabled());
}

TEST(WindowsMenu, CaptionsDoubleAmpersandsNameEmptyTabsAndFitFortyLetters) {
  QMenu menu;
  const QFontMetrics metrics(menu.font());
  EXPECT_EQ(WindowItemCaption(1, "  R&D  ", metrics), "&1 R&&D");
  EXPECT_EQ(WindowItemCaption(2, " ", metrics), "&2 (Empty)");
  const QString longText(200, 'X');
  const QString caption = WindowItemCaption(3, longText, metrics);
  EXPECT_TRUE(caption.endsWith(QChar(0x2026))) << caption.toStdString();
  // The first three characters are the number prefix and are left out of the measure. The rest,
  // ellipsis included, may be no wider than forty X in the menu's font.
  EXPECT_LE(metrics.horizontalAdvance(caption.mid(3)), metrics.horizontalAdvance(QString(40, 'X')));
  // A cut never leaves half of a doubled ampersand before the ellipsis.
  for (int n = 20; n < 80; ++n) {
    const QString shown = WindowItemCaption(1, QString(n, '&'), metrics).mid(3);
    // Without the ellipsis only doubled ampersands remain, so an odd length would mean that a pair
    // was split.
    const QString body = shown.endsWith(QChar(0x2026)) ? shown.chopped(1) : shown;
    EXPECT_EQ(body.size() % 2, 0) << n;
  }
  // A page without a title shows its address in place of one.
  const TWindowItemText untitled = BrowserTabItemText("", "http://127.0.0.1/x");
  EXPECT_EQ(untitled.Text, "http://127.0.0.1/x");
  EXPECT_EQ(untitled.Hint, "http://127.0.0.1/x");
}

TEST(WindowIndicators, CaptionPanelWidthsAndMetaTagHint) {
  EXPECT_EQ(MainWindowCaption("Research"), "Research - Corvallumen Browser");
  EXPECT_EQ(MainWindowCaption(""), "Corvallumen Browser");

  const std::vector<int> widths = {18, 18, 0, 16, 90, 19};
  EXPECT_EQ(StatusPanelWidths(800, widths, false).Corner, 20);
  // The fixed panels take 161 in total, so with the corner's 20 the stretch panel gets 619. With
  // true the corner is 0 and the stretch panel gets 639.
  EXPECT_EQ(StatusPanelWidths(800, widths, false).Stretch, 800 - 18 - 18 - 16 - 90 - 19 - 20);
  EXPECT_EQ(StatusPanelWidths(800, widths, true).Corner, 0);
  EXPECT_EQ(StatusPanelWidths(800, widths, true).Stretch, 800 - 18 - 18 - 16 - 90 - 19);

  const std::map<QString, QString> page = {{"description", "A page"}, {"author", "<b>Ann</b>"}};
  // An empty optional means that the page lacks the tag, which differs from a tag with empty
  // content.
  auto meta = [&](const QString& name) -> std::optional<QString> {
    auto it = page.find(name);
    return it == page.end() ? std::nullopt : std::optional<QString>(it->second);
  };
  // Names are trimmed and empty ones skipped; robots is not on the page and gets no line. The
  // description comes first without being asked for, and the part behind the bar is carried over.
  EXPECT_EQ(MetaTagsHint(meta, " author , robots,", "Page tags|Click for the page's tags"),
            "Auto-detected meta tags on this web page:\r\ndescription: A page\r\nauthor: <b>Ann</b>"
            "|Click for the page's tags");
  EXPECT_EQ(MetaTagsHint(nullptr, "author", "old|long"), "|long") << "no frame: empty text, long part kept";
  EXPECT_EQ(MetaTagsHint(meta, "", "no bar"), "Auto-detected meta tags on this web page:\r\ndescription: A page");
}

TEST(WindowIndicators, ClipboardUrlsAndGoMenuCaptions) {
  EXPECT_TRUE(ClipboardHasUrl(" HTTP://x"));
  EXPECT_TRUE(ClipboardHasUrl("ftp://127.0.0.1/f"));
  EXPECT_FALSE(ClipboardHasUrl("mailto:a@b"));
  // The address has to begin the text, apart from leading spaces; one further on does not count.
  EXPECT_FALSE(ClipboardHasUrl("see http://x"));
  EXPECT_EQ(GoMenuUrlCaption("Clipboard URL", " http://127.0.0.1/p?q=1"), "Clipboard URL: 127.0.0.1/p?q=1");
  const QString longUrl = "http://127.0.0.1/" + QString(60, 'a');
  // The scheme is dropped before the cut at 50 characters, which leaves the 10 of the host and
  // slash plus 40 letters.
  EXPECT_EQ(GoMenuUrlCaption("URL", longUrl), "URL: " + ("127.0.0.1/" + QString(60, 'a')).left(50) + "...");
  // 10 + 39 characters put the emoji's two UTF-16 units at places 50 and 51, so a plain cut at 50
  // would fall between them.
  const QString emoji = "http://127.0.0.1/" + QString(39, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail";
  const QString cut = GoMenuUrlCaption("URL", emoji);
  EXPECT_FALSE(cut.chopped(3).back().isHighSurrogate()) << "a letter is never split";
}

TEST(WindowIndicators, SiteItemsGlyphBlinks62_62_61AndStopsWithoutItems) {
  std::vector<int> glyphs;
  std::vector<bool> timer;
  TSiteItemsGlyph glyph([&](int g) { glyphs.push_back(g); }, [&](bool on) { timer.push_back(on); });
  // Having no items at the start must not touch the timer, as it was never started; the recorded
  // list begins with true.
  glyph.Update(false);
  glyph.Update(true);
  glyph.Update(true);
  EXPECT_EQ(timer, (std::vector<bool>{true})) << "started once";
  // Six blinks make two rounds of 62, 62, 61. The second 62 of a round is not reported, so they
  // add four entries after 60 and 61.
  for (int i = 0; i < 6; ++i) glyph.Blink();
  EXPECT_EQ(glyphs, (std::vector<int>{60, 61, 62, 61, 62, 61}))
      << "each index set only when it changes: 62, 62, 61 twice";
  glyph.Update(false);
  EXPECT_EQ(glyphs.back(), 60);
  EXPECT_EQ(timer, (std::vector<bool>{true, false}));
}

TEST(WindowIndicators, FavoritesShowAReadableShortcutsTitleAndUrl) {
  QTemporaryDir dir;
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The file object is destroyed on return, which flushes and closes the file before the path is
    // used.
    return file.fileName();
  };
  EXPECT_EQ(FavoritesItemText(write("News.url", "[InternetShortcut]\r\nURL=http://127.0.0.1/news\r\n")),
            "News\r\nhttp://127.0.0.1/news|http://127.0.0.1/news");
  EXPECT_EQ(FavoritesItemText(write("Broken.url", "[InternetShortcut]\r\n\x01\x02garbage")), std::nullopt)
      << "a damaged shortcut is a plain file";
  // A line with an address is not enough: this text file is not treated as a shortcut.
  EXPECT_EQ(FavoritesItemText(write("notes.txt", "URL=http://127.0.0.1/")), std::nullopt);
}

TEST(WindowIndicators, AnalyzerTitlesAndReleasingSecondaryWindows) {
  EXPECT_EQ(KeywordAnalyzerTitle(3, true), "Keyword Page Analyzer - 3 project keyword(s)");
  EXPECT_EQ(KeywordAnalyzerTitle(0, false), "Keyword Page Analyzer - page not analyzed");

  QPointer<QWidget> later = new QWidget;
  // A second pointer is needed because ReleaseForm empties the one it is given, which alone would
  // not show whether the widget still exists.
  QPointer<QWidget> watch = later;
  ReleaseForm(later, false);
  EXPECT_TRUE(later.isNull()) << "the reference is emptied";
  EXPECT_FALSE(watch.isNull()) << "freed after its pending events";
  // No event loop runs here, so the deferred deletion has to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());

  QPointer<QWidget> now = new QWidget;
  watch = now;
  ReleaseForm(now, true);
  EXPECT_TRUE(watch.isNull()) << "freed at once while closing";
  QPointer<QWidget> none;
  ReleaseForm(none, true);  // nothing happens
}
