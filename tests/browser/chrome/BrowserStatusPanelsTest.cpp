/*
 * Draws the browser's status bar into an image and compares its pixels with the pictures and
 * colours each state should give. The panels object sets up the bar's panels and answers their
 * drawing, asking the host for the security defaults and the page age. Tests change a state
 * through a setter or the fake host, grab the bar again and look inside the panel's rectangle. The
 * collaboration, security and ClipPad rectangles are stored while drawing, so a grab has to come
 * before they are read.
 */
#include "browser/chrome/BrowserStatusPanels.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "browser/chrome/CWebStatusBar.h"
#include "ui/pictures/images.h"

namespace {

// The host's two answers are plain fields, so a test can change them between two grabs without
// telling the panels.
class FakeStatusPanelsHost : public IStatusPanelsHost {
 public:
  bool UsesEngineSecurityDefaults() const override { return EngineDefaults; }
  QString CurrentPageAge() const override { return PageAge; }
  bool EngineDefaults = true;
  QString PageAge;
};

// Whether every opaque pixel of the image is shown at the top-left point.
bool ImageShownAt(const QImage& shown, const QImage& image, QPoint topLeft) {
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // Pixels that are not fully opaque blend with the background and can't be compared exactly,
      // so they are skipped.
      if (qAlpha(pixel) != 255) continue;
      ++opaque;
      if (shown.pixel(topLeft.x() + x, topLeft.y() + y) != pixel) return false;
    }
  // An image without a single opaque pixel counts as not shown; otherwise it would match anywhere.
  return opaque > 0;
}

bool AllOneColour(const QImage& shown, const QRect& rect, QRgb colour) {
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (shown.pixel(x, y) != colour) return false;
  return true;
}

class BrowserStatusPanels : public testing::Test {
 protected:
  void SetUp() override { bar.resize(500, 19); }
  QImage Shown() { return bar.grab().toImage(); }
  QRgb Face() const { return bar.palette().button().color().rgb(); }
  TWebStatusBar bar;
  FakeStatusPanelsHost host;
  // Must stay below bar and host: it is built from both, and members are constructed in the order
  // of their declaration.
  TBrowserStatusPanels panels{bar, host};
};

}  // namespace

TEST_F(BrowserStatusPanels, SevenPanelsWithTheirWidthsBevelsStylesAndHints) {
  const struct {
    int Width;
    TStatusPanelBevel Bevel;
    TStatusPanelStyle Style;
    const char* Hint;
  } expected[] = {
      {18, TStatusPanelBevel::None, TStatusPanelStyle::OwnerDraw, "Click to view collaboration dialog"},
      {18, TStatusPanelBevel::None, TStatusPanelStyle::OwnerDraw, "Click to review your Security Settings for this project|"},
      {30, TStatusPanelBevel::Lowered, TStatusPanelStyle::OwnerDraw, ""},
      {0, TStatusPanelBevel::Lowered, TStatusPanelStyle::OwnerDraw, ""},
      {98, TStatusPanelBevel::Lowered, TStatusPanelStyle::OwnerDraw, "|View meta tag data for the current web page if available"},
      {19, TStatusPanelBevel::None, TStatusPanelStyle::OwnerDraw,
       "Drag and drop text or URLs here, to save in your ClipPad for later use (click to view ClipPad)"},
      {20, TStatusPanelBevel::None, TStatusPanelStyle::Text, ""},
  };
  // A fatal check, because the loop below reads seven panels by index.
  ASSERT_EQ(bar.Panels().Count(), 7);
  for (int i = 0; i < 7; ++i) {
    const TWebStatusPanel& panel = bar.Panels().Items(i);
    EXPECT_EQ(panel.Width(), expected[i].Width) << i;
    EXPECT_EQ(panel.Bevel(), expected[i].Bevel) << i;
    EXPECT_EQ(panel.Style(), expected[i].Style) << i;
    EXPECT_EQ(panel.Hint(), QString(expected[i].Hint)) << i;
  }
}

TEST_F(BrowserStatusPanels, CollabImageFollowsOtherUsersAndItsRectangleIsStored) {
  EXPECT_TRUE(panels.CollabPanelRect().isEmpty()) << "nothing stored before the first drawing";
  QImage shown = Shown();
  const QRect rect = bar.PanelRect(TBrowserStatusPanels::kCollab);
  // The grab above filled this in: the rectangle was empty until the first drawing.
  EXPECT_EQ(panels.CollabPanelRect(), rect);
  EXPECT_TRUE(ImageShownAt(shown, MenuImages().Image(28), rect.topLeft()));
  panels.SetOtherUsersConnected(true);
  EXPECT_EQ(panels.CollabIcon(), 33);
  shown = Shown();
  EXPECT_TRUE(ImageShownAt(shown, MenuImages().Image(33), rect.topLeft()));
  // Proves that the new picture replaced the old one, and that the two pictures can be told apart
  // by this comparison.
  EXPECT_FALSE(ImageShownAt(shown, MenuImages().Image(28), rect.topLeft()));
}

