#include "documents/wp/WpBodyLayout.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <vector>

#include <QtGui/private/qabstracttextdocumentlayout_p.h>

namespace {

// Qt's walk after a change stops at a checkpoint once it is this many
// characters past the lazy position (it resets the figure on every change).
constexpr int kQtLazyChars = 1000;
// A step walks on to the first checkpoint this many characters further
// (from the checkpoint before its start): about a millisecond.
constexpr int kStepChars = 10000;
// The share of the walk one turn of the event loop makes once typing pauses.
constexpr qint64 kTurnNs = 2'000'000;

// Qt 6.4's QTextDocumentLayoutPrivate (qtextdocumentlayout.cpp) up to the
// fields of its lazy layout. Reached only through the layout's functions
// marked QT_FIELDS, and only after QtFieldsMatch() found them on a fresh
// layout: it is a view of Qt's object, not the object's own type.
struct TQtLayoutFields : QAbstractTextDocumentLayoutPrivate {
  QTextOption::WrapMode wordWrapMode;
  int fixedColumnWidth;
  int cursorWidth;
  QSizeF lastReportedSize;
  QRectF viewportRect;
  QRectF clipRect;
  int currentLazyLayoutPosition;
  int lazyLayoutStepSize;
  QBasicTimer layoutTimer;
  QBasicTimer sizeChangedTimer;
  uint showLayoutProgress : 1;
  uint insideDocumentChange : 1;
  int lastPageCount;
};

#define QT_FIELDS __attribute__((no_sanitize("vptr")))

QT_FIELDS TQtLayoutFields* Fields(QObjectData* data) {
  return static_cast<TQtLayoutFields*>(static_cast<QAbstractTextDocumentLayoutPrivate*>(data));
}

// A walk started from a skipped change this close before the new one lays
// the paragraphs between out again in the same walk; farther, a walk of its
// own first is cheaper.
constexpr int kMergeChars = 2000;

struct TLinePlace {
  QPointF Position;
  qreal Width, Ascent, Descent, Leading;
};

}  // namespace

TWpBodyLayout::TWpBodyLayout(QTextDocument* document) : QTextDocumentLayout(document) {
  blockCount_ = document->blockCount();
  rootFormat_ = document->rootFrame()->frameFormat();
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &TWpBodyLayout::WalkOn);
  step_.setSingleShot(true);
  step_.setInterval(0);
  connect(&step_, &QTimer::timeout, this, &TWpBodyLayout::WalkOn);
  lazyKnown_ = QtFieldsMatch();
}

QT_FIELDS bool TWpBodyLayout::QtFieldsMatch() {
  // A fresh layout's values, and one field written through Qt's own setter.
  const TQtLayoutFields* fields = Fields(d_ptr.data());
  const int width = cursorWidth();
  setCursorWidth(width + 6);
  const bool match = fields->cursorWidth == width + 6 && fields->fixedColumnWidth == -1 &&
                     fields->currentLazyLayoutPosition == -1 && fields->lazyLayoutStepSize == kQtLazyChars &&
                     fields->lastPageCount == -1 && !fields->layoutTimer.isActive() && layoutStatus() == 100;
  setCursorWidth(width);
  return match;
}

QT_FIELDS int TWpBodyLayout::LazyPosition() const { return Fields(d_ptr.data())->currentLazyLayoutPosition; }

QT_FIELDS void TWpBodyLayout::SetLazyPosition(int position) {
  TQtLayoutFields* fields = Fields(d_ptr.data());
  fields->currentLazyLayoutPosition = position;
  // Qt reports the size of a lazy layout as it grows: here it is the
  // complete one's meanwhile.
  fields->showLayoutProgress = 0;
}

QT_FIELDS void TWpBodyLayout::StopQtSteps() {
  // Qt's steps lay every line out again; the walk's own steps take over.
  Fields(d_ptr.data())->layoutTimer.stop();
}

void TWpBodyLayout::Settle() {
  Unskip();
  while (walking_ && WalkStep()) {
  }
}

