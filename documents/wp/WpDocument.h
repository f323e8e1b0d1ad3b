// The document of the text control: the body, the header and the footer as
// three text documents, and the page they are laid out on. The body's page
// size is the paper and its root frame margins are the page margins, so the
// text layout breaks pages exactly where the print does.
#pragma once

#include <QObject>
#include <QRectF>

#include "documents/wp/SafeTextDocument.h"

struct TPageSetup {
  int Width = 11906;  // twips
  int Height = 16837;
  int MarginL = 1440, MarginT = 1440, MarginR = 1440, MarginB = 1440;
  bool operator==(const TPageSetup&) const = default;
};

// Bits of the header and footer choice.
inline constexpr int kHeaderBit = 1;
inline constexpr int kFooterBit = 4;

class TWpDocument : public QObject {
  Q_OBJECT
 public:
  explicit TWpDocument(QObject* parent = nullptr);

  TSafeTextDocument* Body() const { return body_; }
  TSafeTextDocument* Header() const { return header_; }
  TSafeTextDocument* Footer() const { return footer_; }

  // Takes a document read aside as the body (the old one is deleted):
  // reading into a document that is not laid out yet is many times faster.
  // Whoever holds the old body's pointer must let go of it first. The body
  // is then laid out from its start in steps between events, so that its
  // first page shows before a long document has been laid out to its end.
  void ReplaceBody(TSafeTextDocument* fresh);
  // Readies a document read aside for ReplaceBody: until then it has a
  // stand-in layout, one empty page, that lays nothing out, so that a text
  // item can take the document without laying all of it out first.
  void PrepareBody(TSafeTextDocument* fresh);

  const TPageSetup& Page() const { return page_; }
  // Each setter ignores a value outside 567..32767 twips; margins are cut so
  // that 567 twips of text remain between them.
  void SetPageWidth(int twips);
  void SetPageHeight(int twips);
  void SetMargins(int left, int top, int right, int bottom);
  void SetPage(const TPageSetup& page);

  int HeaderFooter() const { return headerFooter_; }  // kHeaderBit | kFooterBit
  void SetHeaderFooter(int bits);

  // Pages of the body, laid out to its end first; 1 for an empty document.
  int PageCount() const;
  // The pages the user is shown: PageCount, but while typing's walk is
  // still on its way to the end, the count of the last complete layout.
  int ShownPageCount() const;
  // The pages laid out so far (all of them once the layout has ended),
  // without laying out more: what the screen shows meanwhile.
  int LaidOutPageCount() const;
  // Typing has left the body's layout to be walked to its end once typing
  // pauses (see TWpBodyLayout); its pages are where they belong meanwhile.
  bool BodyLayoutUnsettled() const;
  // The body has been laid out down to y (layout pixels) at least.
  void NoteLaidOutTo(qreal y) { laidOutHeight_ = qMax(laidOutHeight_, y); }

  // In layout pixels: page p (from 1) within the continuous body, and the
  // header and footer boxes within a page.
  QRectF PageRect(int page) const;
  QRectF HeaderRect() const;
  QRectF FooterRect() const;
  qreal PageWidthPx() const;
  qreal PageHeightPx() const;

  // Lays the three documents out on the page again: after a page change and
  // after a document's content was replaced (which resets its frame).
  void ApplyLayout();

 Q_SIGNALS:
  void LayoutChanged();
  // The body's layout went further down (or ended): LaidOutPageCount may
  // have changed.
  void LaidOutGrew();
  // Typing's walk has reached the end of the body: its page count is whole.
  void BodySettled();

 private:
  void ApplyTo(QTextDocument* document, bool paged);
  void ApplyPage(QTextDocument* document, bool paged);
  void InstallBodyLayout();
  void WatchBodyLayout();
  int ClampedMargin(int value, int otherMargin, int extent) const;

  TSafeTextDocument* body_;
  TSafeTextDocument* header_;
  TSafeTextDocument* footer_;
  TPageSetup page_;
  int headerFooter_ = 0;
  // The body's height laid out so far and whether its layout still runs.
  qreal laidOutHeight_ = 0;
  mutable bool layoutRunning_ = false;
};
