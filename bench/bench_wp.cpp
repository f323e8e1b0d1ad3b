// The text control on a generated 200-page RTF document (paragraphs,
// 40 tables, bulleted and numbered lists, 20 pictures, a header and a
// footer), A4 with 1-inch margins:
//   BENCH wp_open_200p      ours = ms to read the file into the control and
//                           lay it out on pages; peer = ms of the same
//                           document through QTextDocument's HTML path
//                           (setHtml of its toHtml, same page size, page
//                           count); goal ratio <= 1.5; also pandoc = ms of
//                           "pandoc -f rtf -t html" on the file.
//   BENCH wp_print_200p     ours = s to print every page to a PDF through
//                           the page renderer; peer = s of
//                           QTextDocument::print to the same PDF printer;
//                           goal ratio <= 1.5.
//   BENCH wp_keystroke_200p ours = p95 ms of one character typed on page
//                           150 in page layout at 100 %, laid out again and
//                           painted; goal <= 16.
#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "documents/wp/PrintPages.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDocument.h"
#include "documents/wp/WpUnits.h"
#include "ui/rtf/RtfReader.h"

namespace {

constexpr int kPages = 200;

QByteArray PictureHex(int seed) {
  QImage image(160, 90, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x * 3 + seed * 40) % 256, (y * 5 + seed * 17) % 256, (x + y + seed) % 256));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toHex();
}

// Blocks of text, with a table after every fifth block, a list after every
// third and a picture after every tenth, until the control lays out 200
// pages; `blocks` is found once by growing the document.
QByteArray DocumentRtf(int blocks) {
  QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}{\\f1\\froman Liberation Serif;}}"
      "\\paperw11906\\paperh16837\\margl1440\\margr1440\\margt1440\\margb1440"
      "{\\header\\pard\\qc Research report \\endash  draft\\par}{\\footer\\pard\\qr Corvallumen\\par}\\f0\\fs22 ";
  static const char* const kWords[] = {"research", "patent", "claims", "the", "prior", "art", "search",
                                       "results", "of", "method", "device", "review"};
  unsigned state = 2024;
  const auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  int tables = 0, pictures = 0;
  for (int b = 0; b < blocks; ++b) {
    rtf += "{\\pard\\sa120 ";
    if (b % 4 == 0) rtf += "\\b Section " + QByteArray::number(b) + "\\b0\\par\\pard\\sa120 ";
    for (int w = 0; w < 70; ++w) {
      if (w % 17 == 5) rtf += "\\i ";
      rtf += kWords[next() % 12];
      if (w % 17 == 9) rtf += "\\i0";
      rtf += ' ';
    }
    rtf += "\\par}";
    if (b % 5 == 2 && tables < 40) {
      ++tables;
      for (int row = 0; row < 4; ++row) {
        rtf += "\\trowd\\trgaph108";
        for (int col = 1; col <= 3; ++col)
          rtf += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(col * 3000);
        rtf += "\\pard\\intbl ";
        for (int col = 1; col <= 3; ++col)
          rtf += "Cell " + QByteArray::number(row) + "." + QByteArray::number(col) + " of table " +
                 QByteArray::number(tables) + "\\cell ";
        rtf += "\\row ";
      }
      rtf += "\\pard ";
    }
    if (b % 3 == 1) {
      const bool numbered = b % 2;
      for (int item = 1; item <= 3; ++item)
        rtf += numbered ? "{\\pard{\\pntext " + QByteArray::number(item) +
                              ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360}\\fi-360\\li720 numbered point " +
                              QByteArray::number(item) + "\\par}"
                        : "{\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720 bulleted point " +
                              QByteArray::number(item) + "\\par}";
    }
    if (b % 10 == 7 && pictures < 20) {
      ++pictures;
      rtf += "{\\pard{\\pict\\pngblip\\picw160\\pich90\\picwgoal2400\\pichgoal1350 " + PictureHex(pictures) + "}\\par}";
    }
  }
  return rtf + "}";
}