bool TWpBodyLayout::CanLayOut() const {
  // Qt lays nothing out meanwhile, and starts again from the top after.
  return document()->isLayoutEnabled() && !document()->pageSize().isNull();
}

void TWpBodyLayout::Unskip() {
  settle_.stop();
  if (skippedFrom_ < 0) return;
  const int at = skippedFrom_;
  Forget();
  Walk(at, 1, 1, false);
  if (!walking_) Q_EMIT Settled();
}

void TWpBodyLayout::Walk(int from, int oldLength, int length, bool whole) {
  const bool full = oldLength == 0 && length == document()->characterCount();
  const int lazy = lazyKnown_ ? LazyPosition() : -1;
  if (!lazyKnown_ || whole || full || (lazy >= 0 && !walking_) || !CanLayOut()) {
    // A new width for every line, a layout from the top, or Qt's own lazy
    // layout of a document read in: Qt walks (and steps) as it does.
    if (full)
      walking_ = false;
    else if (walking_)
      Settle();
    QTextDocumentLayout::documentChanged(from, oldLength, length);
    return;
  }
  if (lazy >= 0 && from > lazy) WalkTo(from);
  if (!walking_) {
    keptPages_ = dynamicPageCount();
    keptSize_ = dynamicDocumentSize();
  }
  // The walk stops past the changed text, which Qt lays out again; below
  // it, text is laid out as it was.
  SetLazyPosition(qMax(from, from + length - kQtLazyChars));
  QTextDocumentLayout::documentChanged(from, oldLength, length);
  AfterQtWalk();
  if (walking_) {
    step_.stop();
    settle_.start();
  }
}

void TWpBodyLayout::AfterQtWalk() {
  const bool was = walking_;
  walking_ = LazyPosition() >= 0;
  if (walking_)
    StopQtSteps();
  else if (was)
    Q_EMIT Settled();
}

bool TWpBodyLayout::WalkStep() {
  const int at = LazyPosition();
  if (at < 0 || !CanLayOut()) {
    AfterQtWalk();
    return false;
  }
  // A change of the block at Qt's lazy position has Qt walk on from the
  // checkpoint before it, moving what lies below, to the first checkpoint
  // kStepChars further.
  SetLazyPosition(at + kStepChars - kQtLazyChars);
  QTextDocumentLayout::documentChanged(at, 1, 1);
  AfterQtWalk();
  return true;
}

void TWpBodyLayout::WalkTo(int position) {
  while (walking_ && LazyPosition() < position && WalkStep()) {
  }
}

void TWpBodyLayout::WalkBelow(qreal y) {
  // Qt's layout reaches down to its last checkpoint, a bottom margin above
  // its height: a page more is sure to cover y.
  const qreal below = y + document()->pageSize().height();
  while (walking_ && dynamicDocumentSize().height() < below && WalkStep()) {
  }
}

void TWpBodyLayout::WalkOn() {
  Unskip();
  QElapsedTimer clock;
  clock.start();
  bool on = true;
  while (walking_ && clock.nsecsElapsed() < kTurnNs && (on = WalkStep())) {
  }
  if (walking_ && on) step_.start();
}

int TWpBodyLayout::pageCount() const { return walking_ ? keptPages_ : QTextDocumentLayout::pageCount(); }

QSizeF TWpBodyLayout::documentSize() const { return walking_ ? keptSize_ : QTextDocumentLayout::documentSize(); }

QRectF TWpBodyLayout::blockBoundingRect(const QTextBlock& block) const {
  if (walking_) const_cast<TWpBodyLayout*>(this)->WalkTo(block.position() + block.length());
  return QTextDocumentLayout::blockBoundingRect(block);
}

QRectF TWpBodyLayout::frameBoundingRect(QTextFrame* frame) const {
  // Qt lays the whole document out for a frame's rectangle.
  if (walking_) const_cast<TWpBodyLayout*>(this)->Settle();
  return QTextDocumentLayout::frameBoundingRect(frame);
}

QRectF TWpBodyLayout::ItemRect(int position) const {
  if (QTextFrame* frame = TopFrameAt(position)) return frameBoundingRect(frame);
  return blockBoundingRect(document()->findBlock(position));
}

