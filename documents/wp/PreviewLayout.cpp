#include "documents/wp/PreviewLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kFullGap = 5;     // around the whole page
constexpr int kZoomGap = 100;   // scrolling a zoomed page stops this far inside
constexpr int kLeastPageWidth = 200;

int Scale(int64_t value, int64_t by, int64_t over) { return over == 0 ? 0 : int(value * by / over); }

}  // namespace

int PreviewFitWidth(QSize client, QSize paper) {
  const int64_t cw = client.width(), ch = client.height(), pw = std::max(paper.width(), 1),
                ph = std::max(paper.height(), 1);
  // cw / pw > ch / ph, compared as fractions: the height limits the page.
  const int width = cw * ph > ch * pw ? Scale(pw, ch - 10, ph) : int(cw - 10);
  return std::max(width, kLeastPageWidth);
}

TPageRect CalcPageRect(TPreviewMode mode, bool portrait, int zoomFactor, QSize client, QSize paper, QPoint origin) {
  const int pw = std::max(paper.width(), 1), ph = std::max(paper.height(), 1);
  const int cw = client.width(), ch = client.height();
  TPageRect r;
  r.Origin = origin;
  auto heightOf = [&](int width) { return Scale(width, ph, pw); };
  switch (mode) {
    case pm_Full: {
      const int w = PreviewFitWidth(client, paper), h = heightOf(w);
      r.Page = QSize(w, h);
      r.Origin = QPoint(std::max((cw - w) / 2, kFullGap), std::max((ch - h) / 2, kFullGap));
      r.Limits = {r.Origin.x(), r.Origin.y(), r.Origin.x(), r.Origin.y()};
      break;
    }
    case pm_Width:
      if (portrait) {
        r.Page = QSize(cw, heightOf(cw));
        r.Limits = {0, kFullGap, 0, ch - kFullGap - r.Page.height()};
      } else {
        r.Page = QSize(Scale(ch, pw, ph), ch);
        r.Limits = {kFullGap, 0, cw - r.Page.width() - kFullGap, 0};
      }
      break;
    case pm_Zoom: {
      const int w = PreviewFitWidth(client, paper) * std::max(zoomFactor, 1);
      r.Page = QSize(w, heightOf(w));
      r.Limits = {kZoomGap, kZoomGap, cw - w - kZoomGap, ch - r.Page.height() - kZoomGap};
      break;
    }
  }
  return r;
}

QPoint ScrollTo(QPoint wanted, const TScrollLimits& limits) {
  // Not beyond the largest origin, then not below the smallest: a page
  // smaller than the client sits at the smallest.
  const int x = std::max(std::min(wanted.x(), limits.Left), limits.Right);
  const int y = std::max(std::min(wanted.y(), limits.Top), limits.Bottom);
  return {x, y};
}

QPoint ZoomOrigin(QPoint point, QPoint oldOrigin, QSize oldPage, QSize newPage) {
  auto along = [](int at, int oldStart, int oldLength, int newLength) {
    if (oldLength <= 0) return at;
    return at - int(std::lround(double(newLength) * (at - oldStart) / oldLength));
  };
  return {along(point.x(), oldOrigin.x(), oldPage.width(), newPage.width()),
          along(point.y(), oldOrigin.y(), oldPage.height(), newPage.height())};
}

TBarSettings PreviewBars(TPreviewMode mode, int pageNum, int totalPages, QSize client, QPoint origin,
                         const TScrollLimits& limits) {
  TBarSettings bars;
  if (mode == pm_Full) {
    bars.Vertical = {1, std::max(totalPages, 1), 1, std::max(pageNum, 1)};
    bars.Horizontal = {0, 0, 1, 0};
    return bars;
  }
  // The origin runs from the largest limit down to the smallest; the bar
  // shows minus the origin. Where the page is smaller than the client the
  // range is empty.
  bars.Horizontal = {-limits.Left, std::max(-limits.Right, -limits.Left), std::max(client.width(), 1), -origin.x()};
  bars.Vertical = {-limits.Top, std::max(-limits.Bottom, -limits.Top), std::max(client.height(), 1), -origin.y()};
  return bars;
}
