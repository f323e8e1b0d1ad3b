/*
 * Feeds a project report and live counters from the client through callbacks, and paints two
 * pictures onto labels in the banner stack. Construction only places the labels; Start builds the
 * report and the counters, and until then refreshing, drawing the status graph and cancelling do
 * nothing. The callbacks look up the client's current state at each call, so they follow a change
 * of project or user without being set again. The pictures are fixed pixmaps, so a new size or new
 * figures show only after another draw.
 */
#include "browser/window/WindowResearchStats.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "analysis/ResearchGraphs.h"
#include "analysis/StatsProxies.h"
#include "analysis/UserPerfStats.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/WindowIndicators.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "core/OKeywordStat.h"
#include "core/TimeUtils.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/EzRgnBtn.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/OURLFrame.h"

// Both labels are children of the area, so Qt frees them with it and this class never deletes
// them.
TWindowResearchStats::TWindowResearchStats(TBrowserForm& window, QStackedWidget& area)
    : fWindow(window), fArea(area), fStatusPanel(new QLabel(&area)), fHintPanel(new QLabel(&area)) {
  fStatusPanel->setObjectName(QStringLiteral("FStatusPanel"));
  fHintPanel->setObjectName(QStringLiteral("FHintPanel"));
  for (QLabel* panel : {fStatusPanel, fHintPanel}) {
    panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panel->hide();
    area.addWidget(panel);
  }
  // The graph is drawn to the area's size: a new size draws it anew.
  area.installEventFilter(this);
}

// The area must still exist here, because the filter is taken off through the stored reference.
TWindowResearchStats::~TWindowResearchStats() { fArea.removeEventFilter(this); }

void TWindowResearchStats::FillDirectory(TBrowserClient& client) {
  // The lambdas keep this bare pointer, so the client must outlive every call made through the
  // directory.
  TBrowserClient* c = &client;
  fDirectory.User = [c](int32_t id) -> const TEnumUser* { return c->Users.FindById(id); };
  fDirectory.Project = [c](int32_t id) -> const TEnumProject* { return c->Projects.FindProject(id); };
  fDirectory.FolderName = [c](int32_t id) -> std::string {
    const TEnumFolder* folder = c->Folders.FindById(id);
    return folder ? folder->Name : std::string();
  };
  // The callback receives the user first, but the connection lookup takes the project first;
  // swapping them would compile and search for the wrong pair.
  fDirectory.Accessing = [c](int32_t user, int32_t project) {
    return c->Connections.FindByUserAndProject(project, user) != nullptr;
  };
  fDirectory.NowLocal = [] { return UTCToLocal(NowUTC()); };
  fDirectory.ToLocal = [](double utc) { return UTCToLocal(utc); };
  fDirectory.TimeSeparator = ":";
  // The billing settings are read when the report is built: the server's
  // configuration arrives after log-on.
  fDirectory.Billing = TBillingSettings{client.ServerConfig.BillingUnitMinutes, client.ServerConfig.CurrencySymbol,
                                        client.ServerConfig.BillingDecimals};
}

void TWindowResearchStats::Start(TBrowserClient& client, TFirstPage& page) {
  QTextEdit& summary = page.StatsSummary();
  FillDirectory(client);
  TBrowserClient* c = &client;
  // Resolved at each call: the client's own hub when it has one, otherwise the main hub.
  auto hub = [c]() -> THooks* { return c->OwnHub() ? c->OwnHub() : MainHub(); };
  // The directory is handed over here, so it has to be filled before this point.
  fSummary = std::make_unique<TProjectStatsProxy>(&summary, client, hub, fDirectory,
                                                  [c] { return c->CurrentProjectId; });
  TProjectStats2& stats = fSummary->Stats;
  stats.LoggedOnUser = [c] { return c->GetUserId(); };
  stats.CurrentProject = [c] { return c->CurrentProjectId; };
  TBrowserForm* window = &fWindow;
  // Open time is active plus paused time: 2.0 active and 0.5 paused give 2.5 open.
  stats.LiveTimes = [window](double& active, double& open) {
    active = window->Chrome()->ClockActiveTime();
    open = active + window->Chrome()->ClockPausedTime();
  };
  stats.OnError = [](const TDoErrorRec& error) { ::ReportError(error); };
  fPerfStats = std::make_unique<TUserPerfStats>(client, hub);
  // Matches by address: only the current project's own URL list counts. With no project open, or
  // no list found for it, the answer is false.
  fPerfStats->IsNavigationList = [c](const void* sender) {
    const TEnumURLS2* list = c->CurrentProjectId != 0 ? c->URLs.Peek(c->CurrentProjectId) : nullptr;
    return sender && list && sender == list;
  };
  fPerfStats->NavigationListLoaded = [c] {
    const TEnumURLS2* list = c->CurrentProjectId != 0 ? c->URLs.Peek(c->CurrentProjectId) : nullptr;
    return list && list->IsComplete();
  };
  // Session number 0 stands for a session not found among the connections.
  fPerfStats->OwnSessionNo = [c]() -> uint16_t {
    const TEnumConnection* own = c->Connections.FindBySession(c->SessionHandle);
    return own ? own->SessionNo : 0;
  };
  fPerfStats->LoggedOnUser = [c] { return c->GetUserId(); };
  fPerfStats->OnError = [](const TDoErrorRec& error) { ::ReportError(error); };

  // The summary asks for the latest statistics whenever its tab is shown.
  QTabWidget* tabs = &page.ResearchTabs();
  // The editor must sit directly on its tab page, since its parent is what the tab handler
  // compares with.
  QWidget* summaryPage = summary.parentWidget();
  // With this object as context, Qt drops the connection when it is destroyed. Each call of Start
  // adds a connection, so a second call would refresh twice per tab change.
  connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, summaryPage](int index) {
    if (tabs->widget(index) == summaryPage) RefreshSummary();
  });
}

