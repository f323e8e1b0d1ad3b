// The preview window of a document: its pages in the previewer, buttons to
// page through them, zoom, print the page shown or ask for the whole
// document, and a status line with the page and the mode. It keeps the
// document's print zoom in step with the size shown and sets it back to 100
// when it closes.
//
// Shown through RunModal: kPreviewPrintAll asks the caller to print the
// whole document; Close gives Rejected.
#pragma once

#include <QLabel>

#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QPrinter;
class QStatusBar;
class TBitBtn1;
class TPageSource;
class TPrintPreviewer;

constexpr int kPreviewPrintAll = -1;
constexpr THelpContext kPreviewHelpContext = kHelpAdministration;

class TPrintPreviewForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TPrintPreviewForm(QWidget* owner = nullptr);
  ~TPrintPreviewForm() override;

  // Binds the document: its pages, its paper (in twips) and its print zoom.
  void SetPageSource(TPageSource* source);
  // The printer of "PageP&rint" (by default one of the form's own).
  void SetPrinter(QPrinter* printer) { fPrinter = printer; }

  // The document's print zoom for what is shown: the shown page width
  // against the page's width at 100 %, in percent.
  int ZoomPercent() const;

  TPrintPreviewer* ppPreviewer = nullptr;
  QStatusBar* statusBar = nullptr;
  QLabel* panelPage = nullptr;  // "Page %d of %d"
  QLabel* panelMode = nullptr;  // the preview mode
  QLabel* panelHint = nullptr;  // the hint of what is under the mouse
  QWidget* panel = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnFirst = nullptr;
  QPushButton* btnPrev = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnLast = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnPrintPage = nullptr;
  TBitBtn1* btnZoomPage = nullptr;
  TBitBtn1* btnZoomWidth = nullptr;

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PageNumChanged();
  void ModeChanged();
  void UpdateStatus();
  void UpdatePrintZoom();
  void PrintCurrentPage();

  TPageSource* fSource = nullptr;
  QPrinter* fPrinter = nullptr;
  std::unique_ptr<QPrinter> fOwnPrinter;
  int fPageWidth100 = 0;   // screen pixels of the page at 100 %
  int fPageHeight100 = 0;
};
