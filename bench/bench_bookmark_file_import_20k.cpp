// A bookmark file of 20,000 entries dropped on a bookmark pane below its
// rows: the file is read, the bookmarks made, the category dialog answered
// with a new category, and the lists sent in requests below the packet
// limit to a client that keeps them, from the drop to the last request
// handed over. The peer reads the same file with Python's html.parser,
// collecting each link's address and text.
//
// "BENCH bookmark_file_import_20k ours=<ms> peer=<ms> ratio=<ours/peer> requests=<n>"
// (each the best of several runs).
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "BenchTiming.h"
#include "PythonPeer.h"
#include "browser/services/BookmarkFileImport.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/RemoteOperations.h"

namespace {

const int kEntries = benchsmoke::Pick(20000, 500);

class TTimedClient : public TBrowserClient {
 public:
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    if (packet->Function() == opBookmarkAddBlock) {
      ++Requests;
      LastRequest = std::chrono::steady_clock::now();
    }
    packet.reset();
    return true;
  }
  int Requests = 0;
  std::chrono::steady_clock::time_point LastRequest;
};

std::string WriteFile(const std::string& folder) {
  std::string text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
  for (int i = 0; i < kEntries; ++i)
    text += "    <DT><A HREF=\"http://127.0.0.1:9/topics/" + std::to_string(i % 97) + "/page-" + std::to_string(i) +
            ".html\" ADD_DATE=\"1000000000\" LAST_VISIT=\"1100000000\">Page " + std::to_string(i) + " of topic " +
            std::to_string(i % 97) + "</A>\n";
  text += "</DL><p>\n";
  const std::string path = JoinPath(folder, "bookmarks-20k.htm");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The peer's best time in milliseconds, -1 when it could not run.
double PeerMs(const std::string& file) {
  const std::string script =
      "import sys, time\n"
      "from html.parser import HTMLParser\n"
      "class P(HTMLParser):\n"
      "  def __init__(s):\n"
      "    super().__init__(); s.links=[]; s.href=None; s.text=''\n"
      "  def handle_starttag(s, tag, attrs):\n"
      "    if tag == 'a': s.href = dict(attrs).get('href'); s.text = ''\n"
      "  def handle_data(s, data):\n"
      "    if s.href is not None: s.text += data\n"
      "  def handle_endtag(s, tag):\n"
      "    if tag == 'a' and s.href is not None: s.links.append((s.href.strip(), s.text.strip())); s.href = None\n"
      "best = None\n"
      "for run in range(5):\n"
      "  t = time.perf_counter()\n"
      "  p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()\n"
      "  ms = (time.perf_counter() - t) * 1000\n"
      "  best = ms if best is None or ms < best else best\n"
      "assert len(p.links) == " +
      std::to_string(kEntries) +
      "\n"
      "print('%.3f' % best)\n";
  return PythonPeerMs(script, "bench-html-parser.py", file);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string file = WriteFile(TempDir());
  double best = -1;
  int requests = 0;
  for (int run = 0; run < benchsmoke::Rounds(5); ++run) {
    TTimedClient client;
    TBookmarkImportPorts ports{client, [](int32_t, const TEnumBookmark&) {},
                               [](int32_t, int32_t& category, std::string& name) {
                                 category = -1;
                                 name = "Imported";
                                 return true;
                               },
                               [](const std::string&) {}};
    const auto dropped = std::chrono::steady_clock::now();
    ImportBookmarkFiles(ports, -1, {file}, 7);
    const double ms = std::chrono::duration<double, std::milli>(client.LastRequest - dropped).count();
    if (client.Requests == 0) return 1;
    requests = client.Requests;
    if (best < 0 || ms < best) best = ms;
  }
  const double peer = PeerMs(file);
  if (peer > 0)
    std::printf("BENCH bookmark_file_import_20k ours=%.3f peer=%.3f ratio=%.3f requests=%d\n", best, peer, best / peer,
                requests);
  else
    std::printf("BENCH bookmark_file_import_20k ours=%.3f peer=n/a requests=%d\n", best, requests);
  return 0;
}