QTextFrame* TWpBodyLayout::TopFrameAt(int position) const {
  QTextDocument* doc = document();
  QTextFrame* frame = doc->frameAt(position);
  while (frame && frame->parentFrame() && frame->parentFrame() != doc->rootFrame()) frame = frame->parentFrame();
  return frame && frame != doc->rootFrame() ? frame : nullptr;
}

int TWpBodyLayout::ItemStart(int position) const {
  if (QTextFrame* frame = TopFrameAt(position)) return frame->firstPosition();
  return document()->findBlock(position).position();
}

int TWpBodyLayout::ItemEnd(int position) const {
  if (QTextFrame* frame = TopFrameAt(position)) return frame->lastPosition() + 1;
  const QTextBlock block = document()->findBlock(position);
  return block.position() + block.length();
}

QTextBlock TWpBodyLayout::FirstBlockBelow(qreal y) const {
  // Blocks go down in their order but for the cells of a table row: any
  // block below y that the search finds bounds what lies above it.
  QTextDocument* doc = document();
  int low = 0, high = doc->blockCount() - 1;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (blockBoundingRect(doc->findBlockByNumber(middle)).top() <= y)
      low = middle + 1;
    else
      high = middle;
  }
  return doc->findBlockByNumber(low);
}

int TWpBodyLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
  // A hit starts from the checkpoint above the point by its position: one
  // past the real block after text was deleted would begin too late.
  auto* self = const_cast<TWpBodyLayout*>(this);
  if (skippedGrowth_ < 0) self->Unskip();
  if (!walking_) return QTextDocumentLayout::hitTest(point, accuracy);
  // Qt looks through the blocks below the point when none holds it (a
  // click beside the text or between pages), also through those the walk
  // has not moved yet: a hit among them is one the whole walk decides.
  self->WalkBelow(point.y());
  const int hit = QTextDocumentLayout::hitTest(point, accuracy);
  if (!walking_ || hit < LazyPosition()) return hit;
  self->Settle();
  return QTextDocumentLayout::hitTest(point, accuracy);
}

void TWpBodyLayout::draw(QPainter* painter, const PaintContext& context) {
  if (walking_) {
    if (context.clip.isValid())
      WalkBelow(context.clip.bottom());
    else
      Settle();
  }
  if (skippedFrom_ < 0 || skippedGrowth_ == 0 || !context.clip.isValid())
    return QTextDocumentLayout::draw(painter, context);
  PaintContext reach = context;
  if (skippedGrowth_ > 0) {
    // Qt stops drawing at the first checkpoint below the clip by comparing
    // block positions with the checkpoint's, which is short by the
    // characters typed: a block in the clip that starts within that many
    // characters before it would be left out. Reach down past the block
    // that many characters after the last one in the clip, so that no
    // checkpoint that near counts. The last checkpoint ends drawing
    // altogether: with the clip that near the end, walk first.
    const int beyond = ItemEnd(FirstBlockBelow(context.clip.bottom()).position()) + skippedGrowth_ + 1;
    if (beyond >= document()->characterCount() - 1) {
      Unskip();
      return draw(painter, context);
    }
    const qreal bottom = qMax(ItemRect(beyond).bottom(), ItemRect(ItemEnd(beyond)).bottom());
    reach.clip.setBottom(qMax(context.clip.bottom(), bottom) + 1);
  } else {
    // Qt starts drawing at the checkpoint above the clip by its position,
    // which lies past its block by the characters deleted: start from a
    // checkpoint above the block that many characters before the first one
    // in the clip.
    const QTextBlock below = FirstBlockBelow(context.clip.top());
    const int before = ItemStart(below.previous().isValid() ? below.previous().position() : 0) + skippedGrowth_ - 1;
    if (before <= 0) {
      Unskip();
      return draw(painter, context);
    }
    reach.clip.setTop(qMin(context.clip.top(), ItemRect(before).top()) - 1);
  }
  QTextDocumentLayout::draw(painter, reach);
}

