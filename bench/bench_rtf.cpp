// RTF speed on 1 MB of rich-edit RTF (paragraphs of words, a third of the
// runs formatted, non-ASCII as \'hh and \uN escapes):
//   BENCH rtf_read_1mb  ours = MB/s read into a QTextDocument, then its plain
//                       text; peer = MB/s of "unrtf --text" on the same file,
//                       as a process; target ratio >= 0.5.
//   BENCH rtf_write_1mb ours = MB/s of RTF written from that document; no peer
//                       (target >= 20).
// Also prints the GUI-thread times the windows need: a 60 KB forum text load,
// the 1 MB load and save, a keystroke in 50 KB holding 500 URLs; stall= the
// longest stall of the GUI thread over the keystrokes (goal 16 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchTiming.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/ORichText.h"
#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfWriter.h"

namespace {

QByteArray LogbookRtf(size_t size) {
  QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
      "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs20 ";
  static const char* const kWords[] = {"research", "notes", "about", "the", "sources", "caf\\'e9", "na\\'efve",
                                       "price", "\\u8364?", "review", "\\u26085?\\u26412?", "draft"};
  static const char* const kFormats[][2] = {{"\\b ", "\\b0 "}, {"\\i ", "\\i0 "}, {"\\cf1 ", "\\cf0 "},
                                            {"\\ul ", "\\ulnone "}, {"\\f1\\fs24 ", "\\f0\\fs20 "}};
  unsigned state = 12345;
  const auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  int wordInParagraph = 0;
  while (static_cast<size_t>(rtf.size()) < size) {
    const int run = 1 + next() % 4;
    const bool formatted = next() % 3 == 0;
    const auto& format = kFormats[next() % 5];
    if (formatted) rtf += format[0];
    for (int w = 0; w < run; ++w) {
      rtf += kWords[next() % 12];
      rtf += ' ';
    }
    if (formatted) rtf += format[1];
    wordInParagraph += run;
    if (wordInParagraph > 60) {
      rtf += "\\par\r\n";
      wordInParagraph = 0;
    }
  }
  return rtf + "\\par\r\n}\r\n";
}

double Seconds(const std::function<void()>& run, int rounds) {
  double best = 1e9;
  for (int r = 0; r < benchsmoke::Rounds(rounds); ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QByteArray rtf = LogbookRtf(benchsmoke::Pick<size_t>(1 << 20, 64 << 10));
  const double megabytes = rtf.size() / 1e6;

  QTextDocument doc;
  volatile qsizetype sink = 0;
  const double read = Seconds([&] {
    ReadRtf(rtf, doc);
    sink = doc.toPlainText().size();
  }, 5);
  QByteArray written;
  const double write = Seconds([&] { written = WriteRtf(doc); }, 5);

  double peer = 0;
  QTemporaryDir scratch;
  QFile file(scratch.filePath("bench.rtf"));
  if (file.open(QIODevice::WriteOnly)) {
    file.write(rtf);
    file.close();
    bool ran = true;
    const double unrtf = Seconds([&] {
      QProcess process;
      process.start("unrtf", {"--text", file.fileName()});
      ran = process.waitForFinished(120000) && process.exitCode() == 0;
      sink = process.readAllStandardOutput().size();
    }, 3);
    if (ran) peer = megabytes / unrtf;
  }
  const double ours = megabytes / read;
  if (peer > 0) std::printf("BENCH rtf_read_1mb ours=%.1f peer=%.1f ratio=%.3f\n", ours, peer, ours / peer);
  else std::printf("BENCH rtf_read_1mb ours=%.1f peer=n/a (unrtf missing)\n", ours);
  std::printf("BENCH rtf_write_1mb ours=%.1f peer=n/a\n", written.size() / 1e6 / write);

  // The windows' budgets, on the GUI thread.
  std::string body;
  while (body.size() < benchsmoke::Pick<size_t>(60000, 6000))
    body += RtfFormat("%ft%fs%sl%st", {103, 9, 200, std::string("Subject of a message")}) + "\\par " +
            RtfFormat("%ft%fs%cl%st", {103, 9, 2, std::string("   - by Ann Lee, 01Mar2024 10:00 with some text")}) +
            "\\par ";
  const QByteArray forum = QByteArray::fromStdString(RtfDocument(body));
  TURLRichEdit edit;
  edit.resize(600, 400);
  edit.show();
  const double forumLoad = Seconds([&] { edit.SetRichText(forum); }, 3);
  const double bigLoad = Seconds([&] { edit.SetRichText(rtf); }, 3);
  const double bigSave = Seconds([&] { sink = edit.RichText().size(); }, 3);
  QString urls;
  for (int i = 0; urls.size() < benchsmoke::Pick(50000, 5000); ++i) {
    urls += QStringLiteral("see http://127.0.0.1/page%1 and more words here").arg(i);
    urls += i % 10 == 9 ? QStringLiteral("\n") : QStringLiteral(" ");
  }
  edit.setPlainText(urls);
  QCoreApplication::processEvents();
  edit.moveCursor(QTextCursor::End);
  benchtiming::TStallWatch watch;
  watch.Start();
  const double key = Seconds([&] {
    QTest::keyClick(&edit, Qt::Key_X);
    QCoreApplication::processEvents();
  }, 20);
  watch.Stop();
  std::printf("TIME forum_60kb_load=%.1fms logbook_1mb_load=%.1fms logbook_1mb_save=%.1fms keystroke_50kb_500urls=%.2fms "
              "%s\n",
              forumLoad * 1e3, bigLoad * 1e3, bigSave * 1e3, key * 1e3, benchtiming::Stall(watch.Longest).c_str());
  return 0;
}
