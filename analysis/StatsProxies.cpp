/*
 * Ties the statistics requests to a rich-text editor: a completed request calls Changed, which
 * builds the report as RTF and puts it into the editor through ShowRtf. The project variant
 * follows the hub's project event but sends a request only from Refresh, while the user variant
 * sends one as soon as its user or rounded period changes. Both call Stats.Forget when their
 * subject changes, so that a late reply about the old one cannot fill the new report.
 */
#include "analysis/StatsProxies.h"

#include <QTextCharFormat>
#include <QTextEdit>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "ui/rtf/RtfReader.h"

TResearchStatsProxy::TResearchStatsProxy(QTextEdit* edit, IBrowserClient& client, std::function<THooks*()> hub,
                                         const TStatsDirectory& directory, int layout, int kind)
    : Stats(client, std::move(hub)), Report(Stats, directory, layout, kind), fEdit(edit) {
  // Changed is virtual, so the user report's override runs here too. The captured pointer stays
  // valid because the class cannot be copied.
  Stats.OnComplete = [this] { Changed(); };
  if (fEdit) fEdit->setReadOnly(true);
}

// An empty text only clears the editor. The cursor is set on the viewport, the widget the mouse is
// really over in a QTextEdit.
void TResearchStatsProxy::ShowRtf(const std::string& rtf, bool busy) {
  if (!fEdit) return;
  // Emptying keeps the editor's own character format (its Courier face);
  // an empty editor is left as it is.
  if (!fEdit->document()->isEmpty()) {
    const QTextCharFormat format = fEdit->currentCharFormat();
    fEdit->clear();
    fEdit->setCurrentCharFormat(format);
  }
  if (!rtf.empty()) ReadRtf(QByteArray::fromStdString(rtf), *fEdit->document());
  if (busy)
    fEdit->viewport()->setCursor(Qt::BusyCursor);
  else
    fEdit->viewport()->unsetCursor();
}

void TResearchStatsProxy::Clear() {
  Stats.ClearLists();
  if (fEdit) ShowRtf({}, false);
}

void TResearchStatsProxy::Changed() {
  ShowRtf(Report.BuildReport(), false);
  if (OnChange) OnChange();
}

// The base gets a copy of the hub function because it is initialised first; moving it there would
// leave fHub empty.
TProjectStatsProxy::TProjectStatsProxy(QTextEdit* edit, IBrowserClient& client, std::function<THooks*()> hub,
                                       const TStatsDirectory& directory, std::function<int32_t()> currentProject)
    : TResearchStatsProxy(edit, client, hub, directory, TResearchReport::Cells, TResearchReport::ProjectReport),
      fHub(std::move(hub)),
      fCurrentProject(std::move(currentProject)) {
  if (THooks* h = fHub ? fHub() : MainHub()) h->AddHook(hkProjectChanged, this, &TProjectStatsProxy::ProjectChanged);
  Stats.SetProject(fCurrentProject ? fCurrentProject() : 0);
}

// The hook holds a plain pointer to this object, so it has to go before the object does.
TProjectStatsProxy::~TProjectStatsProxy() {
  if (THooks* h = fHub ? fHub() : MainHub()) h->RemoveHook(this, &TProjectStatsProxy::ProjectChanged);
  Stats.SetProject(0);
}

// Without a project there is nothing to wait for: the report stays empty
// rather than showing the placeholder with a busy cursor for good.
void TProjectStatsProxy::Refresh() {
  if (!fEdit || !Stats.HasProject()) return;
  ShowRtf(TResearchReport::Placeholder(), true);
  Stats.RequestProjectStats();
}

// The event carries the new project's id: the client's own note of it may
// come later.
void TProjectStatsProxy::ProjectChanged(int32_t, intptr_t data, const std::string&) {
  // No request is sent here: the report stays empty until Refresh is called.
  Clear();
  Stats.Forget();
  Stats.SetProject(static_cast<int32_t>(data));
}

TUserStatsProxy::TUserStatsProxy(QTextEdit* edit, IBrowserClient& client, std::function<THooks*()> hub,
                                 const TStatsDirectory& directory)
    : TResearchStatsProxy(edit, client, std::move(hub), directory, TResearchReport::OneRowPerLine,
                          TResearchReport::UserReport) {
  if (fEdit) fEdit->setLineWrapMode(QTextEdit::NoWrap);
  Stats.SetProject(0);
}

// An unchanged id returns at once, so a reload has to pass through another id first. An id of 0 or
// below sends no request.
void TUserStatsProxy::SetUser(int32_t userId) {
  if (userId == Report.UserId) return;
  Report.UserId = userId;
  Clear();
  Stats.Forget();
  ShowRtf(TResearchReport::Placeholder(), true);
  if (userId > 0) Stats.RequestUserStats(userId, LocalOffset ? LocalOffset() : 0);
}

void TUserStatsProxy::Refresh() {
  if (!fEdit) return;
  // Read before SetUser(0) overwrites it. For user 7, SetUser(7) alone would do nothing; going 7,
  // 0, 7 forgets the old request and sends a new one.
  const int32_t user = Report.UserId;
  Clear();
  SetUser(0);
  SetUser(user);
}

void TUserStatsProxy::SetPeriod(double start, double end) {
  // The report writes the rounded period into Stats, so comparing before and after shows whether a
  // reload is due.
  const double oldStart = Stats.PeriodStart, oldEnd = Stats.PeriodEnd;
  Report.SetPeriod(start, end);
  if (Stats.PeriodStart == oldStart && Stats.PeriodEnd == oldEnd) return;
  const int32_t user = Report.UserId;
  SetUser(0);
  SetUser(user);
}

void TUserStatsProxy::Changed() {
  ShowRtf(TResearchReport::Placeholder(), false);
  ShowRtf(Report.BuildReport(), false);
  if (OnChange) OnChange();
}
