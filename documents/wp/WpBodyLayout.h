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
// Every walk after a change is made in bounded steps, through Qt's own lazy
// layout: its walk stops at a checkpoint past the change, and what lies
// below is laid out as before, only not moved yet. A step walks on from
// there (the rest once typing pauses, a few steps per turn of the event
// loop); drawing, hits and block rectangles walk as far as they look
// first, and a hit Qt finds among the blocks not moved yet (it looks below
// the point when no block holds it) or a frame's rectangle (Qt lays out to
// the end for one) finish the walk. New page margins and a layout from the
// top take Qt's walk at once, as before. Meanwhile the page count and size
// are those of the last complete layout; Settled() tells when the walk has
// reached the end. Qt's own lazy
// steps would lay every line below out again: the steps here only move
// what lies below, as Qt's walk after a change does. Qt's lazy position is
// one of its private fields (Qt 6.4's layout, checked on a fresh layout;
// where it does not match, every walk runs to the end at once as Qt's).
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
  bool Unsettled() const { return skippedFrom_ >= 0 || walking_; }
  // Walks the layout from the earliest change not walked yet to the end now.
  void Settle();

  void draw(QPainter* painter, const PaintContext& context) override;
  int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
  int pageCount() const override;
  QSizeF documentSize() const override;
  QRectF blockBoundingRect(const QTextBlock& block) const override;
  QRectF frameBoundingRect(QTextFrame* frame) const override;

 Q_SIGNALS:
  void Settled();

 protected:
  void documentChanged(int from, int oldLength, int length) override;

 private:
  // Qt's walk after a change, bounded where Qt's lazy position is known.
  void Walk(int from, int oldLength, int length, bool whole);
  // Turns a skipped walk into a bounded one (its first step made).
  void Unskip();
  // One bounded step on from Qt's lazy position (false when none could be
  // made); the walks below step until Qt's layout reaches a position or a
  // height.
  bool WalkStep();
  bool CanLayOut() const;
  void WalkTo(int position);
  void WalkBelow(qreal y);
  // A turn's share of the walk once typing pauses.
  void WalkOn();
  void AfterQtWalk();
  // Qt's lazy position (-1: laid out to the end); setting it keeps Qt's
  // progress reports quiet.
  int LazyPosition() const;
  void SetLazyPosition(int position);
  void StopQtSteps();
  bool QtFieldsMatch();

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
  QTimer step_;
  bool lazyKnown_ = false;  // Qt's private fields are as expected
  bool walking_ = false;  // a bounded walk has not reached the end yet
  int keptPages_ = 1;  // the last complete layout's pages and size
  QSizeF keptSize_;
};
