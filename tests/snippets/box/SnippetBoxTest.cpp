// The snippet box on screen (offscreen): its picture and edge under real
// mouse input, the drag animation, the drop target fed by real drag events,
// and the category menu the drop opens.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimerEvent>

#include "testsupport/LiveClient.h"
#include "snippets/SnippetBox.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/forms/FBase.h"

namespace {

using TCategoryList = std::vector<std::pair<std::string, int32_t>>;

// A box whose drop menu offers a fixed list.
class TListedBox : public TSnippetBox {
 public:
  // Set by a test before it drops something; the override returns a copy of it, so later changes
  // show only in menus built afterwards.
  TCategoryList Categories;
  TCategoryList MenuCategories() const override { return Categories; }
};

struct TMenuEntry {
  std::string Text;
  int32_t Tag;
};

// Flattens one menu level for comparison. A separator is shown as "-", and an entry that carries
// no data gets tag 0, because an empty variant converts to 0. Submenus are not entered; callers
// pass them separately.
std::vector<TMenuEntry> Entries(const QMenu& menu) {
  std::vector<TMenuEntry> out;
  for (QAction* action : menu.actions())
    out.push_back({action->isSeparator() ? "-" : action->text().toStdString(), action->data().toInt()});
  return out;
}

// Ids run downwards from 21 to 2, so a menu in name order proves that it was sorted. The padding
// makes name order equal id order: without it "Topic 10" would come before "Topic 2". Ids 0 and 1
// are left out because the menu never offers them.
TCategoryList TwentyCategories() {
  TCategoryList list;
  for (int32_t id = 21; id >= 2; --id) list.push_back({"Topic " + std::string(id < 10 ? "0" : "") + std::to_string(id), id});
  return list;
}

// Of the twenty categories, sixteen fill the top level and four go under "&More...". Index 0 holds
// id 2 and index 15 holds id 17, so the submenu starts at 18 and ends at 21.
TEST(SnippetCategoryMenu, SixteenToALevelThenMoreThenTheTwoFixedEntries) {
  QMenu menu;
  std::vector<int32_t> clicked;
  TSnippetBox::BuildCategoryMenu(menu, TwentyCategories(), [&](int32_t tag) { clicked.push_back(tag); });
  const auto top = Entries(menu);
  ASSERT_EQ(top.size(), 20u);  // 16 categories, "&More...", "-", two fixed entries
  for (int i = 0; i < 16; ++i) EXPECT_EQ(top[i].Tag, i + 2) << top[i].Text;  // sorted by name
  EXPECT_EQ(top[0].Text, "Topic 02");
  EXPECT_EQ(top[16].Text, "&More...");
  EXPECT_EQ(top[17].Text, "-");
  EXPECT_EQ(top[18].Text, "New Category...");
  EXPECT_EQ(top[18].Tag, kNewCategoryTag);
  EXPECT_EQ(menu.actions()[18]->property("menuPicture").toInt(), 18);
  EXPECT_EQ(top[19].Text, "Other Projects...");
  EXPECT_EQ(top[19].Tag, kOtherProjectsTag);
  EXPECT_EQ(menu.actions()[19]->property("menuPicture").toInt(), 38);
  QMenu* more = menu.actions()[16]->menu();
  ASSERT_NE(more, nullptr);
  const auto inner = Entries(*more);
  ASSERT_EQ(inner.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(inner[i].Tag, 18 + i);
  EXPECT_EQ(menu.actions()[3]->statusTip().toStdString(), "Adds snippet to category 'Topic 05'.");

  // A click on an entry of the shown menu reaches the handler with its id.
  menu.popup(QPoint(10, 10));
  // popup() returns before anyone has chosen, so the click has to wait until the menu is visible.
  ASSERT_TRUE(testsupport::Pump([&] { return menu.isVisible(); }));
  // Index 2 is "Topic 04", so the handler must receive 4, the category id, and not the position.
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.actions()[2]).center());
  ASSERT_TRUE(testsupport::Pump([&] { return !clicked.empty(); }));
  EXPECT_EQ(clicked, std::vector<int32_t>{4});
}

TEST(SnippetCategoryMenu, AmpersandsShowAsTypedAndTheFirstTwoIdsAreNeverOffered) {
  struct TCase {
    TCategoryList Categories;
    std::vector<std::string> Expected;
  };
  // Qt takes a single & in a menu text as a shortcut mark, so "R&D" has to be stored as "R&&D" to
  // be shown as typed. An empty list still gives the separator and the two fixed entries.
  const std::vector<TCase> cases = {
      {{{"R&D", 7}}, {"R&&D", "-", "New Category...", "Other Projects..."}},
      {{{"Unfiled", 0}, {"General", 1}, {"Optics", 9}}, {"Optics", "-", "New Category...", "Other Projects..."}},
      {{}, {"-", "New Category...", "Other Projects..."}},
  };
  for (const TCase& c : cases) {
    QMenu menu;
    TSnippetBox::BuildCategoryMenu(menu, c.Categories, [](int32_t) {});
    std::vector<std::string> texts;
    for (const auto& entry : Entries(menu)) texts.push_back(entry.Text);
    EXPECT_EQ(texts, c.Expected);
  }
  // A second build replaces the first.
  QMenu menu;
  TSnippetBox::BuildCategoryMenu(menu, TwentyCategories(), [](int32_t) {});
  // One category, a separator and two fixed entries make four; entries left from the first build
  // would raise the count.
  TSnippetBox::BuildCategoryMenu(menu, {{"Optics", 9}}, [](int32_t) {});
  EXPECT_EQ(menu.actions().size(), 4);
}