double Ms(QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void PdfPrinter(QPrinter& printer, const QString& file) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setFullPage(true);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir scratch;
  const QString file = scratch.filePath("report.rtf");

  // The document's length: blocks until the control lays out 200 pages.
  int blocks = 480;
  int pages = 0;
  for (int round = 0; round < 8; ++round) {
    WriteFile(file, DocumentRtf(blocks));
    TTXTextControl probe;
    probe.Load(file, 0, kWpFormatRtf);
    pages = probe.CurrentPages();
    if (pages == kPages) break;
    blocks = std::max(1, blocks * kPages / std::max(pages, 1) + (pages < kPages ? 1 : -1));
  }
  const QByteArray rtf = DocumentRtf(blocks);
  WriteFile(file, rtf);
  std::fprintf(stderr, "document: %lld bytes, %d blocks\n", static_cast<long long>(rtf.size()), blocks);

  // Opening: best of three.
  double ours = 1e9;
  int ourPages = 0;
  for (int r = 0; r < 3; ++r) {
    TTXTextControl control;
    QElapsedTimer timer;
    timer.start();
    control.Load(file, 0, kWpFormatRtf);
    ourPages = control.CurrentPages();
    ours = std::min(ours, Ms(timer));
  }
  TTXTextControl control;
  control.Load(file, 0, kWpFormatRtf);
  const QString html = control.Document().Body()->toHtml();
  const QSizeF pageSize = control.Document().Body()->pageSize();
  const qreal margin = control.Document().Body()->rootFrame()->frameFormat().leftMargin();
  double peer = 1e9;
  int peerPages = 0;
  for (int r = 0; r < 3; ++r) {
    QTextDocument document;
    QElapsedTimer timer;
    timer.start();
    document.setPageSize(pageSize);
    document.setHtml(html);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setMargin(margin);
    document.rootFrame()->setFrameFormat(root);
    peerPages = document.pageCount();
    peer = std::min(peer, Ms(timer));
  }
  double pandoc = -1;
  {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start("pandoc", {"-f", "rtf", "-t", "html", file});
    if (process.waitForFinished(300000) && process.exitCode() == 0) pandoc = Ms(timer);
    (void)process.readAllStandardOutput();
  }
  std::printf("BENCH wp_open_200p ours=%.1f peer=%.1f ratio=%.2f pandoc=%.1f pages=%d peer_pages=%d\n", ours, peer,
              ours / peer, pandoc, ourPages, peerPages);
  // Where the control's time goes: the RTF read, the page layout, the rest.
  {
    double read = 1e9, laid = 1e9;
    for (int r = 0; r < 3; ++r) {
      TWpDocument document;
      TRtfExtras extras;
      extras.Header = document.Header();
      extras.Footer = document.Footer();
      QElapsedTimer timer;
      timer.start();
      ReadRtf(rtf, *document.Body(), &extras);
      const double afterRead = Ms(timer);
      document.ApplyLayout();
      (void)document.PageCount();
      read = std::min(read, afterRead);
      laid = std::min(laid, Ms(timer) - afterRead);
    }
    std::printf("TIME wp_open_200p rtf_read=%.1f layout=%.1f control_rest=%.1f\n", read, laid, ours - read - laid);
  }
  std::fflush(stdout);

  // Printing every page to a PDF.
  double printOurs = 0, printPeer = 0;
  {
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, scratch.filePath("ours.pdf"));
    QElapsedTimer timer;
    timer.start();
    PrintPageRange(control, printer, 1, control.CurrentPages(), 1);
    printOurs = Ms(timer) / 1e3;
  }
  {
    QTextDocument document;
    document.setPageSize(pageSize);
    document.setHtml(html);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setMargin(margin);
    document.rootFrame()->setFrameFormat(root);
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, scratch.filePath("peer.pdf"));
    QElapsedTimer timer;
    timer.start();
    document.print(&printer);
    printPeer = Ms(timer) / 1e3;
  }
  std::printf("BENCH wp_print_200p ours=%.2f peer=%.2f ratio=%.2f\n", printOurs, printPeer, printOurs / printPeer);
  std::fflush(stdout);

  // A character typed on page 150, page layout at 100 %, shown.
  control.resize(1000, 800);
  control.SetViewMode(2);
  control.SetZoomFactor(100);
  control.show();
  (void)QTest::qWaitForWindowExposed(&control);
  QTextDocument& body = *control.Document().Body();
  const QRectF page150 = control.Document().PageRect(150);
  QTextBlock target = body.begin();
  for (QTextBlock block = body.begin(); block.isValid(); block = block.next())
    if (body.documentLayout()->blockBoundingRect(block).top() >= page150.top() + 100 && !block.text().isEmpty()) {
      target = block;
      break;
    }
  QTextCursor caret(target);
  caret.movePosition(QTextCursor::EndOfWord);
  control.SetTextCursor(caret);
  QWidget* input = control.focusProxy();
  QWidget* surface = input;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(input)) surface = area->viewport();
  control.setFocus();
  QCoreApplication::processEvents();
  std::vector<double> times;
  for (int k = 0; k < 60; ++k) {
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(input, Qt::Key(Qt::Key_A + k % 26));
    (void)control.CurrentPages();
    surface->repaint();
    times.push_back(Ms(timer));
  }
  std::sort(times.begin(), times.end());
  const double p95 = times[times.size() * 95 / 100];
  std::printf("BENCH wp_keystroke_200p ours=%.2f peer=n/a goal<=16 page=%d\n", p95,
              int(body.documentLayout()->blockBoundingRect(target).top() / control.Document().PageHeightPx()) + 1);
  return 0;
}
