// The icons of resource nodes and tour-entry nodes, and the one place that
// reads a resource's file name for the views.
//
// A resource may carry its own icon image. A view that would draw the
// standard resource picture (image 16) draws that icon instead when the
// resource editor returns one with a size; every other image index stays as
// it is. The icon is set on the node itself, so no shared image list changes
// while a view paints. GUI thread only (icons need the application object).
#pragma once

#include <QIcon>
#include <cstdint>
#include <string>

#include "core/records/ResourceFields.h"

class TEditResources;
class TEnumTours2;
struct TEnumResource;
struct TEnumTourSite;

// Pictures of the project image list that item nodes show.
constexpr int32_t kBookmarkNodeImage = 49;
constexpr int32_t kSnippetNodeImage = 36;

// The icon for a resource node drawn with `imageIndex` (its standard
// picture): the resource's own icon when `imageIndex` is the resource
// picture and the editor has an icon with a size, else the project image.
// A null editor gives the project image.
QIcon ResourceNodeIcon(const TEditResources* editor, const TEnumResource& resource, int32_t imageIndex);

// The icon for a tour entry: the tour list's image for the entry, with a
// resource entry's own icon taking the place of the resource picture.
QIcon TourSiteNodeIcon(const TEditResources* editor, const TEnumTours2& tours, const TEnumTourSite& site);
