/*
 * Shows a loaded document in a text control that fills the frame, with a context menu for copying
 * and selecting, and handles its printing, preview and page setup. The record fPage is shared
 * between these steps: SetupControl writes its size to the control, loading passes it to the file
 * reader, and Print and PageSetup copy the control's page back into it. The file name kept by
 * LoadDocument is quoted later when printing fails.
 */
#include "documents/FDocViewer.h"

#include <QApplication>
#include <QPrinter>
#include <QResizeEvent>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "documents/DocFileIo.h"
#include "documents/TxwFile.h"
#include "documents/wp/ControlPage.h"
#include "documents/wp/FPrintPreview.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/PrintPages.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/TurningPages.h"
#include "documents/wp/WpDialogs.h"
#include "ui/forms/FBase.h"

namespace {
constexpr int kViewerPointerBusy = 11;
}

// The printer is created once and lives as long as the frame, so Print uses the same object each
// time, also when it is started from the preview.
TDocViewerFrame::TDocViewerFrame(QWidget* parent)
    : QWidget(parent), fPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName("DocViewerFrame");
  TX = new TTXTextControl(this);
  TX->setObjectName("TX");
  menuDocument = new QMenu(this);
  menuDocument->setObjectName("menuDocument");
  miCut = menuDocument->addAction(QStringLiteral("Cut"));
  miCopy = menuDocument->addAction(QStringLiteral("Copy"));
  miPaste = menuDocument->addAction(QStringLiteral("Paste"));
  miDelete = menuDocument->addAction(QStringLiteral("Delete"));
  menuDocument->addSeparator();
  miSelectAll = menuDocument->addAction(QStringLiteral("Select All"));
  // Nothing here changes the document.
  for (QAction* never : {miCut, miPaste, miDelete}) never->setEnabled(false);
  connect(miCopy, &QAction::triggered, this, &TDocViewerFrame::CopySelection);
  connect(miSelectAll, &QAction::triggered, this, &TDocViewerFrame::SelectAll);
  connect(menuDocument, &QMenu::aboutToShow, this, &TDocViewerFrame::MenuOpening);
  // The control's page ignores the menu request; the control opens ours.
  TX->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TX, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menuDocument->popup(TX->mapToGlobal(at)); });
}

TDocViewerFrame::~TDocViewerFrame() = default;

void TDocViewerFrame::SetupControl() {
  TX->SetViewMode(2);
  TX->SetEditMode(1);
  TX->SetFormatSelection(true);
  TX->setGeometry(rect());
  TX->SetScrollBars(3);
  // The page size comes from fPage, so the record must hold the wanted width and height before
  // this runs.
  TX->SetPageWidth(fPage.Width);
  TX->SetPageHeight(fPage.Height);
}

void TDocViewerFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  TX->setGeometry(rect());
}

bool TDocViewerFrame::LoadDocument(const QString& file, int format) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Set before the load is tried, so after a failure the title names the file that failed.
  fTitle = file;
  if (format == kWpFormatOwn) TX->SetScrollBars(3);
  QString error;
  const bool ok = LoadDocumentFile(*TX, file, format, fPage, error);
  if (ok && format != kWpFormatOwn) TX->SetSelStart(0);
  // Scrolls down by the top margin, so the view starts at the text instead of the blank strip
  // above it.
  if (ok) TX->SetScrollPosY(TX->PageMarginT());
  // The wait cursor is an application-wide override and is taken off before the error is reported.
  QApplication::restoreOverrideCursor();
  if (!ok)
    DoError(kDocViewerOpenFailed, 0,
            fmt::sprintf(kDocViewerOpenFailedText, file.toStdString(), error.toStdString()));
  return ok;
}

void TDocViewerFrame::CopySelection() { TX->Clip(kWpClipCopy); }

bool TDocViewerFrame::CanCopy() const { return TX->SelLength() > 0; }

void TDocViewerFrame::SelectAll() {
  const int previous = TX->MousePointer();
  TX->SetMousePointer(kViewerPointerBusy);
  TX->SetSelStart(0);
  TX->SetSelLength(-1);
  TX->SetMousePointer(previous);
}

// The selection can change between openings, so Copy is enabled or disabled each time the menu is
// about to show.
void TDocViewerFrame::MenuOpening() { miCopy->setEnabled(CanCopy()); }

void TDocViewerFrame::Print() {
  // A paper turned in the dialog turns the page shown too, before its pages
  // are counted and printed.
  TTurningPages pages(*TX, *fPrinter);
  // Cancelled as well when the control went while the dialog was open.
  const TPrintOutcome outcome = PrintWithDialog(pages, *fPrinter, this, nullptr, TX);
  if (pages.Turned()) {
    // Only width and height follow the turn; the margins and paper index in fPage keep their
    // values.
    fPage.Width = TX->PageWidth();
    fPage.Height = TX->PageHeight();
  }
  if (outcome == TPrintOutcome::Failed)
    DoError(kDocViewerPrintFailed, 0,
            fmt::sprintf(kDocViewerPrintFailedText, fTitle.toStdString(), LastErr().Text));
}

void TDocViewerFrame::PrintPreview() {
  // A lost connection may close the document, and free this frame with the
  // preview, while it is open (HeldForm.h).
  THeldForm<TPrintPreviewForm> preview(TX, this);
  // The preview needs its page source before Run starts it.
  preview->SetPageSource(TX);
  if (preview.Run() == kPreviewPrintAll) Print();
}

void TDocViewerFrame::PageSetup() {
  // The dialog sets the control's page; the record takes the paper chosen.
  int paperIndex = fPage.PaperIndex;
  bool changed = false;
  // Accepting the dialog without a change leaves fPage as it was.
  if (ShowPageSetup(*TX, paperIndex, &changed, this) == QDialog::Accepted && changed)
    fPage = PageOfControl(*TX, paperIndex);
}

void TDocViewerFrame::Find() { TX->FindDialog(1); }
