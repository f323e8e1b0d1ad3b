// The body's page layout: Qt's paged QTextDocumentLayout, with a short way
// for typing. After any change Qt walks every block and table from the
// change to the end of the document (its checkpoints only choose where the
// walk starts; nothing stops it early), which on an early page of a long
// document with tables takes far longer than a frame. A change of text
// within one paragraph of the main flow whose lines come out as many and as
// high as before leaves every later block, table and page break where it
// was: then only that paragraph is laid out again, on the lines it had. A
// change that adds or drops a line still takes Qt's walk.
//
// Skipping the walk leaves Qt's checkpoints after that paragraph (block
// positions it starts walks, drawing and hits from) off by the characters
// typed or deleted there. While they are, drawing reaches past the blocks
// they could cut off, a hit after a deletion walks first, typing in another
// paragraph walks first, and the next other change walks from the earliest
// skipped change, so it starts on a checkpoint that is still right. A walk
// is also made once typing pauses (kSettleMs), so the checkpoints do not
// stay off while nothing is typed.
//
// Qt 6's private header: the class is Qt's own layout, exported by QtGui.
#pragma once

#include <QTextBlock>
#include <QTextFrameFormat>
#include <QTimer>
#include <QtGui/private/qtextdocumentlayout_p.h>

class TWpBodyLayout : public QTextDocumentLayout {
  Q_OBJECT
 public:
  static constexpr int kSettleMs = 250;

  explicit TWpBodyLayout(QTextDocument* document);

  // True while a typed change has not been walked to the end yet.
  bool Unsettled() const { return skippedFrom_ >= 0; }
  // Walks the layout from the earliest skipped change to the end now.
  void Settle();

  void draw(QPainter* painter, const PaintContext& context) override;
  int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;

 Q_SIGNALS:
  void Settled();

 protected:
  void documentChanged(int from, int oldLength, int length) override;

 private:
  bool RelayParagraph(int from, int oldLength, int length);
  // Lays a paragraph's lines out again on the widths and places they had;
  // false unless they come out as many and as high.
  static bool RelayLines(QTextLayout* layout);
  void Forget();
  // The block or top-level table at a position (its first position, as a
  // checkpoint names it), its rectangle and the position after it.
  QTextFrame* TopFrameAt(int position) const;
  int ItemStart(int position) const;
  QRectF ItemRect(int position) const;
  int ItemEnd(int position) const;
  QTextBlock FirstBlockBelow(qreal y) const;

  int blockCount_ = 0;  // the body's blocks at the last change
  QTextFrameFormat rootFormat_;  // and its root frame's format
  int skippedFrom_ = -1;  // earliest position of a skipped walk, -1 for none
  int skippedBlock_ = -1;  // the paragraph's position
  int skippedGrowth_ = 0;  // characters added there since (less those deleted)
  QTimer settle_;
};
