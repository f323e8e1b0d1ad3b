// A document's whole way as a user takes it: a file pandoc wrote is
// loaded, a header typed, the paper turned to Letter across through the
// page setup dialog, the preview paged and zoomed, its Print asked for and
// two copies printed to a PDF; poppler's tools read the PDF back and find
// each word of the first page where the page layout put it. Saved as RTF
// and read again, the page, the table and the link are still there.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "ControlInput.h"
#include "PdfOracle.h"
#include "PrintDialogInput.h"
#include "WpInput.h"
#include "WpTestSupport.h"
#include "documents/wp/BitBtn1.h"
#include "documents/wp/FPageSetup.h"
#include "documents/wp/FPrintPreview.h"
#include "documents/wp/PrintPages.h"
#include "documents/wp/WpDialogs.h"

namespace {

constexpr char kLink[] = "http://127.0.0.1/project";

// Markdown for pandoc: headings, a table, both kinds of list, a link, signs
// beyond Latin-1 and enough paragraphs for three A4 pages.
QByteArray SourceMarkdown() {
  QByteArray md =
      "# Quarterly Research Draft\n\nPrices in \xe2\x82\xac \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac market notes.\n\n"
      "## Sources table\n\n| Source | Count |\n|--------|-------|\n| Alpha | 12 |\n| Bravo | 34 |\n\n"
      "## Findings\n\n- first bullet\n- second bullet\n\n1. numbered one\n2. numbered two\n\n"
      "See [the project site](" + QByteArray(kLink) + ") for more.\n\n";
  for (int i = 1; i <= 33; ++i)
    md += "Paragraph " + QByteArray::number(i) +
          " of the body holds ordinary words for the layout to break into lines and pages across the paper.\n\n";
  return md;
}

struct TWordBox {
  QString Text;
  qreal X, Y;  // points from the paper's top left: the first letter's left, and the line's top or baseline
};

// Where the page layout puts each word of a document drawn at `origin`
// (layout pixels), within `slice` of its layout: the left of its first
// letter and its baseline, in points.
void CollectWords(const QTextDocument& document, QPointF origin, const QRectF& slice, std::vector<TWordBox>& into) {
  static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]+"));
  constexpr qreal kPointsPerPixel = 72.0 / 96.0;
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QRectF rect = layout->blockBoundingRect(block);
    if (!rect.intersects(slice) || !block.layout()) continue;
    for (int l = 0; l < block.layout()->lineCount(); ++l) {
      const QTextLine line = block.layout()->lineAt(l);
      const qreal baseline = rect.top() + line.y() + line.ascent();
      if (baseline < slice.top() || baseline > slice.bottom()) continue;
      const QString text = block.text().mid(line.textStart(), line.textLength());
      for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const qreal x = rect.left() + line.cursorToX(line.textStart() + match.capturedStart());
        into.push_back({match.captured(), (origin.x() + x) * kPointsPerPixel,
                        (origin.y() + baseline - slice.top()) * kPointsPerPixel});
      }
    }
  }
}

std::vector<TWordBox> LaidOutWords(const TTXTextControl& control, int page) {
  std::vector<TWordBox> words;
  const TWpDocument& document = control.Document();
  if (document.HeaderFooter() & kHeaderBit)
    CollectWords(*document.Header(), document.HeaderRect().topLeft(), QRectF(0, 0, 1e6, 1e6), words);
  CollectWords(*document.Body(), QPointF(0, 0), document.PageRect(page), words);
  return words;
}

// pdftotext's word boxes of one page: the left and the bottom below the
// baseline, so the baseline is yMax less the font's descent.
struct TPdfWord {
  QString Text;
  qreal XMin, YMin, XMax, YMax;
};

std::vector<TPdfWord> PdfWords(const QString& pdf, int page) {
  const QString n = QString::number(page);
  const QString html = RunPdfTool("pdftotext", {"-bbox", "-f", n, "-l", n, pdf, "-"});
  static const QRegularExpression box(
      QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  std::vector<TPdfWord> words;
  for (auto it = box.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble()});
  }
  return words;
}

QTextCursor Find(const TTXTextControl& control, const QString& text) {
  return control.Document().Body()->find(text);
}

class WpEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }
  QTemporaryDir Dir;
};

TEST_F(WpEndToEnd, PandocFileThroughHeaderPageSetupPreviewPrintAndSave) {
  // pandoc writes the file.
  const QString markdown = Dir.filePath("source.md"), rtf = Dir.filePath("source.rtf");
  ASSERT_TRUE(WriteBytes(markdown, SourceMarkdown()));
  ASSERT_EQ(QProcess::execute("pandoc", {"-s", "-f", "markdown", "-t", "rtf", "-o", rtf, markdown}), 0);

  auto control = ShownControl();
  ASSERT_TRUE(control->Load(rtf, 0, kWpFormatRtf));
  EXPECT_EQ(control->CurrentPages(), 3);
  EXPECT_TRUE(BodyText(*control).contains(QString::fromUtf8("\xe2\x82\xac \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac")));

  // The header, typed.
  control->SetHeaderFooter(kHeaderBit);
  ASSERT_TRUE(control->HeaderFooterActivate(kHeaderBit));
  Type(*control, "Draft");
  ASSERT_TRUE(control->HeaderFooterActivate(0));
  EXPECT_EQ(control->Document().Header()->toPlainText(), "Draft");

  // Letter across, through the page setup dialog.
  int paperIndex = 0;
  bool changed = false;
  AnswerNextModal([](QDialog& dialog) {
    auto& form = static_cast<TPageSetupForm&>(dialog);
    form.cboPaperSize->setFocus();
    QTest::keyClicks(form.cboPaperSize, "Let");
    Click(form.rdoLandscape);
    Click(form.btnOK);
    return int(form.result());
  });
  ASSERT_EQ(ShowPageSetup(*control, paperIndex, &changed), QDialog::Accepted);
  EXPECT_TRUE(changed);
  EXPECT_EQ(paperIndex, 3);
  EXPECT_EQ(control->PageWidth(), 15840);
  EXPECT_EQ(control->PageHeight(), 12240);
  const int pages = control->CurrentPages();
  EXPECT_GE(pages, 3) << "less text fits a page across";

  // The preview: paged and zoomed, then its Print.
  TPrintPreviewForm preview;
  preview.SetPageSource(control.get());
  QString lastShown;
  AnswerNextModal([&](QDialog&) {
    Click(preview.btnNext);
    Click(preview.btnLast);
    lastShown = preview.panelPage->text();
    Click(preview.btnZoomPage);
    Click(preview.btnPrint);
    return int(QDialog::Rejected);
  });
  ASSERT_EQ(RunModal(&preview), kPreviewPrintAll);
  EXPECT_EQ(lastShown, QString("Page %1 of %1").arg(pages));
  EXPECT_EQ(control->PrintZoom(), 100);

  // Two copies to a PDF.
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = Dir.filePath("draft.pdf");
  printer.setOutputFileName(pdf);
  AnswerNextModal([](QDialog& dialog) { return AnswerPrintDialog(dialog, {2, 0, 0, true}); });
  ASSERT_EQ(PrintWithDialog(*control, printer), TPrintOutcome::Printed);
  const TPdfFacts facts = ReadPdfFacts(pdf);
  EXPECT_EQ(facts.Pages, 2 * pages);
  EXPECT_NEAR(facts.WidthPt, 792, 1);
  EXPECT_NEAR(facts.HeightPt, 612, 1);
  EXPECT_TRUE(PdfPageText(pdf, 1).contains("Draft"));

  // Every word of page 1 where the layout put it: the left of its first
  // letter exactly, its baseline within 1 pt. pdftotext gives no baseline,
  // only a box reaching the font's descent below it; that depth is the same
  // for every word of one font and size (one box height), so it is taken
  // once per height and must be a plausible descent.
  const std::vector<TWordBox> laidOut = LaidOutWords(*control, 1);
  const std::vector<TPdfWord> printed = PdfWords(pdf, 1);
  ASSERT_GE(laidOut.size(), 100u);
  std::vector<bool> used(printed.size());
  std::vector<std::pair<const TWordBox*, const TPdfWord*>> pairs;
  for (const TWordBox& ours : laidOut) {
    int best = -1;
    qreal bestDistance = 1e9;
    for (size_t i = 0; i < printed.size(); ++i) {
      if (used[i] || !printed[i].Text.startsWith(ours.Text)) continue;
      const qreal distance = std::abs(printed[i].XMin - ours.X) + std::abs(printed[i].YMax - ours.Y);
      if (distance < bestDistance) bestDistance = distance, best = int(i);
    }
    ASSERT_GE(best, 0) << ours.Text.toStdString() << " is on the printed page";
    used[best] = true;
    pairs.emplace_back(&ours, &printed[best]);
  }
  std::map<int, std::vector<qreal>> depths;  // by box height in tenths of a point
  const auto height = [](const TPdfWord& w) { return int(std::lround((w.YMax - w.YMin) * 10)); };
  for (const auto& [ours, word] : pairs) depths[height(*word)].push_back(word->YMax - ours->Y);
  for (auto& [tenths, list] : depths) std::sort(list.begin(), list.end());
  for (const auto& [ours, word] : pairs) {
    const std::vector<qreal>& list = depths[height(*word)];
    const qreal descent = list[list.size() / 2];
    EXPECT_NEAR(word->XMin, ours->X, 1.0) << ours->Text.toStdString();
    EXPECT_NEAR(word->YMax - descent, ours->Y, 1.0) << ours->Text.toStdString();
    // Fonts descend a tenth to three tenths of their box; a page drawn
    // shifted would show here.
    EXPECT_GT(descent, (word->YMax - word->YMin) * 0.1) << ours->Text.toStdString();
    EXPECT_LT(descent, (word->YMax - word->YMin) * 0.3) << ours->Text.toStdString();
  }
  EXPECT_TRUE(std::any_of(pairs.begin(), pairs.end(), [](const auto& p) { return p.first->Text == "Draft"; }));

  // Saved as RTF: unrtf reads the words; read again: the same page, table and link.
  const QString saved = Dir.filePath("saved.rtf");
  ASSERT_TRUE(control->Save(saved, 0, kWpFormatRtf));
  const QString text = RunPdfTool("unrtf", {"--text", saved});
  for (const char* word : {"Quarterly", "Sources", "Alpha", "Bravo", "bullet", "numbered", "project", "Paragraph"})
    EXPECT_TRUE(text.contains(word)) << word;
  TTXTextControl reloaded;
  ASSERT_TRUE(reloaded.Load(saved, 0, kWpFormatRtf));
  // The file's page values, which the caller adopts as the editor does.
  const int page[6] = {control->PageWidth(),   control->PageHeight(),  control->PageMarginL(),
                       control->PageMarginT(), control->PageMarginR(), control->PageMarginB()};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reloaded.PageAttribute(i), page[i]) << i;
  reloaded.SetPageWidth(reloaded.PageAttribute(0));
  reloaded.SetPageHeight(reloaded.PageAttribute(1));
  reloaded.SetPageMarginL(reloaded.PageAttribute(2));
  reloaded.SetPageMarginT(reloaded.PageAttribute(3));
  reloaded.SetPageMarginR(reloaded.PageAttribute(4));
  reloaded.SetPageMarginB(reloaded.PageAttribute(5));
  EXPECT_EQ(reloaded.CurrentPages(), pages);
  EXPECT_EQ(reloaded.Document().Header()->toPlainText(), "Draft");
  reloaded.SetTextCursor(Find(reloaded, "Alpha"));
  const int table = reloaded.TableAtInputPos();
  ASSERT_GT(table, 0);
  EXPECT_EQ(reloaded.TableRows(table), 3);
  EXPECT_EQ(reloaded.TableColumns(table), 2);
  EXPECT_EQ(reloaded.TableRowAtInputPos(), 2);
  const int field = reloaded.FieldNext(0);
  ASSERT_GT(field, 0);
  EXPECT_EQ(reloaded.FieldType(field), 1);
  EXPECT_EQ(reloaded.FieldData(field), kLink);
  reloaded.SetFieldCurrent(field);
  reloaded.SetSelStart(reloaded.FieldStart() - 1);
  reloaded.SetSelLength(reloaded.FieldEnd() - reloaded.FieldStart() + 1);
  EXPECT_EQ(reloaded.SelText().simplified(), "the project site");
}

}  // namespace