TEST_F(BrowserStatusPanels, SecurityImageOnlyOnceTheUsersSettingsArrived) {
  const QRect rect = bar.PanelRect(TBrowserStatusPanels::kSecurity);
  EXPECT_TRUE(AllOneColour(Shown(), rect, Face()));
  EXPECT_EQ(panels.SecurityPanelRect(), rect) << "stored even while empty, for clicks";
  panels.SetUserGuiLoaded(true);
  EXPECT_TRUE(ImageShownAt(Shown(), ProjectImages().Image(67), rect.topLeft()));
  // No setter is called here: the drawing itself must ask the host again, and the picture changes
  // from 67 to 66.
  host.EngineDefaults = false;
  EXPECT_TRUE(ImageShownAt(Shown(), ProjectImages().Image(66), rect.topLeft()));
  panels.SetUserGuiLoaded(false);
  EXPECT_TRUE(AllOneColour(Shown(), rect, Face()));
}

TEST_F(BrowserStatusPanels, StatusTextIsTheApplicationHintElseTheTabStatus) {
  // The wider panel gives the texts room, so that different texts give different pixels.
  bar.Panels().Items(TBrowserStatusPanels::kStatusText).SetWidth(200);
  auto statusPart = [&] { return Shown().copy(bar.PanelRect(TBrowserStatusPanels::kStatusText)); };
  const QImage empty = statusPart();
  panels.SetTabStatusText("Done");
  const QImage tabStatus = statusPart();
  EXPECT_NE(tabStatus, empty);
  panels.SetApplicationHint("Open a new tab");
  const QImage hint = statusPart();
  EXPECT_NE(hint, tabStatus);
  panels.SetApplicationHint("");
  // The tab status was kept while the hint covered it, so clearing the hint brings back the same
  // picture.
  EXPECT_EQ(statusPart(), tabStatus);
}

TEST_F(BrowserStatusPanels, SecureIconOnlyWhileThePanelHasAWidth) {
  EXPECT_EQ(bar.Panels().Items(TBrowserStatusPanels::kSecure).Width(), 0);
  panels.ShowSecureIcon(true);
  EXPECT_EQ(bar.Panels().Items(TBrowserStatusPanels::kSecure).Width(), 16);
  const QRect rect = bar.PanelRect(TBrowserStatusPanels::kSecure);
  // The panel's bevel clips the image's edges: its inner part is what shows.
  const QImage shown = Shown();
  const QImage image = ProjectImages().Image(65);
  int matched = 0;
  // Walks the panel's rectangle and not the whole image, comparing opaque pixels; the count
  // afterwards guards against a loop that compared nothing.
  for (int y = 0; y < rect.height(); ++y)
    for (int x = 0; x < rect.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) {
        EXPECT_EQ(shown.pixel(rect.left() + x, rect.top() + y), image.pixel(x, y));
        ++matched;
      }
  EXPECT_GT(matched, 0);
  panels.ShowSecureIcon(false);
  EXPECT_EQ(bar.Panels().Items(TBrowserStatusPanels::kSecure).Width(), 0);
}

TEST_F(BrowserStatusPanels, PageTagsButtonOnlyWithATooltipPart) {
  const QRect rect = bar.PanelRect(TBrowserStatusPanels::kPageAge);
  const QImage tagsImage = ProjectImages().Image(10);
  // The default hint has only a long part: no button, no text without an age.
  EXPECT_TRUE(AllOneColour(Shown(), rect, Face()));

  // The default hint starts with the bar sign, so its short part is empty. Dropping that character
  // and putting "Meta tags|" in front keeps the long part and adds a short one, which makes the
  // button appear.
  panels.SetPageTagsHint("Meta tags|" + TBrowserStatusPanels::DefaultPageTagsHint().mid(1));
  const QImage noAge = Shown();
  EXPECT_TRUE(ImageShownAt(noAge, tagsImage, rect.topLeft()));
  // Skips the first 16 pixels, where the picture stands, so that only the text can break the plain
  // colour.
  EXPECT_FALSE(AllOneColour(noAge, rect.adjusted(16, 0, 0, 0), Face())) << "\"Page tags...\" is written";

  host.PageAge = "3 day(s) old";
  const QImage withAge = Shown();
  EXPECT_TRUE(ImageShownAt(withAge, tagsImage, rect.topLeft()));
  EXPECT_NE(withAge.copy(rect), noAge.copy(rect)) << "the age replaces \"Page tags...\"";

  panels.SetPageTagsHint(TBrowserStatusPanels::DefaultPageTagsHint());
  const QImage ageOnly = Shown();
  EXPECT_FALSE(ImageShownAt(ageOnly, tagsImage, rect.topLeft()));
  // The age is still written without the button, so the two depend on separate conditions.
  EXPECT_FALSE(AllOneColour(ageOnly, rect, Face()));
}

TEST_F(BrowserStatusPanels, ClipPadImageFollowsItsTextAndHidesWhenUnavailable) {
  QImage shown = Shown();
  const QRect rect = bar.PanelRect(TBrowserStatusPanels::kClipPad);
  EXPECT_EQ(panels.ClipPadPanelRect(), rect);
  EXPECT_TRUE(ImageShownAt(shown, MenuImages().Image(34), rect.topLeft()));
  panels.SetClipPadHasText(true);
  EXPECT_EQ(panels.ClipPadIcon(), 44);
  EXPECT_TRUE(ImageShownAt(Shown(), MenuImages().Image(44), rect.topLeft()));
  panels.SetClipPadAvailable(false);
  EXPECT_EQ(bar.Panels().Items(TBrowserStatusPanels::kClipPad).Width(), 0);
  EXPECT_TRUE(panels.ClipPadPanelRect().isEmpty()) << "a hidden panel takes no drops";
  // Draws once more to prove that painting does not store a rectangle again for the hidden panel.
  Shown();
  EXPECT_TRUE(panels.ClipPadPanelRect().isEmpty());
}
