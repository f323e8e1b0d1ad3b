// What poppler's tools read from a PDF we printed: the number of pages, the
// page size in points and the text of one page.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct TPdfFacts {
  int Pages = -1;          // -1 when pdfinfo could not read the file
  double WidthPt = 0, HeightPt = 0;
};

inline QString RunPdfTool(const char* tool, const QStringList& arguments) {
  QProcess process;
  process.start(tool, arguments);
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

inline TPdfFacts ReadPdfFacts(const QString& file) {
  TPdfFacts facts;
  const QString info = RunPdfTool("pdfinfo", {file});
  const auto pages = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
  if (pages.hasMatch()) facts.Pages = pages.captured(1).toInt();
  const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
  if (size.hasMatch()) {
    facts.WidthPt = size.captured(1).toDouble();
    facts.HeightPt = size.captured(2).toDouble();
  }
  return facts;
}

// The text of page `page` (from 1), blanks and line ends simplified.
inline QString PdfPageText(const QString& file, int page) {
  const QString n = QString::number(page);
  return RunPdfTool("pdftotext", {"-f", n, "-l", n, file, "-"}).simplified();
}

// The texts of `texts` that appear nowhere in the PDF's text.
inline QStringList NotPrinted(const QString& file, const QStringList& texts) {
  const QString printed = RunPdfTool("pdftotext", {file, "-"});
  QStringList missing;
  for (const QString& text : texts)
    if (!printed.contains(text)) missing << text;
  return missing;
}
