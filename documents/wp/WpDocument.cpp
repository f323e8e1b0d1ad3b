#include "documents/wp/WpDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QSignalBlocker>
#include <QtMath>
#include <QTextFrame>
#include <QTextFrameFormat>

#include "documents/wp/WpBodyLayout.h"
#include "documents/wp/WpUnits.h"

namespace {

bool InPageRange(int twips) { return twips >= kMinPageTwips && twips <= kMaxPageTwips; }

// The layout measures fonts on this device, so lines break the same on any
// screen and on the printer: 96 dpi whatever the screen says.
QPaintDevice* LayoutDevice() {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);  // 96 dpi
    image.setDotsPerMeterY(3780);
    return image;
  }();
  return &device;
}

// The layout of a body between its reading and ReplaceBody: one empty
// page, nothing laid out. A text item taking a document asks for its size,
// which would lay a real layout out to the end.
class TBodyLayoutStandIn : public QAbstractTextDocumentLayout {
 public:
  TBodyLayoutStandIn(QTextDocument* document, QSizeF page) : QAbstractTextDocumentLayout(document), page_(page) {}
  void draw(QPainter*, const PaintContext&) override {}
  int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
  int pageCount() const override { return 1; }
  QSizeF documentSize() const override { return page_; }
  QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
  QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

 protected:
  void documentChanged(int, int, int) override {}

 private:
  QSizeF page_;
};

}  // namespace

TWpDocument::TWpDocument(QObject* parent)
    : QObject(parent),
      body_(new TSafeTextDocument(this)),
      header_(new TSafeTextDocument(this)),
      footer_(new TSafeTextDocument(this)) {
  for (QTextDocument* document : {static_cast<QTextDocument*>(body_), static_cast<QTextDocument*>(header_),
                                  static_cast<QTextDocument*>(footer_)})
    document->setDocumentMargin(0);
  body_->setDocumentLayout(new TWpBodyLayout(body_));
  ApplyLayout();
  WatchBodyLayout();
}

void TWpDocument::PrepareBody(TSafeTextDocument* fresh) {
  fresh->setDocumentMargin(0);
  fresh->setDocumentLayout(new TBodyLayoutStandIn(fresh, QSizeF(PageWidthPx(), PageHeightPx())));
}

void TWpDocument::ReplaceBody(TSafeTextDocument* fresh) {
  TSafeTextDocument* old = body_;
  fresh->setParent(this);
  fresh->setDocumentMargin(0);
  body_ = fresh;
  delete old;
  if (dynamic_cast<TBodyLayoutStandIn*>(fresh->documentLayout())) InstallBodyLayout();
  ApplyLayout();
  WatchBodyLayout();
}

void TWpDocument::InstallBodyLayout() {
  {
    // Unheard by the text item until the layout is ready: it would lay the
    // document out on the wrong device first.
    const QSignalBlocker quiet(body_);
    body_->setDocumentLayout(nullptr);
    ApplyPage(body_, true);  // no layout yet: nothing is laid out for it
    body_->setDocumentLayout(new TWpBodyLayout(body_));
    // The new layout lays out its first step at once, on the screen's
    // device; once on ours, the same font starts it again from the top.
    body_->documentLayout()->setPaintDevice(LayoutDevice());
    body_->setDefaultFont(body_->defaultFont());
  }
  laidOutHeight_ = 0;
  layoutRunning_ = true;
  Q_EMIT body_->documentLayoutChanged();  // the text item follows the real layout now
}

void TWpDocument::WatchBodyLayout() {
  QAbstractTextDocumentLayout* layout = body_->documentLayout();
  connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this](const QSizeF& size) {
    laidOutHeight_ = size.height();
    Q_EMIT LaidOutGrew();
  });
  if (auto* body = qobject_cast<TWpBodyLayout*>(layout))
    // Told after the change whose walk ended, not within it.
    connect(body, &TWpBodyLayout::Settled, this, [this] {
      Q_EMIT LaidOutGrew();
      Q_EMIT BodySettled();
    }, Qt::QueuedConnection);
  // Reported once the layout has reached the end.
  connect(layout, &QAbstractTextDocumentLayout::pageCountChanged, this, [this] {
    if (!layoutRunning_) return;
    layoutRunning_ = false;
    Q_EMIT LaidOutGrew();
  });
}

int TWpDocument::ClampedMargin(int value, int otherMargin, int extent) const {
  if (value < 0) value = 0;
  int room = extent - kMinTextTwips - otherMargin;
  if (room < 0) room = 0;
  return value > room ? room : value;
}

void TWpDocument::SetPageWidth(int twips) {
  if (!InPageRange(twips) || twips == page_.Width) return;
  TPageSetup page = page_;
  page.Width = twips;
  SetPage(page);
}

void TWpDocument::SetPageHeight(int twips) {
  if (!InPageRange(twips) || twips == page_.Height) return;
  TPageSetup page = page_;
  page.Height = twips;
  SetPage(page);
}

void TWpDocument::SetMargins(int left, int top, int right, int bottom) {
  TPageSetup page = page_;
  page.MarginL = left;
  page.MarginT = top;
  page.MarginR = right;
  page.MarginB = bottom;
  SetPage(page);
}

