/*
 * Builds the preview window and ties the previewer to the document's page source. The buttons only
 * change the previewer's page or mode; its callbacks then bring the form's button states, status
 * line and print zoom up to date, so keep new controls on that path. SetPageSource binds the
 * document, which the form neither owns nor deletes, and which must last until done has run.
 * Printing the current page happens here, while printing the whole document is left to the caller
 * through the dialog result.
 */
#include "documents/wp/FPrintPreview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ErrorRec.h"
#include "core/ProductIds.h"
#include "documents/wp/BitBtn1.h"
#include "documents/wp/Measurements.h"
#include "documents/wp/PageSource.h"
#include "documents/wp/PrintPages.h"
#include "documents/wp/PrintPreviewer.h"
#include "documents/wp/WpUnits.h"

namespace {

constexpr int kLeastWindowWidth = 200;  // the smallest the window may be dragged
constexpr int kLeastWindowHeight = 280;

// Works for both button classes, since it needs only their common constructor and setters.
// Auto-default is off so that Enter does not press whichever button has the focus.
template <class Button>
Button* AddButton(QWidget* panel, QVBoxLayout* layout, const char* name, const char* caption, const char* hint) {
  auto* button = new Button(QString::fromUtf8(caption), panel);
  button->setObjectName(name);
  button->setToolTip(QString::fromUtf8(hint));
  button->setAutoDefault(false);
  layout->addWidget(button);
  return button;
}

}  // namespace

