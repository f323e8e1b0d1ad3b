/*
 * Picks the icon for a resource node or a tour-entry node. A tour entry that holds a resource is
 * passed on to the resource routine, and what has no usable icon of its own takes its picture from
 * the shared project image list. The editor is asked for an icon only when the node would show the
 * standard resource picture.
 */
#include "workspace/ItemIcons.h"

#include <QImage>
#include <QPixmap>
#include <memory>

#include "rpc/ClientServices.h"
#include "rpc/CollectionDisplay.h"
#include "rpc/ReplicasProject.h"
#include "ui/pictures/images.h"

namespace {

// The editor's icon as an image; null when it has no size or its pixels
// do not fill it.
QImage OwnIcon(const TEditResources* editor, const TEnumResource& resource) {
  if (!editor) return {};
  std::unique_ptr<TResourceIcon> icon = editor->ResourceIcon(resource);
  if (!icon || icon->Width <= 0 || icon->Height <= 0) return {};
  // Both sides are widened before the multiplication, so a large width and height cannot overflow
  // int.
  const size_t pixels = static_cast<size_t>(icon->Width) * static_cast<size_t>(icon->Height);
  if (icon->Pixels.size() < pixels) return {};
  QImage image(icon->Width, icon->Height, QImage::Format_ARGB32);
  for (int y = 0; y < icon->Height; ++y)
    for (int x = 0; x < icon->Width; ++x)
      image.setPixel(x, y, icon->Pixels[static_cast<size_t>(y) * icon->Width + x]);
  return image.scaled(ProjectImages().ImageSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QIcon ResourceNodeIcon(const TEditResources* editor, const TEnumResource& resource, int32_t imageIndex) {
  if (imageIndex == kResourceIconImage) {
    const QImage own = OwnIcon(editor, resource);
    if (!own.isNull()) return QIcon(QPixmap::fromImage(own));
  }
  return ProjectImages().Icon(imageIndex);
}

QIcon TourSiteNodeIcon(const TEditResources* editor, const TEnumTours2& tours, const TEnumTourSite& site) {
  const int32_t image = tours.SiteImageIndex(site);
  if (site.ItemKind == 2) {
    std::string caption;
    // An entry whose resource is not found falls through to the plain image; the caption is needed
    // for the call and not used.
    if (const auto* resource = static_cast<const TEnumResource*>(tours.GetSiteItem(site, caption)))
      return ResourceNodeIcon(editor, *resource, image);
  }
  return ProjectImages().Icon(image);
}
