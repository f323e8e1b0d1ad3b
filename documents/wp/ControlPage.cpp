/*
 * Moves page size and margins between a text control, a page record and the page attributes of
 * loaded or saved files. Loading goes from attributes through a record into the control, and
 * saving goes the other way. Both directions number the attributes 0 to 5 as width, height, then
 * left, top, right and bottom margin, so the two arrays must keep the same order.
 */
#include "documents/wp/ControlPage.h"

#include "documents/wp/TXTextControl.h"

TPageValues PageOfControl(const TTXTextControl& control, int paperIndex) {
  TPageValues page;
  page.Width = control.PageWidth();
  page.Height = control.PageHeight();
  page.MarginL = control.PageMarginL();
  page.MarginT = control.PageMarginT();
  page.MarginR = control.PageMarginR();
  page.MarginB = control.PageMarginB();
  page.PaperIndex = paperIndex;
  return page;
}

// The paper index is not applied, which is why the callers below can pass 0 for it.
void ApplyPageToControl(TTXTextControl& control, const TPageValues& page) {
  control.SetPageWidth(page.Width);
  control.SetPageHeight(page.Height);
  control.SetPageMarginL(page.MarginL);
  control.SetPageMarginT(page.MarginT);
  control.SetPageMarginR(page.MarginR);
  control.SetPageMarginB(page.MarginB);
}

void AdoptReportedPage(TTXTextControl& control) {
  TPageValues page = PageOfControl(control, 0);
  int* values[6] = {&page.Width, &page.Height, &page.MarginL, &page.MarginT, &page.MarginR, &page.MarginB};
  for (int i = 0; i < 6; ++i)
    if (const int reported = control.PageAttribute(i); reported > 0) *values[i] = reported;
  ApplyPageToControl(control, page);
}

void ReportPageToSave(TTXTextControl& control) {
  const TPageValues page = PageOfControl(control, 0);
  const int values[6] = {page.Width, page.Height, page.MarginL, page.MarginT, page.MarginR, page.MarginB};
  for (int i = 0; i < 6; ++i) control.SetPageAttribute(i, values[i]);
}
