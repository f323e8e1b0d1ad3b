// A page preview: one page of a document scaled into the client area as a
// whole page, fitted to the width or zoomed, on a grey ground with a drop
// shadow; scroll bars, keys and the mouse move through the pages and over a
// page. Its owner draws the page through OnDrawPage, in the paper's own
// units (SetPaperRect) already mapped onto the page on screen.
//
// GUI thread only.
#pragma once

#include <QAbstractScrollArea>
#include <functional>

#include "documents/wp/PreviewLayout.h"

class TPrintPreviewer : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TPrintPreviewer(QWidget* parent = nullptr);

  int ShadowSize() const { return fShadowSize; }
  void SetShadowSize(int pixels);
  // The page shown: within 1..TotalPages, 0 while there are no pages.
  int PageNum() const { return fPageNum; }
  void SetPageNum(int page);
  TPreviewMode PreviewMode() const { return fMode; }
  void SetPreviewMode(TPreviewMode mode);
  int TotalPages() const { return fTotalPages; }
  void SetTotalPages(int pages);
  int ZoomFactor() const { return fZoomFactor; }
  void SetZoomFactor(int factor);
  bool Portrait() const { return fPortrait; }
  void SetPortrait(bool portrait);
  // The paper in the owner's units: origin (left, top), extent (right,
  // bottom), each extent at least 1. The default is A4 in 1/100 mm.
  void SetPaperRect(int left, int top, int right, int bottom);

  // Zooms in with the spot under `point` (client pixels) kept there.
  void ZoomAt(QPoint point);

  // The page on screen and the client it sits in (viewport pixels).
  QRect PageRect() const { return QRect(fOrigin, fPage); }
  QSize ClientSize() const { return fClient; }
  const TScrollLimits& Limits() const { return fLimits; }

  std::function<void(int page, QPainter& painter)> OnDrawPage;
  std::function<void(int page, int totalPages)> OnPageNum;
  std::function<void(TPreviewMode mode)> OnPreviewMode;
  // After every new layout (size, mode, zoom, paper): the shown size may
  // have changed.
  std::function<void()> OnLayout;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateLayout();
  void UpdateScrollBars();
  void MoveOrigin(QPoint wanted);
  void VerticalBarMoved(int value);
  void HorizontalBarMoved(int value);
  void ShowCursorFor(QPoint point);

  int fShadowSize = 3;
  int fPageNum = 0;
  TPreviewMode fMode = pm_Full;
  int fTotalPages = 0;
  int fZoomFactor = 4;
  QPoint fOrigin;
  QSize fPage;
  TScrollLimits fLimits;
  QSize fClient;
  QPoint fPaperOrigin;
  QSize fPaperExtent{21000, 29700};
  bool fPortrait = true;
  bool fInLayout = false;
  bool fSettingBars = false;
  bool fDragging = false;
  QPoint fDragStartMouse, fDragStartOrigin;
};
