// The control bar along the top of the main window: the open project's kind
// and name, the logged-on user, the trail buttons, the to-do button, the
// project's active time, the billing charge and the resource meter. It
// keeps the project clocks for the main window (ProjectClock.h) and shows
// their time every second.
//
// The main window binds the events; an event left empty does nothing, and a
// trail hint without its event is an empty text.
//
// GUI thread only.
#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>
#include <functional>

#include "browser/session/ProjectClock.h"
#include "ui/controls/HintProvider.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class TResourceMeter;
class TSessionClock;

// Answers the tooltips of its trail buttons (while their hint events are
// bound) and of its clock as the main window asks for them.
class TControlBarFrame : public QFrame, public IHintProvider {
  Q_OBJECT

 public:
  // now: the clocks' steady clock (tests); meterReader: the meter's reading.
  explicit TControlBarFrame(QWidget* parent = nullptr, TProjectClock::TNowMs now = {},
                            std::function<int()> meterReader = {});

  TProjectClock& Clock() { return fClock; }
  void StartClock(double pausedDays, double projectDays) { fClock.StartClock(pausedDays, projectDays); }
  void SetClockActive(bool active) { fClock.SetClockActive(active); }
  // "00:00", charge "0", clock stopped.
  void ResetClock();

  void SetProjectName(const QString& name, const QString& folderPath, int kind);
  void SetUserName(const QString& name);
  // "User", or "User@server" while connected to another computer's server.
  void SetUserTitle(const QString& title);
  QToolButton* UserTitle() const { return fUserTitle; }
  // Whether a project is open: the time shows the project's minutes, else 0.
  void SetProjectOpen(bool open) { fProjectOpen = open; }
  void SetCost(const QString& currency, const QString& value);

  // Shows the time (each second of the clock), then raises OnTimeTick.
  void TimeTick();
  // The hint of a trail button as it is about to show ("text|status part").
  QString TrailHint(bool up) const;
  // The user name's hint, with this computer's addresses (on mouse moves).
  void RefreshUserHint();
  // The clock's hint: the session's active time ("hh:nn") and how to pause.
  QString ClockHint() const;
  // The tooltip of the trail button or clock at a point of the bar: the
  // trail button's hint text (stored whole as the button's hint), shown
  // 16 pixels right of the mouse; false elsewhere and for a trail button
  // whose hint event is not bound.
  bool ProvideHint(const QPoint& localPos, std::string& hint, QPoint& showAt) override;

  // The banner picture (GIF or any image Qt reads) with its hint "title|URL";
  // empty bytes change nothing.
  void ShowBanner(const QString& name, const QString& title, const QString& url, const QByteArray& bytes);
  const QString& BannerUrl() const { return fBannerUrl; }
  // The banner picture is clicked: raises OnBannerClick with a non-blank URL.
  void BannerClicked();
  // Latched down while the history window shows.
  void SetTrailLatched(bool down);
  // Unlatches the trail button through its click, as the user would.
  void ReleaseTrailButton();

  std::function<void()> OnTasksClick;
  std::function<void()> OnUpTrailClick;
  std::function<void()> OnDownTrailClick;
  std::function<void()> OnRoamrecorderClick;
  std::function<void(QString& text)> OnGetUpTrailHint;
  std::function<void(QString& text)> OnGetDownTrailHint;
  std::function<void()> OnTimeTick;
  std::function<void(const QString& url)> OnBannerClick;
  std::function<void()> OnClockClick;
  // A click on the project's or the user's name, or on the picture before
  // the project's or the user's title.
  std::function<void()> OnProjectNameClick;
  std::function<void()> OnUserNameClick;
  std::function<void()> OnProjectHotspotClick;
  std::function<void()> OnUserHotspotClick;

  QLabel* ProjectLabel() const { return fProject; }
  QToolButton* ProjectTitle() const { return fProjectTitle; }
  QToolButton* ProjectHotspot() const { return fProjectHotspot; }
  QToolButton* UserHotspot() const { return fUserHotspot; }
  QLabel* UserLabel() const { return fUser; }
  QLabel* TimeLabel() const { return fTime; }
  QLabel* CostTitle() const { return fCostTitle; }
  QLabel* CostValue() const { return fCostValue; }
  TResourceMeter* Meter() const { return fMeter; }
  TSessionClock* SessionClock() const { return fSessionClock; }
  QToolButton* TasksButton() const { return fTasks; }
  QToolButton* TrailButton(int which) const { return which < 0 ? fUpTrail : which > 0 ? fDownTrail : fRoamrecorder; }
  QLabel* BannerImage() const { return fBanner; }
  // The banner area's pages (the banner picture is the first); the window
  // adds the others and shows one at a time.
  QStackedWidget* BannerArea() const { return fBannerArea; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TProjectClock fClock;
  QTimer fTicker;
  bool fProjectOpen = false;
  QToolButton* fProjectHotspot = nullptr;
  QToolButton* fUserHotspot = nullptr;
  QToolButton* fProjectTitle = nullptr;
  QLabel* fProject = nullptr;
  QLabel* fUser = nullptr;
  QToolButton* fUserTitle = nullptr;
  QToolButton* fUpTrail = nullptr;
  QToolButton* fDownTrail = nullptr;
  QToolButton* fRoamrecorder = nullptr;
  QToolButton* fTasks = nullptr;
  QLabel* fCostTitle = nullptr;
  QLabel* fCostValue = nullptr;
  QLabel* fTime = nullptr;
  TResourceMeter* fMeter = nullptr;
  TSessionClock* fSessionClock = nullptr;
  QStackedWidget* fBannerArea = nullptr;
  QLabel* fBanner = nullptr;
  QString fBannerUrl;
};
