// Printing an RTF report: the hidden read-only control it is read into,
// the temporary "printjob" file there while the dialog shows and gone
// after OK, Cancel and every failure, the copies as PDF sheets, and the
// three failures through the error reporter.
#include "documents/wp/PrintRtfReport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>

#include "PdfOracle.h"
#include "PrintDialogInput.h"
#include "core/ErrorRec.h"
#include "documents/wp/TXTextControl.h"
#include "platform/Paths.h"
#include "ui/forms/FBase.h"

namespace {

// Each page carries its own number word, so a printed sheet can be traced back to its page by text
// alone.
const std::string kThreePages =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 "
    "Report page one\\par\\page Report page two\\par\\page Report page three\\par}";

QStringList PrintJobFiles() {
  return QDir(QString::fromStdString(TempDir())).entryList({"printjob*"}, QDir::Files);
}

// The fixture collects what the error reporter is given, and its TearDown holds every test to the
// same end state: no answer, temporary file or busy cursor left behind.
class PrintRtfReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures the fixture, so it has to be taken out again in TearDown before the
    // fixture is destroyed.
    SetGlobalErrorHandler([this](const TDoErrorRec& rec) { Reported.push_back(rec); });
  }
  void TearDown() override {
    SetGlobalErrorHandler(nullptr);
    EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused";
    EXPECT_TRUE(PrintJobFiles().isEmpty()) << PrintJobFiles().join(",").toStdString();
    // Qt keeps override cursors on a stack, so a null here shows that each one set has also been
    // restored.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is restored";
  }

  std::vector<TDoErrorRec> Reported;
  QTemporaryDir Dir;
};

TEST_F(PrintRtfReport, TheReportControlIsHiddenReadOnlyPagedA4) {
  const auto control = MakeReportControl();
  ASSERT_TRUE(control);
  EXPECT_FALSE(control->isVisible());
  EXPECT_EQ(control->ViewMode(), 2);
  EXPECT_EQ(control->EditMode(), 1);
  // The size is A4 in twips, twenty to the point.
  EXPECT_EQ(control->PageWidth(), 11906);
  EXPECT_EQ(control->PageHeight(), 16837);
}

TEST_F(PrintRtfReport, ThreePagesInTwoCopiesMakeSixSheets) {
  QPrinter printer;
  const QString pdf = Dir.filePath("report.pdf");
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  QStringList filesWhileShown;
  QByteArray fileBytes;
  int lastPage = 0;
  // Starts as true so that the check below fails if the dialog never opened.
  bool busyWhileShown = true;
  AnswerNextModal([&](QDialog& dialog) {
    // Looked up while the dialog is open, as the file must be gone by the time the call returns.
    filesWhileShown = PrintJobFiles();
    if (!filesWhileShown.isEmpty()) {
      QFile file(QDir(QString::fromStdString(TempDir())).filePath(filesWhileShown.front()));
      if (file.open(QIODevice::ReadOnly)) fileBytes = file.readAll();
    }
    // The upper limit of the dialog's page range shows how many pages the report was laid out to.
    lastPage = dialog.findChild<QSpinBox*>("to")->maximum();
    busyWhileShown = QGuiApplication::overrideCursor() != nullptr;
    return AnswerPrintDialog(dialog, {2, 0, 0, true});
  });
  // The leading colons pick the function; inside these tests the bare name means the fixture
  // class.
  EXPECT_TRUE(::PrintRtfReport(kThreePages, printer));
  EXPECT_EQ(filesWhileShown, QStringList({"printjob.rtf"}));
  EXPECT_EQ(fileBytes.toStdString(), kThreePages);
  EXPECT_EQ(lastPage, 3);
  EXPECT_FALSE(busyWhileShown) << "the user chooses with the normal cursor";
  EXPECT_TRUE(Reported.empty());
  const TPdfFacts facts = ReadPdfFacts(pdf);
  EXPECT_EQ(facts.Pages, 6);
  // Points are twips divided by 20: 11906 / 20 = 595.3 and 16837 / 20 = 841.85.
  EXPECT_NEAR(facts.WidthPt, 595.3, 1.0);
  EXPECT_NEAR(facts.HeightPt, 841.9, 1.0);
  const char* words[] = {"one", "two", "three"};
  // The copies come out collated: sheet 4 gives (4 - 1) % 3 = 0, so it starts the second copy with
  // page one. Sheets sorted by page would already differ at sheet 2.
  for (int sheet = 1; sheet <= 6; ++sheet)
    EXPECT_EQ(PdfPageText(pdf, sheet), QString("Report page %1").arg(words[(sheet - 1) % 3])) << sheet;
}

