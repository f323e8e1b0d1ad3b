// The text control on a generated 200-page RTF (text, 40 tables, lists,
// 20 pictures, header and footer):
//   BENCH wp_open_200p      ours = ms to read it into the control and lay it
//                           out; peer = ms of the same document through
//                           QTextDocument's HTML path (setHtml of its toHtml,
//                           same page size, pageCount); goal ratio <= 1.5;
//                           also pandoc= ms of "pandoc -f rtf -t html".
//   BENCH wp_print_200p     ours = s to PDF through the page renderer;
//                           peer = s of QTextDocument::print on the same
//                           printer; goal ratio <= 1.5.
//   BENCH wp_keystroke_200p ours = p95 ms of a character typed on page 150
//                           at 100 % page layout: from the key press to the
//                           key handled, the body laid out to its end (its
//                           page count asked for) and the widget painted;
//                           goal <= 16; stall= the GUI thread's longest
//                           stall from the first key until the layout has
//                           also made the walk it leaves for a pause in
//                           typing, goal <= 16; page5= and page5_stall= the
//                           same for keys on page 5.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchTiming.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpUnits.h"
#include "ui/rtf/RtfExtras.h"
#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfWriter.h"

namespace {

const int kParagraphs = benchsmoke::Pick(4200, 210);
constexpr int kTables = 40;
constexpr int kPictures = 20;
constexpr int kLists = 40;

QByteArray GeneratedRtf() {
  QTextDocument body, header, footer;
  QTextCursor cursor(&body);
  static const char *const kWords[] = {
      "research", "notes",  "about", "the",     "sources",  "café",
      "price",    "review", "draft", "chapter", "evidence", "summary"};
  unsigned state = 12345;
  auto next = [&] {
    return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF;
  };
  QImage picture(120, 80, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  for (int p = 0; p < kParagraphs; ++p) {
    QString text;
    int words = 20 + next() % 30;
    for (int w = 0; w < words; ++w)
      text += QString::fromUtf8(kWords[next() % 12]) + QLatin1Char(' ');
    QTextCharFormat format;
    if (p % 7 == 0)
      format.setFontWeight(QFont::Bold);
    cursor.insertText(text, format);
    if (p % (kParagraphs / kTables) == 10) {
      QTextTable *table = cursor.insertTable(4, 3);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
          table->cellAt(r, c).firstCursorPosition().insertText(
              QStringLiteral("cell"));
      cursor.movePosition(QTextCursor::End);
    }
    if (p % (kParagraphs / kPictures) == 20) {
      QString name = QStringLiteral("pic%1").arg(p);
      body.addResource(QTextDocument::ImageResource, QUrl(name), picture);
      QTextImageFormat image;
      image.setName(name);
      image.setWidth(120);
      image.setHeight(80);
      cursor.insertImage(image);
    }
    if (p % (kParagraphs / kLists) == 30) {
      QTextListFormat list;
      list.setStyle(p % 2 ? QTextListFormat::ListDisc
                          : QTextListFormat::ListDecimal);
      cursor.insertBlock();
      cursor.createList(list);
      for (int item = 0; item < 4; ++item) {
        cursor.insertText(QStringLiteral("list item %1").arg(item));
        cursor.insertBlock();
      }
      QTextBlockFormat plain;
      cursor.setBlockFormat(plain);
      if (QTextList *l = cursor.currentList())
        l->remove(cursor.block());
      continue;
    }
    cursor.insertBlock();
  }
  QTextCursor(&header).insertText(QStringLiteral("Generated report"));
  QTextCursor(&footer).insertText(QStringLiteral("Footer line"));
  TRtfExtras extras;
  extras.Header = &header;
  extras.Footer = &footer;
  extras.Page = {11906, 16837, 1440, 1440, 1440, 1440};
  return WriteRtf(body, &extras);
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void PrinterOn(QPrinter &printer, const QString &path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(QSizeF(210, 297), QPageSize::Millimeter));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  printer.setFullPage(true);
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString rtfPath = dir.filePath(QStringLiteral("report.rtf"));
  if (!WriteFile(rtfPath, GeneratedRtf()))
    return 1;

  // Opening. WP_BENCH_PARTS also prints where the time goes; WP_BENCH_KEYS
  // measures typing alone (for a profiler).
  const bool keysOnly = qEnvironmentVariableIsSet("WP_BENCH_KEYS");
  int pages = 0;
  double ours = benchtiming::BestOf(keysOnly ? 0 : 3, nullptr, [&] {
    TTXTextControl control;
    control.Load(rtfPath, 0, kWpFormatRtf);
    pages = control.CurrentPages();
  });
  TTXTextControl control;
  control.Load(rtfPath, 0, kWpFormatRtf);
  const QString html = control.Document().Body()->toHtml();
  const QSizeF pageSize = control.Document().Body()->pageSize();
  double peer = benchtiming::BestOf(keysOnly ? 0 : 3, nullptr, [&] {
    QTextDocument document;
    document.setPageSize(pageSize);
    document.setHtml(html);
    (void)document.pageCount();
  });
  if (qEnvironmentVariableIsSet("WP_BENCH_PARTS")) {
    QFile in(rtfPath);
    in.open(QIODevice::ReadOnly);
    QByteArray bytes = in.readAll();
    double readOnly = benchtiming::BestOf(3, nullptr, [&] {
      QTextDocument document, header, footer;
      TRtfExtras extras;
      extras.Header = &header;
      extras.Footer = &footer;
      ReadRtf(bytes, document, &extras);
    });
    double readLaid = benchtiming::BestOf(3, nullptr, [&] {
      QTextDocument document;
      ReadRtf(bytes, document);
      document.setPageSize(pageSize);
      (void)document.pageCount();
    });
    std::printf("parts: read=%.1f read+layout=%.1f\n", readOnly * 1000,
                readLaid * 1000);
  }
  if (!keysOnly) {
    QProcess pandoc;
    QElapsedTimer pandocTime;
    pandocTime.start();
    pandoc.start(QStringLiteral("pandoc"),
                 {QStringLiteral("-f"), QStringLiteral("rtf"),
                  QStringLiteral("-t"), QStringLiteral("html"), rtfPath});
    bool pandocRan = pandoc.waitForFinished(120000) && pandoc.exitCode() == 0;
    std::printf("BENCH wp_open_200p ours=%.1f peer=%.1f ratio=%.3f pages=%d "
                "pandoc=%s\n",
                ours * 1000, peer * 1000, ours / peer, pages,
                pandocRan
                    ? QByteArray::number(
                          static_cast<double>(pandocTime.elapsed()), 'f', 1)
                          .constData()
                    : "n/a");

    // Printing to PDF.
    const QString ourPdf = dir.filePath(QStringLiteral("ours.pdf")),
                  peerPdf = dir.filePath(QStringLiteral("peer.pdf"));
    double printOurs = benchtiming::BestOf(1, nullptr, [&] {
      QPrinter printer(QPrinter::HighResolution);
      PrinterOn(printer, ourPdf);
      QPainter painter(&printer);
      const qreal scale = printer.resolution() / 1440.0;
      for (int page = 1; page <= control.CurrentPages(); ++page) {
        if (page > 1)
          printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        control.PrintPage(page, painter);
        painter.restore();
      }
    });
    double printPeer = benchtiming::BestOf(1, nullptr, [&] {
      QPrinter printer(QPrinter::HighResolution);
      PrinterOn(printer, peerPdf);
      control.Document().Body()->print(&printer);
    });
    std::printf("BENCH wp_print_200p ours=%.2f peer=%.2f ratio=%.3f\n",
                printOurs, printPeer, printOurs / printPeer);
  }
  // Typing on page 150, then on page 5 (where the most text lies after the caret).
  control.resize(1000, 800);
  control.show();
  QTextDocument *body = control.Document().Body();
  const bool parts = qEnvironmentVariableIsSet("WP_BENCH_PARTS");
  struct TTyping {
    double P95 = 0, Stall = 0;
    int CaretPage = 0;
  };
  auto typeOn = [&](int page) {
    const int typingPage = std::min(page, control.CurrentPages());
    const qreal pageTop = (typingPage - 1) * control.Document().PageHeightPx() + 200;
    control.SetSelStart(body->documentLayout()->hitTest(QPointF(200, pageTop), Qt::FuzzyHit));
    QCoreApplication::processEvents();  // the scroll to the caret, before the keys
    // The first two grabs of the widget take some 20-40 ms each (a fresh
    // pixmap to paint on), where a repaint on screen takes 5: they would
    // count as a stall of typing. Made before the watch.
    for (int warm = 0; warm < 2; ++warm) control.grab();
    std::vector<double> times, keys, layouts, paints;
    benchtiming::TStallWatch watch;
    watch.Start();
    for (int i = 0; i < benchsmoke::Pick(60, 5); ++i) {
      const auto start = std::chrono::steady_clock::now();
      QTest::keyClick(control.focusProxy(), Qt::Key_X);
      keys.push_back(benchtiming::Seconds(start) * 1000);
      const auto laid = std::chrono::steady_clock::now();
      (void)body->pageCount();
      layouts.push_back(benchtiming::Seconds(laid) * 1000);
      const auto painted = std::chrono::steady_clock::now();
      control.grab();
      paints.push_back(benchtiming::Seconds(painted) * 1000);
      times.push_back(benchtiming::Seconds(start) * 1000);
      QCoreApplication::processEvents();  // what the key left for the loop, in the stall
    }
    // The walk the layout makes once typing pauses, in the stall too.
    while (control.Document().BodyLayoutUnsettled()) QTest::qWait(5);
    watch.Stop();
    if (parts)
      std::printf("parts: page=%d key=%.2f layout=%.2f paint=%.2f keys_over_16ms=%d/%zu\n", typingPage,
                  benchtiming::Percentile(keys, 0.95),
                  benchtiming::Percentile(layouts, 0.95),
                  benchtiming::Percentile(paints, 0.95),
                  static_cast<int>(std::count_if(times.begin(), times.end(), [](double ms) { return ms > 16; })),
                  times.size());
    return TTyping{benchtiming::Percentile(times, 0.95), watch.Longest, control.CaretPage()};
  };
  const TTyping far = typeOn(150);
  const TTyping near = typeOn(5);
  if (parts) {
    // Qt's own text layout alone, on a copy of the body: one character
    // inserted on page 5 and laid out to the end, with the tables and
    // without them (it lays every table after the change out again).
    for (bool tables : {true, false}) {
      std::unique_ptr<QTextDocument> copy(body->clone());
      copy->setDocumentMargin(0);
      copy->setPageSize(body->pageSize());
      copy->rootFrame()->setFrameFormat(body->rootFrame()->frameFormat());
      if (!tables)
        for (QTextFrame *frame : copy->rootFrame()->childFrames()) {
          QTextCursor cut(copy.get());
          cut.setPosition(frame->firstPosition() - 1);
          cut.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
          cut.removeSelectedText();
        }
      (void)copy->pageCount();
      const int at = copy->documentLayout()->hitTest(
          QPointF(200, 4 * control.Document().PageHeightPx() + 200), Qt::FuzzyHit);
      std::vector<double> inserts;
      for (int i = 0; i < 20; ++i) {
        QTextCursor cursor(copy.get());
        cursor.setPosition(at + i);
        const auto start = std::chrono::steady_clock::now();
        cursor.insertText(QStringLiteral("x"));
        (void)copy->pageCount();
        inserts.push_back(benchtiming::Seconds(start) * 1000);
      }
      std::printf("parts: qt_layout_insert_page5%s=%.2f\n", tables ? "" : "_without_tables",
                  benchtiming::Percentile(inserts, 0.5));
    }
  }
  std::printf("BENCH wp_keystroke_200p ours=%.2f peer=n/a %s caret_page=%d page5=%.2f page5_%s\n",
              far.P95, benchtiming::Stall(far.Stall).c_str(), far.CaretPage, near.P95,
              benchtiming::Stall(near.Stall).c_str());
  return 0;
}