void TWindowResearchStats::RefreshSummary() {
  if (!fSummary) return;
  // The server's billing settings may have changed since the last report.
  if (TBrowserClient* client = fWindow.Client())
    fDirectory.Billing = TBillingSettings{client->ServerConfig.BillingUnitMinutes, client->ServerConfig.CurrencySymbol,
                                          client->ServerConfig.BillingDecimals};
  fSummary->Refresh();
}

// Both objects stay alive, so the report can be refreshed again afterwards.
void TWindowResearchStats::Cancel() {
  if (fSummary) fSummary->Cancel();
  if (fPerfStats) fPerfStats->Forget();
}

void TWindowResearchStats::DrawStatusGraph() {
  if (!fPerfStats) return;
  // At least one pixel each way, so an area not yet laid out still gives a valid image size.
  const int width = std::max(fArea.width(), 1), height = std::max(fArea.height(), 1);
  const QImage graph = DrawResearchStatusGraph(fStatusPanel, QString::fromUtf8(kResearchStatusTitle), width, height,
                                               fPerfStats->SessionInfo, fPerfStats->ProjectInfo);
  fStatusPanel->setPixmap(QPixmap::fromImage(graph));
}

void TWindowResearchStats::HintShowing(QWidget& control) {
  // The keywords button's hint shows the analyzer picture in the banner area.
  THtmlViewerFrame* viewer = fWindow.Viewer();
  // Buttons are told apart by address, so hints of other controls leave the banner area alone.
  if (!fSummary || !viewer || &control != &viewer->Toolbar().Button(TViewerToolbar::btnKeyWords)) return;
  // The banner switches only after a picture was drawn; without an active frame it keeps what it
  // shows.
  if (DrawKeywordAnalyzer()) fWindow.Chrome()->Banner().ShowKeywordAnalyzer();
}

bool TWindowResearchStats::DrawKeywordAnalyzer() {
  THtmlViewerFrame* viewer = fWindow.Viewer();
  TBrowserTabSheet* tab = viewer ? viewer->CurrentBrowserTab() : nullptr;
  const TURLFrame* frame = tab ? tab->GetActiveFrame() : nullptr;
  if (!frame) return false;
  const TKeywordStats* stats = frame->Statistics();
  // Zeroed first, so the sixth figure stays 0 unless a bookmark with a known rating is found.
  TKeywordFigures figures{};
  // The measures stored with the frame's entry come first, and live statistics, when present,
  // replace all five. Negative values become 0: a stored 12 with a live -1 ends as 0, not 12.
  for (int i = 0; i < 5; ++i) figures[size_t(i)] = static_cast<int16_t>(std::max<int32_t>(0, frame->Entry().Measures[size_t(i)]));
  if (stats)
    for (int i = 0; i < 5; ++i) figures[size_t(i)] = static_cast<int16_t>(std::max<int32_t>(0, stats->GetStatistic(i)));
  TBrowserClient* client = fWindow.Client();
  if (client && client->CurrentProjectId != 0) {
    const TCommentsLookup found = fWindow.Chrome()->FindBookmark(client->CurrentProjectId, frame->Entry().URL);
    if (found.Bookmark && !found.Bookmark->RatingUnknown) figures[5] = found.Bookmark->Rating;
  }
  // The flag lets the title tell a page without statistics from one where the count really is 0.
  const QString title = KeywordAnalyzerTitle(stats ? stats->FoundCount : 0, stats != nullptr);
  const int width = std::max(fArea.width(), 1), height = std::max(fArea.height(), 1);
  fHintPanel->setPixmap(QPixmap::fromImage(DrawKeywordAnalyzerGraph(title, width, height, figures)));
  return true;
}

bool TWindowResearchStats::eventFilter(QObject* watched, QEvent* event) {
  // Redraws only while the graph is the current panel; the event is then passed on, so the area
  // still handles its own resize.
  if (watched == &fArea && event->type() == QEvent::Resize && fArea.currentWidget() == fStatusPanel) DrawStatusGraph();
  return QObject::eventFilter(watched, event);
}
