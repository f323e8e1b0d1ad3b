// Page setup, printing, the print preview and images of the editor frame.
#include <fmt/printf.h>

#include <QDialog>
#include <QFileInfo>
#include <QPrinter>

#include "core/ErrorRec.h"
#include "documents/EditForm.h"
#include "documents/EditorWindowPort.h"
#include "documents/wp/FPrintPreview.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/PageSource.h"
#include "documents/wp/PrintPages.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/TurningPages.h"
#include "documents/wp/WpDialogs.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"

namespace {

constexpr const char* kImageFilter =
    "Windows Bitmap Files (*.BMP)|*.BMP|Tagged Image Format Files (*.TIF)|*.TIF|Windows Metafiles (*.WMF)|*.WMF|"
    "JPEG Image Files (*.JPG)|*.JPG";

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
