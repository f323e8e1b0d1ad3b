// The statistics summary of the first page printed as a report from the
// whole main window, logged on to its own server: the user clicks its
// print button, the print dialog of the main window asks, and the summary
// comes out as a PDF with as many pages as the report's text control lays
// out, with no temporary report file left behind.
#include <gtest/gtest.h>

#include "PrintToPdf.h"
#include "analysis/StatsProxies.h"
#include "browser/window/WindowResearchStats.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "LoggedOnWindowTest.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "documents/wp/TXTextControl.h"
#include "platform/Paths.h"
#include "ui/rtf/RtfWriter.h"

namespace {

int PdfPages(const QString& file) {
  QProcess info;
  info.start("pdfinfo", {file});
  if (!info.waitForFinished(60000) || info.exitCode() != 0) return -1;
  const auto pages = QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(info.readAllStandardOutput()));
  return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// Enough summary lines in the page's Courier for a few pages.
QString SummaryText() {
  QString text;
  for (int line = 1; line <= 150; ++line)
    text += QStringLiteral("Statistics line %1: bookmarks %2, resources %3\n").arg(line).arg(line * 3).arg(line * 7);
  return text;
}

class StatsSummaryPrintLive : public TLoggedOnWindowTest {
 protected:
  StatsSummaryPrintLive() : TLoggedOnWindowTest("stats-summary-print") {}
};

TEST_F(StatsSummaryPrintLive, ThePrintButtonPrintsTheSummaryAsAReport) {
  OpenLoggedOnWindow([](TBrowserForm& window) {
    window.resize(1024, 720);
    window.show();
  });
  THtmlViewerFrame& frame = *Window->Viewer();
  TFirstPage& first = frame.FirstPage();
  // The first page in front, the research section's statistics tab chosen
  // with the mouse.
  THtmlTabStrip& strip = frame.Strip();
  ASSERT_TRUE(RunUntil([&] { return strip.count() >= 1; }));
  QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(0).center());
  auto* research = first.findChild<QTabWidget*>("pcResearchStats");
  ASSERT_NE(research, nullptr);
  ASSERT_TRUE(RunUntil([&] { return research->isVisible(); }));
  QTabBar* tabs = research->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_EQ(research->currentIndex(), 1);
  // Shown, the summary asks for the open project's statistics: the report
  // is in before the text below takes its place.
  const TProjectStatsProxy* summary = Window->ResearchStats()->Summary();
  ASSERT_TRUE(RunUntil([&] { return Window->CurrentProjectId() == 0 || summary->Stats.RequestId != 0; }));
  ASSERT_TRUE(RunUntil([&] { return summary->Stats.Pending == 0; }));
  // What the start-up check writes there.
  first.StatsSummary().setPlainText(SummaryText());
  auto* print = first.findChild<QPushButton*>("btnStatsSummaryPrint");
  ASSERT_NE(print, nullptr);
  ASSERT_TRUE(RunUntil([&] { return print->isVisible(); }));

  // The page count of the summary as the report's control lays it out.
  QTemporaryDir dir;
  const QString rtfFile = dir.filePath("summary.rtf");
  {
    QFile file(rtfFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteRtf(*first.StatsSummary().document()));
  }
  TTXTextControl reference;
  ASSERT_TRUE(reference.Load(rtfFile, 0, kWpFormatRtf));
  const int pages = reference.CurrentPages();
  ASSERT_GE(pages, 2) << "the summary fills more than one page";

  const QString pdf = dir.filePath("summary.pdf");
  QWidget* dialogWindow = nullptr;
  QStringList jobsWhileShown;
  int lastPage = 0;
  bool answered = false;
  AnswerNextModal([&](QDialog& dialog) {
    answered = true;
    dialogWindow = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    jobsWhileShown = LeftPrintJobs();
    if (auto* to = dialog.findChild<QSpinBox*>("to")) lastPage = to->maximum();
    // The user picks printing to a PDF file and names it.
    return PrintToPdfFile(dialog, pdf);
  });
  QTest::mouseClick(print, Qt::LeftButton);
  ASSERT_TRUE(answered) << "the print dialog came";
  EXPECT_EQ(dialogWindow, Window.get()) << "the main window owns the print dialog";
  EXPECT_EQ(jobsWhileShown, QStringList({"printjob.rtf"}));
  EXPECT_EQ(lastPage, pages);
  EXPECT_EQ(PdfPages(pdf), pages);
  EXPECT_TRUE(LeftPrintJobs().isEmpty()) << LeftPrintJobs().join(",").toStdString();
}

}  // namespace
