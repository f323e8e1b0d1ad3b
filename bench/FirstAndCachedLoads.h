// A view's load measured twice: a user's first opening, with the machine's
// cache emptied (the writer's own replica filled it), then the next opening,
// shown from the cache while the server confirms it.
#pragma once

#include <QDir>
#include <QString>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWindow>
#include <string>

#include "BenchTiming.h"
#include "rpc/CacheCloser.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/ORichText.h"

// The program's main window is on the screen long before a user opens a
// collaboration view: the process's first text laid out, first rich text
// read and first widgets polished (the font database filled, the style
// made ready) belong to the program's start. A window of the same kinds of
// widgets stands in for it, shown before the first watch; false when it
// never came on the screen.
inline bool ShowStartWindow() {
  QTabWidget window;
  auto* text = new TURLRichEdit;
  text->SetRichText(QByteArray::fromStdString(RtfDocument("\\cf1\\fs28 Welcome\\par\\par\\cf0\\fs18 Back at http://127.0.0.1/\\par\\b bold\\b0\\par")));
  window.addTab(text, "Text");
  auto* tree = new QTreeWidget;
  tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"Item"}));
  window.addTab(tree, "Tree");
  window.resize(400, 300);
  window.show();
  const bool shown =
      benchtiming::PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 30);
  QCoreApplication::processEvents();
  return shown;
}

// `measure(load)` fills one `TLoad` (with its `Why` on failure).
template <class TLoad, class Measure>
bool MeasureFirstAndCached(const std::string& cacheFolder, Measure measure, TLoad& first, TLoad& again,
                           std::string& why) {
  if (!ShowStartWindow()) {
    why = "no window came on the screen";
    return false;
  }
  WaitForCacheCloses();
  if (!QDir(QString::fromStdString(cacheFolder)).removeRecursively()) {
    why = "the cache stays";
    return false;
  }
  if (!measure(first)) {
    why = first.Why;
    return false;
  }
  // The program closes its cache tables on a worker; the next opening waits for that.
  WaitForCacheCloses();
  if (!measure(again)) {
    why = again.Why;
    return false;
  }
  return true;
}
