// Rebuilding the navigation-history list of 100,000 entries sorted by
// title (letter case ignored, locale order), on the offscreen platform: the
// loaded event makes the adapter gather, sort and show every row (a long
// list in slices, over several turns of the event loop). Peer: a
// QStandardItemModel given the same rows after std::stable_sort with the
// same collator. Prints "BENCH history_list_rebuild_100k ours=<ms>
// peer=<ms> ratio=<ours/peer> stall=<ms>" (best of several runs; the target
// is at most 500 ms, and the GUI thread's longest stall meanwhile at most
// 16 ms, one frame).
#include <QApplication>
#include <QCollator>
#include <QListView>
#include <QStandardItemModel>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumURLs.h"
#include "workspace/UrlVLBProxy.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  THooks hub{MainHubFirst, MainHubLast};
  SetMainHub(&hub);

  const int kEntries = benchsmoke::Pick(100000, 1000);
  const char* words[] = {"Laser", "optics", "Fibre", "photon", "Spectra", "guide", "Patent", "index", "beam", "Lens"};
  std::mt19937 random(100);
  TEnumURLs urls;
  urls.HookId = hidURLs;
  for (int id = 1; id <= kEntries; ++id) {
    auto rec = std::make_unique<TEnumUrl>();
    rec->Id = id;
    rec->UserId = static_cast<uint16_t>(1 + random() % 20);
    rec->Time = 45000 + id / 100.0;
    rec->Title = std::string(words[random() % 10]) + " " + words[random() % 10] + " " + std::to_string(random() % 5000);
    rec->Url = "http://127.0.0.1/" + std::to_string(id);
    urls.Merge(std::move(rec));
  }

  QListView ourView;
  ourView.resize(400, 600);
  TUrlVLBProxy proxy(&ourView);
  proxy.SetSortMode(smName);
  proxy.SetUrls(&urls);
  benchtiming::TStallWatch watch;
  watch.Start();
  // The rebuild goes on in slices: until the list holds every row.
  const double ours = benchtiming::BestMs(5, [&](int) {
    hub.FireFrom(&urls, hidURLs | ccLoaded);
    benchtiming::PumpUntil([&] { return proxy.GetCount() == kEntries; }, 60);
  });
  watch.Stop();
  if (proxy.GetCount() != kEntries) return 1;

  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  QListView peerView;
  peerView.resize(400, 600);
  const double peer = benchtiming::BestMs(5, [&](int) {
    std::vector<const TEnumUrl*> rows;
    rows.reserve(kEntries);
    for (int i = 0; i < urls.Count(); ++i) rows.push_back(urls.GetItem(i));
    std::stable_sort(rows.begin(), rows.end(), [&](const TEnumUrl* a, const TEnumUrl* b) {
      return collator.compare(QString::fromStdString(a->Title), QString::fromStdString(b->Title)) < 0;
    });
    auto model = std::make_unique<QStandardItemModel>();
    for (const TEnumUrl* rec : rows) model->appendRow(new QStandardItem(QString::fromStdString(rec->Title)));
    peerView.setModel(model.get());
    peerView.setModel(nullptr);
  });

  std::printf("BENCH history_list_rebuild_100k ours=%.1f peer=%.1f ratio=%.2f %s\n", ours, peer, ours / peer,
              benchtiming::Stall(watch.Longest).c_str());
  SetMainHub(nullptr);
  return 0;
}
