// The icons set on resource and tour-entry nodes, and the resource name the
// views show.
#include <gtest/gtest.h>

#include <QImage>

#include "core/records/EnumResources.h"
#include "core/records/EnumTours.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "workspace/ItemIcons.h"
#include "ui/pictures/images.h"

namespace {

bool SameIcon(const QIcon& a, const QIcon& b) {
  return a.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32) ==
         b.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST(ItemIcons, TheAddedNameComesBeforeTheStoredFileName) {
  struct TCase {
    std::string Text3, FileName, Expected;
  };
  const std::vector<TCase> cases = {
      {"report.doc", "res1.dat", "report.doc"},
      {"", "res1.dat", "res1.dat"},
      {"", "", ""},
  };
  for (const TCase& c : cases) {
    TEnumResource resource;
    resource.Text3 = c.Text3;
    resource.FileName = c.FileName;
    EXPECT_EQ(ResourceFileName(resource), c.Expected) << c.Text3 << "|" << c.FileName;
  }
}

TEST(ItemIcons, AResourceWithoutItsOwnIconShowsItsStandardPicture) {
  TBrowserClient client;
  TEnumResource resource;
  resource.Id = 4;
  resource.FileName = "a.pdf";
  // A record without an icon of its own: the resource picture stays, and
  // other image indexes are never replaced.
  const std::vector<const TEditResources*> editors = {nullptr, &client.EditResources};
  for (const TEditResources* editor : editors) {
    for (int32_t image : {kResourceIconImage, 21, 38}) {
      EXPECT_TRUE(SameIcon(ResourceNodeIcon(editor, resource, image), ProjectImages().Icon(image))) << image;
    }
  }
  EXPECT_FALSE(SameIcon(ProjectImages().Icon(16), ProjectImages().Icon(21)));
}
