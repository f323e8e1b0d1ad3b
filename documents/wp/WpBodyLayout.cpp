#include "documents/wp/WpBodyLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <vector>

namespace {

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
  connect(&settle_, &QTimer::timeout, this, &TWpBodyLayout::Settle);
}

void TWpBodyLayout::Settle() {
  settle_.stop();
  if (skippedFrom_ < 0) return;
  const int at = skippedFrom_;
  Forget();
  QTextDocumentLayout::documentChanged(at, 1, 1);
  Q_EMIT Settled();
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
  if (skippedGrowth_ < 0) const_cast<TWpBodyLayout*>(this)->Settle();
  return QTextDocumentLayout::hitTest(point, accuracy);
}

void TWpBodyLayout::draw(QPainter* painter, const PaintContext& context) {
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
      Settle();
      return QTextDocumentLayout::draw(painter, context);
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
      Settle();
      return QTextDocumentLayout::draw(painter, context);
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
      QTextDocumentLayout::documentChanged(start, oldLength + extra, length + extra);
      Q_EMIT Settled();
      return;
    }
    // Farther on, a walk of its own first (the new change's paragraphs are
    // laid out by the walk after it); before it, the walk from the new
    // change starts on a checkpoint that is still right.
    if (from > start) Settle();
    Forget();
  }
  QTextDocumentLayout::documentChanged(from, oldLength, length);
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
  // in another walks the first one's change to the end first.
  if (skippedFrom_ >= 0 && block.position() != skippedBlock_) Settle();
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
