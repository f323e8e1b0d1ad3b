#include "web/host/HostPrinting.h"

#include <QEventLoop>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include "core/debug.h"
#include "ui/forms/FBase.h"
#include "web/host/BrowserHost.h"

namespace {

// How long the preview waits for the page's print.
constexpr int kPreviewPrintMs = 60000;

// The preview dialog paints its pages when it first shows, so the print's
// own loop would run while the dialog is half shown and its modal loop not
// yet running. Here the pages are painted before (see Preview), and showing
// only shows.
class TPagePreviewDialog : public QPrintPreviewDialog {
 public:
  using QPrintPreviewDialog::QPrintPreviewDialog;
  void setVisible(bool visible) override { QDialog::setVisible(visible); }
};

}  // namespace

bool PrintAndWait(IBrowserHost& host, QPrinter& printer, int ms) {
  // The outcome outlives this call: a print that ends after the wait gave
  // up finds it still there.
  struct TOutcome {
    bool Finished = false;
    bool Ok = false;
    QEventLoop Loop;
  };
  auto outcome = std::make_shared<TOutcome>();
  std::weak_ptr<TOutcome> waiting = outcome;
  host.Print(printer, [waiting](bool ok) {
    if (auto state = waiting.lock()) {
      state->Finished = true;
      state->Ok = ok;
      state->Loop.quit();
    }
  });
  if (!outcome->Finished) {
    QTimer::singleShot(ms, &outcome->Loop, &QEventLoop::quit);
    outcome->Loop.exec();
  }
  if (!outcome->Finished) DSA("PrintAndWait: the print did not end within %d ms", ms);
  return outcome->Finished && outcome->Ok;
}

THostPrinting::THostPrinting() : fPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

THostPrinting::~THostPrinting() = default;

bool THostPrinting::PageSetup(QWidget* owner) {
  QPageSetupDialog dialog(fPrinter.get(), owner);
  return RunModal(&dialog) == QDialog::Accepted;
}

bool THostPrinting::Print(const THostGetter& host, QWidget* owner, std::function<void(bool ok)> done) {
  QPrintDialog dialog(fPrinter.get(), owner);
  if (RunModal(&dialog) != QDialog::Accepted) return false;
  IBrowserHost* target = host();
  if (!target) {
    if (done) done(false);
    return false;
  }
  target->Print(*fPrinter, std::move(done));
  return true;
}

void THostPrinting::Preview(const THostGetter& host, QWidget* owner) {
  TPagePreviewDialog dialog(fPrinter.get(), owner);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&host](QPrinter* printer) {
    IBrowserHost* target = host();
    if (!target || !PrintAndWait(*target, *printer, kPreviewPrintMs)) DSA("THostPrinting: the preview has no pages");
  });
  if (auto* pages = dialog.findChild<QPrintPreviewWidget*>()) pages->updatePreview();
  RunModal(&dialog);
}