TPrintPreviewForm::TPrintPreviewForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("PrintPreviewForm");
  setWindowTitle(QStringLiteral("Preview"));
  SetHelpContext(kPreviewHelpContext);
  SetSizeable(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowFlag(Qt::WindowSystemMenuHint);

  ppPreviewer = new TPrintPreviewer(this);
  panel = new QWidget(this);
  panel->setObjectName("panel");
  panel->setToolTip(QStringLiteral("Preview or print selected report pages"));
  auto* buttons = new QVBoxLayout(panel);
  btnPrint = AddButton<QPushButton>(panel, buttons, "btnPrint", "&Print...", "Send selected pages to the printer");
  btnPrintPage = AddButton<QPushButton>(panel, buttons, "btnPrintPage", "PageP&rint", "Send current page to the printer");
  btnFirst = AddButton<QPushButton>(panel, buttons, "btnFirst", "&First",
                                    "Click this button or press [Home] to view the first report page");
  btnPrev = AddButton<QPushButton>(panel, buttons, "btnPrev", "Pre&v",
                                   "Click this button or press [PgUp] to view the previous report page");
  btnNext = AddButton<QPushButton>(panel, buttons, "btnNext", "&Next",
                                   "Click this button or press [PgDn] to view the next report page");
  btnLast = AddButton<QPushButton>(panel, buttons, "btnLast", "&Last",
                                   "Click this button or press [End] to view the last report page");
  btnZoomPage = AddButton<TBitBtn1>(panel, buttons, "btnZoomPage", "Full &Zoom", "Zoom to maximum expansion");
  btnZoomWidth = AddButton<TBitBtn1>(panel, buttons, "btnZoomWidth", "Page Zoo&m", "Zoom to full page width");
  btnClose = AddButton<QPushButton>(panel, buttons, "btnClose", "&Close", "Close the Report Previewer");
  btnHelp = AddButton<QPushButton>(panel, buttons, "btnHelp", "&Help", "Display help for this dialog");
  buttons->addStretch();

  statusBar = new QStatusBar(this);
  statusBar->setObjectName("statusBar");
  statusBar->setToolTip(QStringLiteral("Move mouse cursor over screen components for hint details"));
  statusBar->setSizeGripEnabled(false);
  panelPage = new QLabel(statusBar);
  panelPage->setFixedWidth(110);
  panelMode = new QLabel(statusBar);
  panelMode->setFixedWidth(70);
  panelHint = new QLabel(statusBar);
  statusBar->addWidget(panelPage);
  statusBar->addWidget(panelMode);
  statusBar->addWidget(panelHint, 1);

  auto* body = new QHBoxLayout;
  body->addWidget(ppPreviewer, 1);
  body->addWidget(panel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(body, 1);
  layout->addWidget(statusBar);

  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnPrint, &QPushButton::clicked, this, [this] { done(kPreviewPrintAll); });
  // The page buttons need no range check of their own: PageNumChanged disables Previous on page 1
  // and Next on the last page.
  connect(btnFirst, &QPushButton::clicked, this, [this] { ppPreviewer->SetPageNum(1); });
  connect(btnPrev, &QPushButton::clicked, this, [this] { ppPreviewer->SetPageNum(ppPreviewer->PageNum() - 1); });
  connect(btnNext, &QPushButton::clicked, this, [this] { ppPreviewer->SetPageNum(ppPreviewer->PageNum() + 1); });
  connect(btnLast, &QPushButton::clicked, this, [this] { ppPreviewer->SetPageNum(ppPreviewer->TotalPages()); });
  BindHelpButton(btnHelp);
  connect(btnPrintPage, &QPushButton::clicked, this, &TPrintPreviewForm::PrintCurrentPage);
  // A second click on the same zoom button goes back to the full page. The focus returns to the
  // previewer so that the keyboard goes to the page and not to the button.
  connect(btnZoomPage, &QPushButton::clicked, this, [this] {
    ppPreviewer->SetPreviewMode(ppPreviewer->PreviewMode() == pm_Zoom ? pm_Full : pm_Zoom);
    ppPreviewer->setFocus();
  });
  connect(btnZoomWidth, &QPushButton::clicked, this, [this] {
    ppPreviewer->SetPreviewMode(ppPreviewer->PreviewMode() == pm_Width ? pm_Full : pm_Width);
    ppPreviewer->setFocus();
  });

  // The callbacks are set after the buttons and labels exist, because the handlers use them.
  // Without a source nothing is drawn.
  ppPreviewer->OnPageNum = [this](int, int) { PageNumChanged(); };
  ppPreviewer->OnPreviewMode = [this](TPreviewMode) { ModeChanged(); };
  ppPreviewer->OnLayout = [this] { UpdatePrintZoom(); };
  ppPreviewer->OnDrawPage = [this](int page, QPainter& painter) {
    if (fSource) fSource->DrawPage(page, painter);
  };
  // The hints of what the mouse is over go to the status line.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  // The smallest size the window may be dragged to, yet with every button
  // (the help button is the last) in sight, and the page beside the buttons
  // given three times their width.
  const QSize least = layout->minimumSize();
  // With a button panel 100 pixels wide the third value is 400, which leaves 300 for the page.
  setMinimumSize(std::max({kLeastWindowWidth, least.width(), 4 * panel->sizeHint().width()}),
                 std::max(kLeastWindowHeight, least.height()));
  setWindowState(Qt::WindowMaximized);
  PageNumChanged();
  UpdateStatus();
}

TPrintPreviewForm::~TPrintPreviewForm() = default;

// Null only unbinds the document: the previewer keeps the paper and page count it had.
void TPrintPreviewForm::SetPageSource(TPageSource* source) {
  fSource = source;
  if (!source) return;
  const QSize paper = source->PaperSizeTwips();
  // The size at 100 % has to be known before the previewer is told of the paper, since its layout
  // callback leads to ZoomPercent, which divides by the width. Paper 12240 twips wide on a 96 dpi
  // screen gives 12240 * 96 / 1440 = 816 pixels.
  fPageHeight100 = paper.height() * logicalDpiY() / kTwipsPerInch;
  fPageWidth100 = paper.width() * logicalDpiX() / kTwipsPerInch;
  // Square paper counts as landscape here.
  ppPreviewer->SetPortrait(paper.width() < paper.height());
  ppPreviewer->SetPaperRect(0, 0, paper.width(), paper.height());
  ppPreviewer->SetTotalPages(source->PageCount());
  UpdatePrintZoom();
  UpdateStatus();
}

