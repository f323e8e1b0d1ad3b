// The shared image lists. Each is built from its strip resource on the first
// call and kept to the end of the run; later calls return the same list.
// Callers never free them. GUI thread only.
//
// A strip that cannot be read is reported (the error "Invalid ImageList
// <name>") and leaves its list empty, so callers still get a list.
#pragma once

#include "ui/pictures/ImageList.h"

TImageList& ProjectImages();  // "project": 16x16, 68 images; image 24 is overlay 2
TImageList& LedImages();      // "led": 16x16, 5 images
TImageList& MarkerImages();   // "marker": 7x7, 12 images
TImageList& ServerImages();   // "server": 16x16, 7 images
TImageList& TabIconImages();  // "tabicon": 12x12, 6 images
TImageList& ArrowImages();    // "arrows": 11x7, 3 images
TImageList& MenuImages();     // "menupics": 16x16, 45 images
TImageList& LargeImages();    // "largepics": 30x29, 6 images, the first page's sections

// The view frame's toolbar strip: its panels, the buttons' frames and their
// hit masks (layout in resources/imagelists/draw_strips.py), magenta made
// transparent. Built on the first call; empty (reported) when unreadable.
const QImage& ToolbarStrip();

// The overlay a project icon is drawn with to show it crossed out.
constexpr int kCrossOverlay = 2;
