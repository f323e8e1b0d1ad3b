// Where the preview puts the page: pure arithmetic on the client size, the
// paper's extent (in the caller's logical units) and the mode, so it can be
// checked case by case without a window.
//
// The origin is the client position of the page's top-left corner. The
// limits bound it: left and top are the largest origin allowed, right and
// bottom the smallest (a page wider than the client scrolls to a negative
// origin).
#pragma once

#include <QPoint>
#include <QSize>

enum TPreviewMode { pm_Full, pm_Width, pm_Zoom };

struct TScrollLimits {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TScrollLimits&) const = default;
};

struct TPageRect {
  QPoint Origin;  // changed only by pm_Full, which centres the page
  QSize Page;     // pixels
  TScrollLimits Limits;
};

// The page width at which the whole page fits the client with 5 pixels
// around it, never below 200.
int PreviewFitWidth(QSize client, QSize paper);

// The page's size and limits in the mode; `origin` is the current origin.
TPageRect CalcPageRect(TPreviewMode mode, bool portrait, int zoomFactor, QSize client, QSize paper, QPoint origin);

// The origin moved to `wanted` as far as the limits allow.
QPoint ScrollTo(QPoint wanted, const TScrollLimits& limits);

// The origin after a zoom at `point` (client pixels) so the same spot of
// the page stays under it; ScrollTo still applies.
QPoint ZoomOrigin(QPoint point, QPoint oldOrigin, QSize oldPage, QSize newPage);

// A scroll bar's range, step and position in Qt's terms (maximum = the
// largest value, page = the visible part).
struct TBarSetting {
  int Minimum = 0, Maximum = 0, Page = 1, Value = 0;
  bool operator==(const TBarSetting&) const = default;
};
struct TBarSettings {
  TBarSetting Horizontal, Vertical;
};

// pm_Full: pages 1..totalPages on the vertical bar, nothing to scroll across.
// The other modes: the origin's range, the client as the page.
TBarSettings PreviewBars(TPreviewMode mode, int pageNum, int totalPages, QSize client, QPoint origin,
                         const TScrollLimits& limits);
