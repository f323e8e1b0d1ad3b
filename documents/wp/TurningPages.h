// The pages of a text control as the print routine draws them, turned with
// the paper: when the user turns the paper in the print dialog, the
// control's page turns (width and height exchanged) before the pages are
// counted and drawn, so the sheets and the pages on them agree and none
// is cut off or left out. The page stays turned after the job, as the
// document's own.
//
// GUI thread only.
#pragma once

#include <QPageLayout>

#include "documents/wp/PageSource.h"

class QPrinter;
class TTXTextControl;

class TTurningPages : public TPageSource {
 public:
  // Notes the control's orientation now, before the print dialog.
  TTurningPages(TTXTextControl& control, const QPrinter& printer);

  // Turns the page when the printer's orientation no longer matches the
  // one noted (at most once).
  void FollowPrinter();
  bool Turned() const { return fTurned; }

  int PageCount() const override;
  QSize PaperSizeTwips() const override;
  void DrawPage(int page, QPainter& painter) override;
  int PrintZoom() const override;
  void SetPrintZoom(int percent) override;
  void PaperChosen(const QPrinter& printer) override;

 private:
  TTXTextControl& fControl;
  const QPrinter& fPrinter;
  QPageLayout::Orientation fBefore;
  bool fTurned = false;
};
