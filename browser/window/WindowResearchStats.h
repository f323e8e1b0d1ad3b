// The main window's research statistics: the project report in the
// "Statistics Summary" tab, the live counters with the research-status graph
// over the control bar's banner area, and the keyword-analyzer picture shown
// while the pointer rests on the keywords button.
//
// The two panels live in the banner area's stack; the banner area decides
// which of them shows (modes 0 and 3). Made with the window; bound to the
// client once the deferred start-up has made it. GUI thread only.
#pragma once

#include <QObject>

#include <memory>

#include "analysis/ResearchReport.h"

class QLabel;
class QStackedWidget;
class QTextEdit;
class QWidget;
class TBrowserClient;
class TBrowserForm;
class TFirstPage;
class TProjectStatsProxy;
class TUserPerfStats;

class TWindowResearchStats : public QObject {
 public:
  // `area` is the control bar's banner stack the panels go into.
  TWindowResearchStats(TBrowserForm& window, QStackedWidget& area);
  ~TWindowResearchStats() override;

  // Binds the report to the first page's statistics editor (refreshed when
  // its tab is shown) and the counters to the client.
  void Start(TBrowserClient& client, TFirstPage& page);
  // Placeholder, then the latest statistics (tab shown, recalculation answered).
  void RefreshSummary();
  // Redraws the research-status graph at the banner area's size.
  void DrawStatusGraph();
  // Draws the current page's analyzer picture; false without an analysable page.
  bool DrawKeywordAnalyzer();
  // The window's hint handler: a control's hint is about to show.
  void HintShowing(QWidget& control);
  // Log-off: outstanding requests are forgotten, their replies ignored.
  void Cancel();

  QLabel& StatusPanel() const { return *fStatusPanel; }
  QLabel& HintPanel() const { return *fHintPanel; }
  TProjectStatsProxy* Summary() const { return fSummary.get(); }
  TUserPerfStats* PerfStats() const { return fPerfStats.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillDirectory(TBrowserClient& client);

  TBrowserForm& fWindow;
  QStackedWidget& fArea;
  QLabel* fStatusPanel;
  QLabel* fHintPanel;
  TStatsDirectory fDirectory;
  std::unique_ptr<TProjectStatsProxy> fSummary;
  std::unique_ptr<TUserPerfStats> fPerfStats;
};
