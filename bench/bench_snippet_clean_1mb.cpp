// Cleaning a 1 MB capture: a page's "HTML Format" clipboard text of
// paragraphs, relative links and pictures, tables, scripts and positioned
// blocks, parsed, cleaned and sanitised as the snippet box does it; against
// Python's html.parser only tokenizing the same text. Then the same capture
// through the box's worker while the GUI thread's longest stand-still is
// watched (goal: no stall over 16 ms, one frame).
//
// "BENCH snippet_clean_1mb ours=<ms> peer=<ms> ratio=<ours/peer> stall=<ms>"
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchTiming.h"
#include "PythonPeer.h"
#include "core/FileUtils.h"
#include "platform/Paths.h"
#include "snippets/CaptureClean.h"
#include "snippets/CaptureWorker.h"
#include "snippets/HtmlFormat.h"
#include "snippets/PageSanitiser.h"

namespace {

std::string CaptureText() {
  std::string body;
  for (int i = 0; body.size() < benchsmoke::Pick<size_t>(1024 * 1024, 64 * 1024); ++i) {
    body += "<div style=\"position:absolute;left:" + std::to_string(i % 300) +
            "px\"><p class=c>Laser optics paragraph " + std::to_string(i) +
            " with <a href=\"page" + std::to_string(i) + ".htm\" onclick=\"go()\">a relative link</a> and "
            "<b>bold</b> &amp; <i>italic</i> words.</p><img src=\"img/p" + std::to_string(i % 50) +
            ".gif\" alt=pic><table><tr><td>cell</td><td>cell</td></tr></table>";
    if (i % 10 == 0) body += "<script>var x = " + std::to_string(i) + "; if (x < 3) go();</script>";
    body += "</div>\r\n";
  }
  const std::string before = "<html><head><title>Optics</title></head><body>\r\n<!--StartFragment-->";
  const std::string after = "<!--EndFragment-->\r\n</body></html>";
  const std::string html = before + body + after;
  // The offsets have a fixed width: the header with zeros is as long.
  char header[300];
  std::snprintf(header, sizeof header,
                "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n"
                "SourceURL:http://127.0.0.1/d/optics.htm\r\n",
                0, 0, 0, 0);
  const int start = static_cast<int>(std::string(header).size());
  std::snprintf(header, sizeof header,
                "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n"
                "SourceURL:http://127.0.0.1/d/optics.htm\r\n",
                start, start + static_cast<int>(html.size()), start + static_cast<int>(before.size()),
                start + static_cast<int>(before.size() + body.size()));
  return header + html;
}

std::string CleanCapture(const std::string& raw) {
  const THtmlFormatParse parse = ParseHtmlFormat(raw);
  return SanitiseSnippetHtml(CleanFragment(parse.Content, parse.SourceUrl, true));
}

double PeerMs(const std::string& file) {
  const std::string script =
      "import sys, time\n"
      "from html.parser import HTMLParser\n"
      "text = open(sys.argv[1], encoding='utf-8').read()\n"
      "best = None\n"
      "for run in range(5):\n"
      "  t = time.perf_counter()\n"
      "  p = HTMLParser(); p.feed(text); p.close()\n"
      "  ms = (time.perf_counter() - t) * 1000\n"
      "  best = ms if best is None or ms < best else best\n"
      "print('%.3f' % best)\n";
  return PythonPeerMs(script, "bench-snippet-parser.py", file);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string raw = CaptureText();
  double best = -1;
  size_t cleanSize = 0;
  for (int run = 0; run < benchsmoke::Rounds(5); ++run) {
    const auto start = std::chrono::steady_clock::now();
    cleanSize = CleanCapture(raw).size();
    const double ms = benchtiming::Seconds(start) * 1000;
    if (best < 0 || ms < best) best = ms;
  }
  if (cleanSize == 0) return 1;

  // The same work through the box's worker, the GUI thread watched.
  QObject box;
  const TCaptureWorker worker = PoolCaptureWorker(&box);
  benchtiming::TStallWatch watch;
  bool finished = false;
  watch.Start();
  worker([&raw] { (void)CleanCapture(raw); }, [&finished] { finished = true; });
  benchtiming::PumpUntil([&] { return finished; }, 60);
  watch.Stop();
  if (!finished) return 1;

  const std::string file = JoinPath(TempDir(), "bench-snippet-capture.htm");
  std::ofstream(file, std::ios::binary) << raw;
  const double peer = PeerMs(file);
  if (peer > 0)
    std::printf("BENCH snippet_clean_1mb ours=%.3f peer=%.3f ratio=%.3f %s\n", best, peer, best / peer,
                benchtiming::Stall(watch.Longest).c_str());
  else
    std::printf("BENCH snippet_clean_1mb ours=%.3f peer=n/a %s\n", best, benchtiming::Stall(watch.Longest).c_str());
  return 0;
}