void TWpDocument::SetPage(const TPageSetup& wanted) {
  TPageSetup page = page_;
  if (InPageRange(wanted.Width)) page.Width = wanted.Width;
  if (InPageRange(wanted.Height)) page.Height = wanted.Height;
  page.MarginL = ClampedMargin(wanted.MarginL, 0, page.Width);
  page.MarginR = ClampedMargin(wanted.MarginR, page.MarginL, page.Width);
  page.MarginT = ClampedMargin(wanted.MarginT, 0, page.Height);
  page.MarginB = ClampedMargin(wanted.MarginB, page.MarginT, page.Height);
  if (page == page_) return;
  page_ = page;
  ApplyLayout();
}

void TWpDocument::SetHeaderFooter(int bits) {
  bits &= kHeaderBit | kFooterBit;
  if (bits == headerFooter_) return;
  headerFooter_ = bits;
  Q_EMIT LayoutChanged();
}

qreal TWpDocument::PageWidthPx() const { return TwipsToPixels(page_.Width); }
qreal TWpDocument::PageHeightPx() const { return TwipsToPixels(page_.Height); }

void TWpDocument::ApplyTo(QTextDocument* document, bool paged) {
  // Each of these lays the whole document out again: only when they differ.
  if (document->documentLayout()->paintDevice() != LayoutDevice())
    document->documentLayout()->setPaintDevice(LayoutDevice());
  ApplyPage(document, paged);
}

void TWpDocument::ApplyPage(QTextDocument* document, bool paged) {
  QTextFrameFormat format = document->rootFrame()->frameFormat();
  if (paged) {
    const QSizeF paper(PageWidthPx(), PageHeightPx());
    if (document->pageSize() != paper) document->setPageSize(paper);
    format.setLeftMargin(TwipsToPixels(page_.MarginL));
    format.setRightMargin(TwipsToPixels(page_.MarginR));
    format.setTopMargin(TwipsToPixels(page_.MarginT));
    format.setBottomMargin(TwipsToPixels(page_.MarginB));
  } else {
    // Header and footer run over the width between the side margins.
    const qreal width = TwipsToPixels(page_.Width - page_.MarginL - page_.MarginR);
    if (document->textWidth() != width) document->setTextWidth(width);
    format.setMargin(0);
  }
  format.setPadding(0);
  format.setBorder(0);
  if (format == document->rootFrame()->frameFormat()) return;
  // A page change starts a new undo history: undoing it would leave our
  // page values and the layout apart, and undoing across it would re-flow
  // old text on a page it was not typed on.
  bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  document->rootFrame()->setFrameFormat(format);
  document->setUndoRedoEnabled(undo);
}

void TWpDocument::ApplyLayout() {
  ApplyTo(body_, true);
  ApplyTo(header_, false);
  ApplyTo(footer_, false);
  Q_EMIT LayoutChanged();
}

int TWpDocument::PageCount() const {
  if (auto* layout = qobject_cast<TWpBodyLayout*>(body_->documentLayout())) layout->Settle();
  int count = body_->pageCount();
  layoutRunning_ = false;  // the count lays the body out to its end
  return count < 1 ? 1 : count;
}

int TWpDocument::ShownPageCount() const {
  // The layout counts the last complete layout's pages meanwhile.
  if (BodyLayoutUnsettled()) return qMax(1, body_->pageCount());
  return PageCount();
}

bool TWpDocument::BodyLayoutUnsettled() const {
  auto* layout = qobject_cast<TWpBodyLayout*>(body_->documentLayout());
  return layout && layout->Unsettled();
}

int TWpDocument::LaidOutPageCount() const {
  if (!layoutRunning_) return ShownPageCount();
  const int count = qCeil(laidOutHeight_ / PageHeightPx());
  return count < 1 ? 1 : count;
}

QRectF TWpDocument::PageRect(int page) const {
  return QRectF(0, (page - 1) * PageHeightPx(), PageWidthPx(), PageHeightPx());
}

QRectF TWpDocument::HeaderRect() const {
  qreal height = header_->size().height();
  qreal top = TwipsToPixels(kHeaderFooterDistance);
  qreal marginTop = TwipsToPixels(page_.MarginT);
  if (top + height > marginTop) top = qMax<qreal>(0, marginTop - height);
  return QRectF(TwipsToPixels(page_.MarginL), top, TwipsToPixels(page_.Width - page_.MarginL - page_.MarginR), height);
}

QRectF TWpDocument::FooterRect() const {
  qreal height = footer_->size().height();
  qreal bottom = PageHeightPx() - TwipsToPixels(kHeaderFooterDistance);
  qreal marginBottomTop = PageHeightPx() - TwipsToPixels(page_.MarginB);
  if (bottom - height < marginBottomTop) bottom = qMin(PageHeightPx(), marginBottomTop + height);
  return QRectF(TwipsToPixels(page_.MarginL), bottom - height, TwipsToPixels(page_.Width - page_.MarginL - page_.MarginR),
                height);
}
