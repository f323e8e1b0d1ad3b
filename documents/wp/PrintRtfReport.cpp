#include "documents/wp/PrintRtfReport.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <fmt/format.h>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "documents/wp/PrintPages.h"
#include "documents/wp/TurningPages.h"
#include "documents/wp/TXTextControl.h"

namespace {

// The busy cursor while the report is prepared, the old one back after.
class TBusyCursor {
 public:
  TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
  ~TBusyCursor() { Restore(); }
  void Restore() {
    if (fOn) QGuiApplication::restoreOverrideCursor();
    fOn = false;
  }

 private:
  bool fOn = true;
};

// Removes the temporary file however the print ends.
class TTempFile {
 public:
  explicit TTempFile(std::string path) : fPath(std::move(path)) {}
  ~TTempFile() {
    if (!fPath.empty()) QFile::remove(QString::fromStdString(fPath));
  }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

bool WriteAll(const std::string& path, const std::string& bytes) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.flush();
}

}  // namespace

std::unique_ptr<TTXTextControl> MakeReportControl() {
  // Widgets need a widget application; a console run has none.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  auto control = std::make_unique<TTXTextControl>();
  control->SetViewMode(2);  // laid out on pages, as printed
  control->SetEditMode(1);
  return control;
}

bool PrintRtfReport(const std::string& rtf, QPrinter& printer, QWidget* owner, const TReportControlMaker& makeControl) {
  TBusyCursor busy;
  std::unique_ptr<TTXTextControl> control = makeControl ? makeControl() : MakeReportControl();
  if (!control) {
    busy.Restore();
    DoError(kReportNoControl, 0, "Document editor not installed for printing");
    return false;
  }
  TTempFile file(CreateUniqueTempFile("printjob.rtf"));
  QString loadError = "cannot create a temporary file";
  if (!file.Path().empty()) {
    loadError = "cannot write the temporary file";
    if (WriteAll(file.Path(), rtf)) {
      QObject::connect(control.get(), &TTXTextControl::Error, control.get(),
                       [&loadError](int, const QString& text, int) { loadError = text; });
      if (control->Load(QString::fromStdString(file.Path()), 0, kWpFormatRtf, true)) loadError.clear();
    }
  }
  if (!loadError.isEmpty()) {
    busy.Restore();
    DoError(kReportNotLoaded, 0, fmt::format("Unable to load report for printing ({})", loadError.toStdString()));
    return false;
  }
  busy.Restore();
  // A paper turned in the dialog lays the report out again on it, so no
  // sheet cuts its page off.
  TTurningPages pages(*control, printer);
  switch (PrintWithDialog(pages, printer, owner)) {
    case TPrintOutcome::Printed: return true;
    case TPrintOutcome::Cancelled: return false;
    case TPrintOutcome::Failed: break;
  }
  DoError(kReportNotPrinted, 0, fmt::format("Unable to print report ({})", LastErr().Text));
  return false;
}