// A paper turned in the dialog lays the report out on it: no line is cut
// off at the foot of an upright page printed on a turned sheet.
TEST_F(PrintRtfReport, APaperTurnedInTheDialogPrintsEveryLine) {
  QStringList lines;
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 ";
  // Ninety rows of 12 point text need at least 1080 points, more than an upright A4 sheet's 842,
  // so the report must break over several sheets.
  for (int n = 1; n <= 90; ++n) {
    // The closing word keeps the rows apart in a text search: row1end is not found inside
    // row10end, where row1 would be.
    lines << QString("row%1end").arg(n);
    rtf += lines.back().toStdString() + "\\par ";
  }
  rtf += "}";
  QPrinter printer;
  const QString pdf = Dir.filePath("turned-report.pdf");
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  AnswerNextModal([](QDialog& dialog) {
    // Turns the paper on the dialog's own printer before accepting, so the call learns of it only
    // after the dialog has closed.
    static_cast<QPrintDialog&>(dialog).printer()->setPageOrientation(QPageLayout::Landscape);
    return AnswerPrintDialog(dialog, {1, 0, 0, true});
  });
  EXPECT_TRUE(::PrintRtfReport(rtf, printer));
  EXPECT_TRUE(Reported.empty());
  const TPdfFacts facts = ReadPdfFacts(pdf);
  // A negative page count means the facts could not be read, so the test is skipped rather than
  // failed.
  if (facts.Pages < 0) GTEST_SKIP() << "pdfinfo is not installed";
  EXPECT_GT(facts.WidthPt, facts.HeightPt);
  // The missing rows are joined into one string, so a failure lists them by name.
  EXPECT_EQ(NotPrinted(pdf, lines).join(' ').toStdString(), "") << "every line reaches a sheet";
}

TEST_F(PrintRtfReport, CancelAndFailuresLeaveNoFileAndReportTheirCode) {
  // Each row sets up one way to end without a print. The last two queue no answer, because they
  // must fail before the dialog is shown.
  const struct {
    const char* name;
    std::function<void()> arrange;  // answers and the world before the call
    std::function<void()> restore;
    const char* outputFile;         // in the test folder
    // A null maker leaves the usual control in use; the last row passes one that returns no
    // control.
    TReportControlMaker maker;
    uint16_t code;                  // 0: nothing reported
    const char* text;
  } cases[] = {
      {"cancel", [] { AnswerNextModal([](QDialog& d) { return AnswerPrintDialog(d, {1, 0, 0, false}); }); }, [] {},
       "cancel.pdf", nullptr, 0, ""},
      // The printer cannot start: its file would go into a missing folder.
      {"not-printed", [] { AnswerNextModal(QDialog::Accepted); }, [] {}, "missing/folder/out.pdf", nullptr,
       kReportNotPrinted, "Unable to print report (the printer could not start the job)"},
      // The temporary folder is a file: no temporary file can be made.
      {"not-loaded",
       [] {
         const QString temp = QString::fromStdString(TempDir());
         // The folder has to go first, since a file cannot take its name while it exists.
         QDir(temp).removeRecursively();
         QFile blocker(temp);
         blocker.open(QIODevice::WriteOnly);
       },
       [] { QFile::remove(QString::fromStdString(TempDir())); }, "not-loaded.pdf", nullptr, kReportNotLoaded,
       "Unable to load report for printing (cannot create a temporary file)"},
      {"no-control", [] {}, [] {}, "no-control.pdf", [] { return std::unique_ptr<TTXTextControl>(); },
       kReportNoControl, "Document editor not installed for printing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reported.clear();
    QPrinter printer;
    const QString pdf = Dir.filePath(c.outputFile);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    c.arrange();
    EXPECT_FALSE(::PrintRtfReport(kThreePages, printer, nullptr, c.maker));
    // Undone before the checks, so that the temporary folder's path is free again for them and for
    // the next row.
    c.restore();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(PrintJobFiles().isEmpty());
    // Cancelling returns false like a failure, but nothing is reported for it.
    if (c.code == 0) {
      EXPECT_TRUE(Reported.empty());
    } else {
      // Stops here if the count is wrong, because the lines below read the first record.
      ASSERT_EQ(Reported.size(), 1u);
      EXPECT_EQ(Reported[0].Code, c.code);
      EXPECT_EQ(Reported[0].Flags, 0);
      EXPECT_EQ(Reported[0].Text, c.text);
    }
  }
}

}  // namespace