class SnippetBoxOnScreen : public ::testing::Test {
 protected:
  // The box is activated with the target manager before any drag is sent, and the test goes on
  // only once the window is exposed, because the mouse tests need it on screen.
  void SetUp() override {
    fBox.OnSnippetsClick = [this] { ++fClicks; };
    fBox.Activate(fTargets);
    fBox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fBox));
  }

  // Renders the widget itself and not the screen, so other windows cannot affect the pixels
  // compared.
  QImage Shot() { return fBox.grab().toImage(); }

  // Enter and drop `mime` on the box; the drop answer.
  bool Drag(const QMimeData& mime, bool drop) {
    const QPoint pos(10, 10);
    // sendEvent delivers the event before it returns, so the accepted flag can be read right after
    // the call.
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fBox, &enter);
    // Without a drop the drag stays open over the box; the caller ends it by sending a drag-leave
    // event.
    if (!drop) return enter.isAccepted();
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fBox, &move);
    QDropEvent dropped(QPointF(pos), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fBox, &dropped);
    return dropped.isAccepted();
  }

  // Delivers a timeout by hand, so the animation can be stepped without waiting out the interval.
  // The event carries the timer's own id because a QTimer compares it before it signals.
  void Tick() {
    QTimerEvent tick(fBox.AnimationTimer().timerId());
    QCoreApplication::sendEvent(&fBox.AnimationTimer(), &tick);
  }

  // Declared before the box so that it outlives it: the box was activated with this manager and is
  // destroyed first.
  TTargetManager fTargets;
  TListedBox fBox;
  int fClicks = 0;
};

TEST_F(SnippetBoxOnScreen, HotShowsARaisedEdgeAndPressedMovesThePictureOnePixel) {
  EXPECT_EQ(fBox.size(), QSize(20, 20));
  EXPECT_EQ(fBox.toolTip().toStdString(), kSnippetBoxHint);
  const QImage idle = Shot();
  // The card's corner is at (3, 4) of the picture; the edge runs along y 1.
  const QColor card = idle.pixelColor(3, 4);
  // Makes sure the sampled point is really painted, since the pressed and released checks compare
  // against this colour.
  EXPECT_NE(card.alpha(), 0);

  QTest::mouseMove(&fBox, QPoint(10, 10));
  ASSERT_TRUE(testsupport::Pump([&] { return fBox.Hot(); }));
  const QImage hot = Shot();
  const QRgb light = fBox.palette().color(QPalette::Light).rgb(), dark = fBox.palette().color(QPalette::Dark).rgb();
  // Light along the top and left and dark along the bottom make the edge look raised. The points
  // at 8 lie along the sides, away from the corners of the 20 by 20 box.
  EXPECT_EQ(hot.pixel(8, 1), light);
  EXPECT_EQ(hot.pixel(1, 8), light);
  EXPECT_EQ(hot.pixel(8, 18), dark);
  EXPECT_NE(idle.pixelColor(8, 1), hot.pixelColor(8, 1));

  QTest::mousePress(&fBox, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(fBox.Pressed());
  const QImage pressed = Shot();
  // The card's corner moves from (3, 4) to (4, 5). The press itself must not count as a click;
  // only the release raises the counter.
  EXPECT_EQ(pressed.pixelColor(4, 5), card);  // one pixel right and down
  EXPECT_EQ(fClicks, 0);

  QTest::mouseRelease(&fBox, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(fClicks, 1);
  EXPECT_FALSE(fBox.Pressed());
  EXPECT_EQ(Shot().pixelColor(3, 4), card);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&fBox, &leave);
  EXPECT_FALSE(fBox.Hot());
  // The whole image is compared, so any trace of the edge or of the shift left behind would fail
  // here.
  EXPECT_EQ(Shot(), idle);
}

TEST_F(SnippetBoxOnScreen, AnAcceptedDragAnimatesOneToSevenThenWrapsUnpainted) {
  EXPECT_EQ(fBox.AnimationTimer().interval(), 300);
  QMimeData html;
  html.setHtml("<p>Lasers <b>focus</b></p>");
  EXPECT_TRUE(Drag(html, false));
  EXPECT_TRUE(fBox.Animating());
  std::vector<int> shown = {fBox.ImageIndex()};
  // No event loop runs between these steps, so the real timer cannot slip in a tick of its own.
  // The value read after the drag enters plus nine ticks gives the ten entries compared below.
  for (int i = 0; i < 9; ++i) {
    Tick();
    shown.push_back(fBox.ImageIndex());
  }
  // 7 stays one tick (the wrap), then 1 is set silently and 2 follows.
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 7, 1, 2}));
  // Every picture differs from the idle one.
  const auto& pictures = SnippetBoxPictures();
  // Index 0 is the picture at rest, and 1 to 7 are the steps of the animation.
  ASSERT_EQ(pictures.size(), 8u);
  for (int i = 1; i < 8; ++i) EXPECT_NE(pictures[i], pictures[0]) << i;

  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&fBox, &leave);
  EXPECT_FALSE(fBox.Animating());
  EXPECT_EQ(fBox.ImageIndex(), 0);
}

