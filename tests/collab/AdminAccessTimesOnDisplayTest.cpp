// The access-times page on a real display: a user selected with a partly
// green week, captured into test-artefacts (CTest label xvfb).
#include "AdminAccessTimesLive.h"

#include "../documents/OnDisplayShots.h"

using namespace accesstimeslive;

namespace {

class AdminAccessTimesOnDisplay : public AdminAccessTimesLive {};

TEST_F(AdminAccessTimesOnDisplay, UserWithPartlyGreenWeek) {
  if (!ondisplay::OnDisplay()) GTEST_SKIP() << "needs CV_ON_DISPLAY and an X display";
  // Monday to Friday, 09:00-17:00.
  TWeekMap office{};
  for (int day = 1; day <= 5; ++day)
    for (int slot = 18; slot < 34; ++slot) WeekMapSet(office, day, slot, true);
  StoreByC(Bob, office, TWeekMap{});
  OpenPage();
  SelectAndWait(Bob);
  ASSERT_EQ(Page->userAccessTimes->GetTimes(), office);
  Page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));

  const QImage shot = ondisplay::Capture(*Page);
  ondisplay::SaveArtefact(shot, "administration-access-times.png");
  TAccessTimes* grid = Page->userAccessTimes;
  auto at = [&](int column, int row) {
    return shot.pixel(grid->mapTo(Page.get(), grid->CellRect(column, row, true).center()));
  };
  const QRgb lime = qRgb(0, 255, 0);
  EXPECT_EQ(at(20, 2), lime);   // Monday 09:30
  EXPECT_EQ(at(34, 6), lime);   // Friday 16:30
  EXPECT_NE(at(20, 1), lime);   // Sunday
  EXPECT_NE(at(35, 3), lime);   // Tuesday 17:00
  const QRect gridArea(grid->mapTo(Page.get(), grid->GridRect().topLeft()), grid->GridRect().size());
  const int green = ondisplay::CountPixels(shot, gridArea, [&](QRgb p) { return p == lime; });
  // 80 of the 336 half-hours are green: roughly a quarter of the grid.
  const int area = gridArea.width() * gridArea.height();
  EXPECT_GT(green, area / 6);
  EXPECT_LT(green, area / 3);
  // The selected row shows bob.
  EXPECT_EQ(Page->lvAccessTimesUsers->selectedItems().value(0)->text(0), "bob");
}

}  // namespace