void TWpBodyLayout::documentChanged(int from, int oldLength, int length) {
  const int blocks = blockCount_;
  blockCount_ = document()->blockCount();
  // The page margins are the root frame's: a change of them spans the whole
  // text, which in a document of one paragraph lies within it.
  const QTextFrameFormat frame = document()->rootFrame()->frameFormat();
  const bool frameChanged = frame != rootFormat_;
  rootFormat_ = frame;
  if (!frameChanged && blocks == blockCount_ && RelayParagraph(from, oldLength, length)) return;
  if (frameChanged) {
    // Qt marks no frame for a change of nothing, as the frame of an empty
    // document spans: its text would keep the old margins.
    oldLength = qMax(oldLength, 1);
    length = qMax(length, 1);
  }
  if (skippedFrom_ >= 0) {
    const int start = skippedFrom_;
    if (from > start && from - start <= kMergeChars) {
      // One walk from the skipped change lays the paragraphs between out too.
      Forget();
      const int extra = from - start;
      from = start;
      oldLength += extra;
      length += extra;
    } else if (from > start) {
      // Farther on, a walk of its own first (the new change's paragraphs
      // are laid out by the walk after it).
      Unskip();
    } else {
      // Before it, the walk from the new change starts on a checkpoint
      // that is still right, and drops those after it.
      Forget();
    }
  }
  Walk(from, oldLength, length, frameChanged);
}

void TWpBodyLayout::Forget() {
  skippedFrom_ = skippedBlock_ = -1;
  skippedGrowth_ = 0;
  settle_.stop();
}

bool TWpBodyLayout::RelayParagraph(int from, int oldLength, int length) {
  QTextDocument* doc = document();
  if (layoutStatus() != 100 || doc->pageSize().height() <= 0) return false;
  const QTextBlock block = doc->findBlock(from);
  if (!block.isValid() || !block.isVisible()) return false;
  // Text only, within the paragraph: a change that touches its end (a
  // paragraph format covers it) may move it.
  if (from + length > block.position() + block.length() - 1) return false;
  // In the main flow, not next to a table (Qt tucks empty blocks beside one
  // into its border).
  QTextFrame* root = doc->rootFrame();
  if (doc->frameAt(from) != root) return false;
  if (block.previous().isValid() && doc->frameAt(block.previous().position()) != root) return false;
  if (block.next().isValid() && doc->frameAt(block.next().position()) != root) return false;
  if (!block.layout() || block.layout()->lineCount() == 0) return false;
  if (block.layout()->textOption().textDirection() != block.textDirection()) return false;
  // Checkpoints lag by one number only while one paragraph changes: typing
  // in another starts the first one's walk, and Qt's walk lays it out.
  if (skippedFrom_ >= 0 && block.position() != skippedBlock_) {
    Unskip();
    return false;
  }
  if (!RelayLines(block.layout())) return false;  // Qt's walk lays the paragraph out again

  if (skippedFrom_ < 0 || from < skippedFrom_) skippedFrom_ = from;
  skippedBlock_ = block.position();
  skippedGrowth_ += length - oldLength;
  settle_.start();
  Q_EMIT update(blockBoundingRect(block));
  return true;
}

bool TWpBodyLayout::RelayLines(QTextLayout* layout) {
  // The lines as Qt laid them: a line Qt widened for a word longer than the
  // room is one it would lay out differently now.
  std::vector<TLinePlace> old;
  old.reserve(layout->lineCount());
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    if (line.naturalTextWidth() >= line.width()) return false;
    old.push_back({line.position(), line.width(), line.ascent(), line.descent(), line.leading()});
  }
  bool same = true;
  size_t count = 0;
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine(), ++count) {
    if (count >= old.size()) {
      same = false;
      break;
    }
    const TLinePlace& was = old[count];
    line.setLeadingIncluded(true);
    line.setLineWidth(was.Width);
    line.setPosition(was.Position);
    if (line.naturalTextWidth() > was.Width || line.ascent() != was.Ascent || line.descent() != was.Descent ||
        line.leading() != was.Leading) {
      same = false;
      break;
    }
  }
  layout->endLayout();
  return same && count == old.size();
}
