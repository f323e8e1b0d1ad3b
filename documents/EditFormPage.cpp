// Page setup, printing, the print preview and images of the editor frame.
#include <fmt/printf.h>

#include <QDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>

#include "core/ErrorRec.h"
#include "documents/EditForm.h"
#include "documents/EditorWindowPort.h"
#include "documents/wp/FPrintPreview.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/PageSource.h"
#include "documents/wp/PrintPages.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDialogs.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"

namespace {

constexpr const char* kImageFilter =
    "Windows Bitmap Files (*.BMP)|*.BMP|Tagged Image Format Files (*.TIF)|*.TIF|Windows Metafiles (*.WMF)|*.WMF|"
    "JPEG Image Files (*.JPG)|*.JPG";

QPageLayout::Orientation OrientationOf(const TTXTextControl& control) {
  return control.PageWidth() < control.PageHeight() ? QPageLayout::Portrait : QPageLayout::Landscape;
}

// The document's pages as the print routine draws them. The paper turned
// in the print dialog turns the document's page before its first page is
// drawn, so the sheets and the pages on them agree (the page stays turned).
class TTurningPages : public TPageSource {
 public:
  TTurningPages(TTXTextControl& control, const QPrinter& printer)
      : fControl(control), fPrinter(printer), fBefore(OrientationOf(control)) {}

  // Turns the page when the printer's orientation no longer matches it.
  void FollowPrinter() {
    if (fTurned || fPrinter.pageLayout().orientation() == fBefore) return;
    fTurned = true;
    const int width = fControl.PageWidth(), height = fControl.PageHeight();
    fControl.SetPageWidth(height);
    fControl.SetPageHeight(width);
  }
  bool Turned() const { return fTurned; }

  int PageCount() const override { return fControl.PageCount(); }
  QSize PaperSizeTwips() const override { return fControl.PaperSizeTwips(); }
  void DrawPage(int page, QPainter& painter) override {
    FollowPrinter();
    fControl.DrawPage(page, painter);
  }
  int PrintZoom() const override { return fControl.PrintZoom(); }
  void SetPrintZoom(int percent) override { fControl.SetPrintZoom(percent); }

 private:
  TTXTextControl& fControl;
  const QPrinter& fPrinter;
  QPageLayout::Orientation fBefore;
  bool fTurned = false;
};

}  // namespace

void TEditForm::PageSetup() {
  bool changed = false;
  int paperIndex = fPage.PaperIndex;
  const int result = ShowPageSetup(*TX, paperIndex, &changed, window());
  if (result != QDialog::Accepted || !changed) return;
  fModified = true;
  fPage = {TX->PageWidth(), TX->PageHeight(), TX->PageMarginL(), TX->PageMarginT(), TX->PageMarginR(),
           TX->PageMarginB(), paperIndex};
  Save();
}

void TEditForm::Print() {
  if (!fPrinter && !fOwnPrinter) fOwnPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
  // The dialog holds the printer until it closes, also after this frame went.
  const std::shared_ptr<QPrinter> ownPrinter = fOwnPrinter;
  QPrinter& printer = fPrinter ? *fPrinter : *ownPrinter;
  TTurningPages pages(*TX, printer);
  TX->update();
  bool orientationChanged = false;
  // Cancelled as well when the control went while the dialog was open.
  const TPrintOutcome outcome = PrintWithDialog(pages, printer, window(), &orientationChanged, TX);
  if (outcome == TPrintOutcome::Cancelled) return;
  // A job that could not start drew no page: the turn still belongs to the document.
  if (orientationChanged) pages.FollowPrinter();
  // The document's page turned with the paper: a change to keep (the page
  // values are saved with the document).
  if (pages.Turned()) {
    fPage.Width = TX->PageWidth();
    fPage.Height = TX->PageHeight();
    fModified = true;
  }
  if (outcome == TPrintOutcome::Failed) {
    DoError(kPrintDocumentFailed, 0, fmt::sprintf("Error printing document \"%s\"", DocumentTitle().toStdString()));
  }
}

void TEditForm::PrintPreview() {
  // The preview draws the control's pages: it belongs to the control and
  // goes with it.
  THeldForm<TPrintPreviewForm> preview(TX, TX);
  preview->SetPageSource(TX);
  if (preview.Run() == kPreviewPrintAll) Print();
}

void TEditForm::InsertImage() {
  TFileDialogOptions options;
  options.Title = "Insert Image";
  options.Filter = kImageFilter;
  std::string path;
  if (!ChooseOpenFile(options, path, window())) return;
  const QString file = QString::fromStdString(path);
  bool inserted;
  if (fWindow && fWindow->GetInsertKind(file) == kInsertKindJpeg)
    inserted = fWindow->InsertJpegFile(file, true);
  else
    inserted = TX->ObjectInsertAsChar(kWpObjectImage, file, -1, 100, 100) != 0;
  if (!inserted) DoError(kImageInsertFailed, 0, fmt::sprintf("Unable to insert image \"%s\"", path));
}
