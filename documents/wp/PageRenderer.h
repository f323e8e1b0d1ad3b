// Draws one page of a document: the paper, the header in the top margin,
// the body's slice of that page, the footer and the paragraph frames. The
// painter's user space is twips; the screen, printing, the preview and PDF
// all draw through here, so what is seen is what is printed.
#pragma once

class QPainter;
class QRectF;
class TWpDocument;

struct TPageRenderOptions {
  bool Paper = true;       // white paper under the page
  bool Body = true;        // the body's text (the screen lets its text item draw it)
  bool Header = true;
  bool Footer = true;
  // Screen only: dotted lines of tables drawn without borders, and marks
  // at the ends of paragraphs.
  bool GridLines = false;
  bool ControlChars = false;
};

class TPageRenderer {
 public:
  explicit TPageRenderer(const TWpDocument& document) : document_(document) {}

  // Page p counted from 1; the painter's origin is the paper's top left
  // corner and one unit is one twip. Pages outside 1..count draw nothing.
  void DrawPage(QPainter& painter, int page, const TPageRenderOptions& options = {}) const;

 private:
  void DrawFrames(QPainter& painter, const QRectF& slice) const;
  void DrawGridLines(QPainter& painter, const QRectF& slice) const;
  void DrawControlChars(QPainter& painter, const QRectF& slice) const;

  const TWpDocument& document_;
};