TEST_F(SnippetBoxOnScreen, ADropOpensTheCategoryMenuAfterTheDragWithTheDroppedData) {
  // Given out of order on purpose: the menu sorts by name, so Claims with id 4 comes first and is
  // the entry clicked below.
  fBox.Categories = {{"Optics", 9}, {"Claims", 4}};
  std::vector<int32_t> chosen;
  fBox.OnCategoryChosen = [&](int32_t tag) { chosen.push_back(tag); };
  QMimeData html;
  html.setHtml("<p>Lasers</p>");
  html.setText("Lasers");
  EXPECT_TRUE(Drag(html, true));
  EXPECT_FALSE(fBox.Animating());
  EXPECT_EQ(fBox.ImageIndex(), 0);
  EXPECT_FALSE(fBox.CategoryMenu()->isVisible());  // not inside the drop
  // The drop only arranges for the menu, which appears once events are processed, after the drop
  // handler has returned.
  ASSERT_TRUE(testsupport::Pump([&] { return fBox.CategoryMenu()->isVisible(); }));
  EXPECT_TRUE(fBox.LastDrop().HasHtmlFormat);
  EXPECT_NE(fBox.LastDrop().HtmlFormat.find("<p>Lasers</p>"), std::string::npos);
  EXPECT_TRUE(fBox.LastDrop().HasText);
  EXPECT_FALSE(fBox.LastDrop().FromProgramPage);
  // This reference is used again after the second drop, so the test depends on the box refilling
  // one menu object and not creating another.
  QMenu& menu = *fBox.CategoryMenu();
  ASSERT_EQ(Entries(menu)[0].Text, "Claims");
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.actions()[0]).center());
  ASSERT_TRUE(testsupport::Pump([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<int32_t>{4});

  // With nothing to store the choice the menu still opens, its entries greyed.
  fBox.OnCategoryChosen = nullptr;
  EXPECT_TRUE(Drag(html, true));
  ASSERT_TRUE(testsupport::Pump([&] { return fBox.CategoryMenu()->isVisible(); }));
  for (QAction* entry : menu.actions())
    if (!entry->isSeparator()) EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString();
  // Closes the popup before the fixture destroys the box behind it.
  menu.close();
}

TEST_F(SnippetBoxOnScreen, DragsTheBoxCannotTakeAreRefused) {
  struct TCase {
    const char* Name;
    bool Html, OtherFormat, FromProgram, SnippetPages;
    bool Accepted;
  };
  // The rows separate two kinds of refusal: a format the box cannot use, and usable html dragged
  // from one of the snippet pages. The snippet-page row must stay last, because the check after
  // the loop uses the state and callbacks it leaves in the box.
  const TCase cases[] = {
      {"html from another program", true, false, false, false, true},
      {"html from a page of the program", true, false, true, false, true},
      {"neither html nor text", false, true, false, false, false},
      {"html from a snippet page", true, false, true, true, false},
  };
  for (const TCase& c : cases) {
    fBox.DragFromProgram = [&] { return c.FromProgram; };
    fBox.ShowsSnippetPages = [&] { return c.SnippetPages; };
    fBox.CurrentPageUrl = [] { return std::string("http://127.0.0.1/page.htm"); };
    QMimeData mime;
    if (c.Html) mime.setHtml("<p>x</p>");
    if (c.OtherFormat) mime.setData("application/x-other", "x");
    EXPECT_EQ(Drag(mime, false), c.Accepted) << c.Name;
    EXPECT_EQ(fBox.Animating(), c.Accepted) << c.Name;
    // Ends this drag before the next row begins. The refusal is read after the leave, so it has to
    // outlast the drag that caused it.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&fBox, &leave);
    // Only the snippet-page row leaves a refusal text; the unknown format is turned away without
    // one.
    EXPECT_EQ(fBox.DropRefusal().empty(), !c.SnippetPages) << c.Name;
  }
  // The snippet-page drag: a menu message arriving anyway shows the refusal.
  std::string shown;
  // Must be in place before ShowDropMenu, because the message box is modal and the call would not
  // return until somebody answered it.
  AnswerNextModal([&](QDialog& box) {
    shown = static_cast<QMessageBox&>(box).text().toStdString();
    return int(QMessageBox::Ok);
  });
  fBox.ShowDropMenu();
  EXPECT_EQ(shown, kSnippetsPageRefusal);
  EXPECT_FALSE(fBox.CategoryMenu()->isVisible());
}

}  // namespace