// A page shown 408 pixels wide that measures 816 at 100 % gives 50. Needs the width set by
// SetPageSource.
int TPrintPreviewForm::ZoomPercent() const {
  return int(MulDivRounded(ppPreviewer->PageRect().width(), 100, fPageWidth100));
}

void TPrintPreviewForm::UpdatePrintZoom() {
  if (fSource) fSource->SetPrintZoom(ZoomPercent());
}

// Page 1 of 3 leaves only Next and Last enabled; a single page, or page 0 of 0, disables all four.
void TPrintPreviewForm::PageNumChanged() {
  const int page = ppPreviewer->PageNum(), total = ppPreviewer->TotalPages();
  btnFirst->setEnabled(total > 1 && page > 1);
  btnPrev->setEnabled(page > 1);
  btnNext->setEnabled(page < total);
  btnLast->setEnabled(page < total && total > 1);
  UpdateStatus();
}

// In full page mode neither zoom button is inverted. The mode changes the shown width, so the
// print zoom is worked out again too.
void TPrintPreviewForm::ModeChanged() {
  btnZoomPage->SetInvert(ppPreviewer->PreviewMode() == pm_Zoom);
  btnZoomWidth->SetInvert(ppPreviewer->PreviewMode() == pm_Width);
  UpdatePrintZoom();
  UpdateStatus();
}

void TPrintPreviewForm::UpdateStatus() {
  const int page = ppPreviewer->PageNum();
  // Page 0 means that there is no page to show, and the panel stays empty.
  panelPage->setText(page == 0 ? QString() : QString("Page %1 of %2").arg(page).arg(ppPreviewer->TotalPages()));
  switch (ppPreviewer->PreviewMode()) {
    case pm_Full: panelMode->setText(QStringLiteral("Full page")); break;
    case pm_Width: panelMode->setText(QStringLiteral("Fit to width")); break;
    case pm_Zoom: panelMode->setText(QString("Zoom x %1").arg(ppPreviewer->ZoomFactor())); break;
  }
}

// Prints on the printer given by SetPrinter, or on one made at the first use and kept for later
// pages.
void TPrintPreviewForm::PrintCurrentPage() {
  if (!fSource || ppPreviewer->PageNum() == 0) return;
  if (!fPrinter) {
    if (!fOwnPrinter) fOwnPrinter = std::make_unique<QPrinter>();
    fPrinter = fOwnPrinter.get();
  }
  // The source serves both screen and printer, so its zoom is put to 100 for the print and back
  // afterwards, also when printing failed and before the error is reported.
  const int zoom = fSource->PrintZoom();
  fSource->SetPrintZoom(100);
  // A printer from the caller may carry another copy count. These settings stay on it after the
  // page is printed.
  fPrinter->setCopyCount(1);
  fPrinter->setDocName(QString::fromUtf8(kProductName));
  MatchPrinterPaper(*fSource, *fPrinter);
  const int page = ppPreviewer->PageNum();
  const bool printed = PrintPageRange(*fSource, *fPrinter, page, page, 1);
  fSource->SetPrintZoom(zoom);
  if (!printed) ReportError(LastErr());
}

// Close and Print both end here. The zoom is reset before the base class ends the dialog, so the
// caller prints the whole document at 100.
void TPrintPreviewForm::done(int result) {
  if (fSource) fSource->SetPrintZoom(100);
  TBaseForm::done(result);
}

// The cast holds because the constructor installs this filter on widgets only. The event is passed
// on, so the widgets behave as usual; one without a tool tip shows an empty hint.
bool TPrintPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter)
    panelHint->setText(static_cast<QWidget*>(watched)->toolTip());
  else if (event->type() == QEvent::Leave)
    panelHint->clear();
  return TBaseForm::eventFilter(watched, event);
}

// The source may be bound before the window has its size on screen, and done leaves the zoom at
// 100, so each showing measures it afresh.
void TPrintPreviewForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  UpdatePrintZoom();
}
