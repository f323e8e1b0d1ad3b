// A group line is painted across the columns: its caption reads on past the
// narrow first column, where a data row shows its icon only.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/ProjectCategories.h"
#include "ui/adapters/BookmarkRVProxy.h"

namespace {

// Pixels darker than mid grey within the rectangle.
int DarkPixels(const QImage& image, const QRect& rect) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++n;
  return n;
}

TEST(ReportViewPaintTest, AGroupCaptionRunsAcrossTheColumns) {
  THooks hub(MainHubFirst, MainHubLast);
  SetMainHub(&hub);
  TEnumBookmarks bookmarks;
  bookmarks.HookId = hidBookmarks;
  TProjectCategories categories;
  categories.AddWithId("A rather long category name", 2);
  auto b = std::make_unique<TEnumBookmark>();
  b->Id = 1;
  b->Description = "";
  b->Url = "http://127.0.0.1/";
  b->CategoryId = 2;
  b->Status = kBookmarked;
  bookmarks.Merge(std::move(b));
  {
    TReportView view("rvPaint");
    view.resize(700, 200);
    TBookmarkRVProxy proxy(&view);
    proxy.SetData(&bookmarks, &categories);
    view.show();
    const QImage shot = view.viewport()->grab().toImage();
    const QRect group = view.visualRect(proxy.Model().index(0, 0));
    ASSERT_TRUE(group.isValid());
    // Past the icon column (and the branch before it) the caption's letters.
    const int past = view.columnViewportPosition(1) + 5;
    EXPECT_GT(DarkPixels(shot, QRect(past, group.top(), 150, group.height())), 20);
    proxy.SetData(nullptr, nullptr);
  }
  SetMainHub(nullptr);
}

}  // namespace
