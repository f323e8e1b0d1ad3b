// The preview's arithmetic, case by case from its formulas: the fit width,
// the page rectangle and scroll limits of each mode, scrolling within the
// limits, the origin after a zoom at a point, the scroll bars, and MulDiv.
#include "documents/wp/PreviewLayout.h"
#include "documents/wp/WpUnits.h"

#include <gtest/gtest.h>

namespace {

// Checks the preview's geometry on plain numbers, with no window, control or printer. The
// functions build on the same figures: the width from PreviewFitWidth is the page width
// CalcPageRect gives in full mode, the limits from CalcPageRect bound ScrollTo and set the range
// in PreviewBars, and ZoomOrigin finds the new origin when the page size changes. Paper sizes are
// in twips, while client areas, pages and origins are in pixels. An 800 by 600 client with A4
// gives a page of 417 by 589 at 191, 5, and those values return in the later tables.
const QSize kA4(11906, 16837);
const QSize kA4Across(16837, 11906);

TEST(PreviewLayout, FitWidth) {
  const struct {
    QSize client, paper;
    // The page keeps 5 pixels free on each side, so 10 come off both client measures before the
    // tighter one decides. A client of 100 by 100 would leave 90 and is raised to 200.
    int width;
  } cases[] = {
      {{800, 600}, kA4, 417},         // the height limits: 11906 × 590 / 16837
      {{600, 1000}, kA4, 590},        // the width limits: client width - 10
      {{100, 100}, kA4, 200},         // never below 200
      {{800, 600}, kA4Across, 790},   // landscape in a wide client: width - 10
      {{500, 500}, {1000, 1000}, 490},  // equal fractions: the width
      {{1000, 500}, {1000, 1000}, 490}, // height-limited square
  };
  for (const auto& c : cases) EXPECT_EQ(PreviewFitWidth(c.client, c.paper), c.width) << c.client.width() << "x" << c.client.height();
}

TEST(PreviewLayout, PageRectAndLimitsByMode) {
  const struct {
    const char* name;
    TPreviewMode mode;
    bool portrait;
    int zoom;
    QSize client, paper;
    // Full mode drops this origin and centres the page: (800 - 417) / 2 = 191, with at least 5 on
    // each side. The other modes hand it back unchanged, even outside the limits, so keeping
    // within them is left to ScrollTo.
    QPoint origin;  // before
    QPoint expectOrigin;
    // The second side follows from the first by the paper's proportions, with the fraction
    // dropped. At zoom 4 the width is 4 × 417 = 1668 and the height 1668 × 16837 / 11906 = 2358,
    // not 4 × 589 = 2356.
    QSize page;
    // The first pair is the origin farthest right and down, the second the farthest left and up.
    // For zoom 4 that is 100, and 800 - 1668 - 100 = -968 across. A zoom below 1 counts as 1.
    TScrollLimits limits;
  } cases[] = {
      {"full", pm_Full, true, 4, {800, 600}, kA4, {0, 0}, {191, 5}, {417, 589}, {191, 5, 191, 5}},
      {"full-tiny", pm_Full, true, 4, {100, 100}, kA4, {9, 9}, {5, 5}, {200, 282}, {5, 5, 5, 5}},
      {"full-tall", pm_Full, true, 4, {600, 1000}, kA4, {0, 0}, {5, 83}, {590, 834}, {5, 83, 5, 83}},
      {"width-portrait", pm_Width, true, 4, {800, 600}, kA4, {3, 4}, {3, 4}, {800, 1131}, {0, 5, 0, -536}},
      {"width-landscape", pm_Width, false, 4, {800, 600}, kA4Across, {3, 4}, {3, 4}, {848, 600}, {5, 0, -53, 0}},
      {"zoom-4", pm_Zoom, true, 4, {800, 600}, kA4, {7, 8}, {7, 8}, {1668, 2358}, {100, 100, -968, -1858}},
      {"zoom-below-1", pm_Zoom, true, 0, {800, 600}, kA4, {0, 0}, {0, 0}, {417, 589}, {100, 100, 283, -89}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPageRect r = CalcPageRect(c.mode, c.portrait, c.zoom, c.client, c.paper, c.origin);
    EXPECT_EQ(r.Origin, c.expectOrigin);
    EXPECT_EQ(r.Page, c.page);
    EXPECT_EQ(r.Limits, c.limits);
  }
}

TEST(PreviewLayout, ScrollStaysWithinTheLimits) {
  const TScrollLimits zoomed{100, 100, -968, -1858};
  const TScrollLimits full{191, 5, 191, 5};
  const TScrollLimits widthPortrait{0, 5, 0, -536};
  // The page is narrower than the client, so the two horizontal limits are crossed, 100 and 283.
  // The second one wins: a wanted 0 and a wanted 500 both end at 283.
  const TScrollLimits smallPage{100, 100, 283, -89};
  const struct {
    QPoint wanted;
    TScrollLimits limits;
    QPoint origin;
  } cases[] = {
      {{0, 0}, zoomed, {0, 0}},          {{200, -5000}, zoomed, {100, -1858}}, {{-1000, 150}, zoomed, {-968, 100}},
      {{0, 0}, full, {191, 5}},          {{900, -900}, full, {191, 5}},        {{50, 20}, widthPortrait, {0, 5}},
      {{0, -600}, widthPortrait, {0, -536}}, {{0, 0}, smallPage, {283, 0}},    {{500, -500}, smallPage, {283, -89}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScrollTo(c.wanted, c.limits), c.origin) << c.wanted.x() << "," << c.wanted.y();
}

TEST(PreviewLayout, ZoomKeepsThePointUnderTheMouse) {
  const QPoint oldOrigin(191, 5);
  const QSize oldPage(417, 589), newPage(1668, 2358);
  const struct {
    QPoint point, origin;
  } cases[] = {
      {{400, 300}, {-436, -881}},  // 400 - round(1668 × 209 / 417), 300 - round(2358 × 295 / 589)
      {{191, 5}, {191, 5}},        // the corner stays
      {{608, 594}, {-1060, -1764}},  // the far corner: 608 - 1668, 594 - 2358
      {{250, 100}, {14, -280}},    // 250 - round(236.0), 100 - round(380.3)
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZoomOrigin(c.point, oldOrigin, oldPage, newPage), c.origin) << c.point.x() << "," << c.point.y();
    // The same spot of the page, within a pixel.
    const QPoint o = ZoomOrigin(c.point, oldOrigin, oldPage, newPage);
    // Compares how far across the page the point lies before and after. For 400, 300 that is 209 /
    // 417 = 0.501 and (400 + 436) / 1668 = 0.501.
    EXPECT_NEAR(double(c.point.x() - o.x()) / newPage.width(), double(c.point.x() - oldOrigin.x()) / oldPage.width(),
                1.0 / newPage.width());
  }
}

TEST(PreviewLayout, ScrollBars) {
  const struct {
    const char* name;
    TPreviewMode mode;
    int pageNum, totalPages;
    QPoint origin;
    TScrollLimits limits;
    // The four numbers are minimum, maximum, page step and position. Scrolled modes use the
    // negated origin and limits, so origin -436 gives position 436 in a range of -100 to 968. Full
    // mode uses the vertical bar for page numbers, so page 2 of 5 is 1, 5, 1, 2.
    TBarSetting horizontal, vertical;
  } cases[] = {
      {"full-2-of-5", pm_Full, 2, 5, {191, 5}, {191, 5, 191, 5}, {0, 0, 1, 0}, {1, 5, 1, 2}},
      {"full-1-of-2", pm_Full, 1, 2, {191, 5}, {191, 5, 191, 5}, {0, 0, 1, 0}, {1, 2, 1, 1}},
      {"zoom", pm_Zoom, 1, 3, {-436, -881}, {100, 100, -968, -1858}, {-100, 968, 800, 436}, {-100, 1858, 600, 881}},
      {"width", pm_Width, 1, 3, {0, 5}, {0, 5, 0, -536}, {0, 0, 800, 0}, {-5, 536, 600, -5}},
      {"small-page", pm_Zoom, 1, 1, {283, -89}, {100, 100, 283, -89}, {-100, -100, 800, -283}, {-100, 89, 600, 89}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TBarSettings bars = PreviewBars(c.mode, c.pageNum, c.totalPages, {800, 600}, c.origin, c.limits);
    EXPECT_EQ(bars.Horizontal, c.horizontal);
    EXPECT_EQ(bars.Vertical, c.vertical);
  }
}

TEST(PreviewLayout, MulDivRounds) {
  const struct {
    // Halves round away from zero, so 5 / 2 gives 3 and -5 / 2 gives -3, and a zero divisor gives
    // 0. The last row's product, 6000000000, does not fit 32 bits, so it has to be formed in a
    // wider type.
    int a, b, c, result;
  } cases[] = {{417, 100, 794, 53}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {100, 100, 100, 100},
               {1, 1, 0, 0},        {7, 1, -2, -4}, {2000000000, 3, 4, 1500000000}};
  for (const auto& c : cases) EXPECT_EQ(MulDivRounded(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
