#include "browser/chrome/FControlBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QStackedWidget>
#include <QTime>
#include <QToolButton>

#include "browser/chrome/ControlBarTexts.h"
#include "browser/session/SessionClock.h"
#include "core/LocalAddresses.h"
#include "core/records/EnumProject.h"
#include "ui/controls/CResMeter.h"
#include "ui/controls/HintText.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kTickMs = 1000;
// Images of the trail buttons in the project image list: up and down
// triangles, and the magnifier of the trail window.
constexpr int kUpTrailImage = 13, kDownTrailImage = 14, kRoamrecorderImage = 37;
constexpr int kProjectHotspotImage = 22, kUserHotspotImage = 5;  // the project folder, a person
constexpr int kBannerWidth = 468, kBannerHeight = 60;  // a banner picture, and the graphs drawn in its place
constexpr int kBannerStretch = 100;  // against 1 for each stretch beside it
constexpr double kDayMs = 86400000.0;
// The widest the project's and the user's names and the user title show:
// longer ones are cut with "...", so that they never widen the window.
// The title is "User@" and the server's address, which fits whole; a
// longer server name loses its middle, keeping the user and the port, and
// the whole title shows as the tooltip.
constexpr int kNameMaxWidth = 120;
constexpr int kTitleMaxWidth = 240;
constexpr const char* kUserTitleHint = "Click to review the Corehall Configuration dialog settings";

QString Cut(const QWidget* widget, const QString& text, int width) {
  return widget->fontMetrics().elidedText(text, Qt::ElideRight, width);
}

QToolButton* FlatButton(QWidget* parent, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setText(caption);
  button->setAutoRaise(true);
  button->setToolTip(ShortHint(hint));
  button->setStatusTip(LongHint(hint));
  return button;
}

// Shows names as they are: a label takes no "&" as a mnemonic (it has no
// buddy) and no markup from a name another user gave.
QLabel* HintedLabel(QWidget* parent, const QString& text, const QString& hint) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setToolTip(ShortHint(hint));
  label->setStatusTip(LongHint(hint));
  return label;
}

// A hint stored whole ("short|long") beside the parts Qt shows.
void SetHint(QWidget* widget, const QString& hint) {
  widget->setProperty("hint", hint);
  widget->setToolTip(ShortHint(hint));
  widget->setStatusTip(LongHint(hint));
}

}  // namespace

TControlBarFrame::TControlBarFrame(QWidget* parent, TProjectClock::TNowMs now, std::function<int()> meterReader)
    : QFrame(parent), fClock(std::move(now)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(2);
  fProjectHotspot = FlatButton(this, {}, "Open the Project Manager");
  fProjectHotspot->setObjectName("imgProjectHotspot");
  fProjectHotspot->setIcon(ProjectImages().Icon(kProjectHotspotImage));
  fUserHotspot = FlatButton(this, {}, "Display the Login dialog");
  fUserHotspot->setObjectName("imgUserHotspot");
  fUserHotspot->setIcon(ProjectImages().Icon(kUserHotspotImage));
  fProjectTitle = FlatButton(this, "Project", {});
  fProject = HintedLabel(this, {}, "The name of your current project");
  fProject->installEventFilter(this);
  fUserTitle = FlatButton(this, "User", kUserTitleHint);
  fUserTitle->setEnabled(false);  // until a user is logged on
  fUser = HintedLabel(this, {}, "The name of the currently logged in user");
  SetHint(fUser, "The name of the currently logged in user");
  fUser->setMouseTracking(true);
  fUser->installEventFilter(this);
  fUpTrail = FlatButton(this, {}, "Download the previous Roamrecorder URL");
  fDownTrail = FlatButton(this, {}, "Download the next Roamrecorder URL");
  fRoamrecorder = FlatButton(this, {}, "Click to view Roamrecorder and select trail tab and parameters");
  fRoamrecorder->setCheckable(true);
  fUpTrail->setIcon(ProjectImages().Icon(kUpTrailImage));
  fDownTrail->setIcon(ProjectImages().Icon(kDownTrailImage));
  fRoamrecorder->setIcon(ProjectImages().Icon(kRoamrecorderImage));
  fBannerArea = new QStackedWidget(this);
  // The banner gives up width before the project's and the user's names do:
  // on a narrow window it shows the middle of its picture, and the names
  // keep the room their cut texts need.
  fBannerArea->setMinimumSize(0, kBannerHeight);
  fBannerArea->setMaximumSize(kBannerWidth, kBannerHeight);
  fBannerArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  fBanner = new QLabel(fBannerArea);
  fBanner->setObjectName("giBanner");
  fBanner->setFrameShape(QFrame::Box);
  fBanner->setAlignment(Qt::AlignCenter);
  fBanner->setCursor(Qt::PointingHandCursor);
  fBanner->installEventFilter(this);
  fBannerArea->addWidget(fBanner);
  fSessionClock = new TSessionClock([this] { return static_cast<int64_t>(fClock.GetSessionTime() * kDayMs); }, this);
  fSessionClock->OnClick = [this] {
    if (OnClockClick) OnClockClick();
  };
  fTasks = FlatButton(this, "To-Do:", "Click to view assigned to-do tasks");
  fCostTitle = new QLabel("$", this);
  fCostTitle->setTextFormat(Qt::PlainText);  // the server configuration's currency text
  fCostValue = HintedLabel(this, "0", "Displays your current billing charge for this project");
  fCostValue->hide();
  auto* timeTitle = new QLabel("HH:MM", this);
  fTime = HintedLabel(this, "00:00", "Displays the total time you have had this project open and active since its creation");
  fMeter = new TResourceMeter(this, std::move(meterReader));
  fMeter->setFixedSize(40, 12);
  // The project and user on the left, the banner area in the middle, the
  // trail buttons after it and the clocks on the right.
  for (QWidget* widget : std::initializer_list<QWidget*>{fProjectHotspot, fProjectTitle, fProject, fUserHotspot,
                                                         fUserTitle, fUser}) {
    // Their texts never make the bar, and so the window, wider than it is.
    if (widget != fProjectHotspot && widget != fUserHotspot) widget->setMinimumWidth(16);
    layout->addWidget(widget);
  }
  layout->addStretch(1);
  // Its size hint is ignored (so that it never widens the window): the free
  // room gives it a width, up to the banner's. It takes nearly all of that
  // room before the two stretches around it do, since the graphs and the
  // search bar drawn there need every pixel on a narrow window.
  layout->addWidget(fBannerArea, kBannerStretch);
  for (QWidget* widget : std::initializer_list<QWidget*>{fUpTrail, fDownTrail, fRoamrecorder}) layout->addWidget(widget);
  layout->addStretch(1);
  for (QWidget* widget : std::initializer_list<QWidget*>{fTasks, fCostTitle, fCostValue, timeTitle, fTime,
                                                         fSessionClock, fMeter})
    layout->addWidget(widget);

  connect(fTasks, &QToolButton::clicked, this, [this] {
    if (OnTasksClick) OnTasksClick();
  });
  connect(fProjectHotspot, &QToolButton::clicked, this, [this] {
    if (OnProjectHotspotClick) OnProjectHotspotClick();
  });
  connect(fUserHotspot, &QToolButton::clicked, this, [this] {
    if (OnUserHotspotClick) OnUserHotspotClick();
  });
  connect(fUpTrail, &QToolButton::clicked, this, [this] {
    if (OnUpTrailClick) OnUpTrailClick();
  });
  connect(fDownTrail, &QToolButton::clicked, this, [this] {
    if (OnDownTrailClick) OnDownTrailClick();
  });
  connect(fRoamrecorder, &QToolButton::clicked, this, [this] {
    if (OnRoamrecorderClick) OnRoamrecorderClick();
  });
  fTicker.setInterval(kTickMs);
  connect(&fTicker, &QTimer::timeout, this, &TControlBarFrame::TimeTick);
  fTicker.start();
}

void TControlBarFrame::ResetClock() {
  fTime->setText("00:00");
  fCostValue->setText("0");
  fClock.SetClockActive(false);
}

void TControlBarFrame::SetProjectName(const QString& name, const QString& folderPath, int kind) {
  fProject->setText(Cut(fProject, name, kNameMaxWidth));
  fProjectTitle->setText(ButtonCaption(QString::fromStdString(ProjectKindText(kind))));
  SetHint(fProject, ProjectHint(folderPath));
}

void TControlBarFrame::SetUserName(const QString& name) { fUser->setText(Cut(fUser, name, kNameMaxWidth)); }

void TControlBarFrame::SetUserTitle(const QString& title) {
  const QString shown = fUserTitle->fontMetrics().elidedText(title, Qt::ElideMiddle, kTitleMaxWidth);
  fUserTitle->setText(ButtonCaption(shown));
  const QString hint = ShortHint(kUserTitleHint);
  fUserTitle->setToolTip(shown == title ? hint : title + "\r\n" + hint);
}

void TControlBarFrame::SetCost(const QString& currency, const QString& value) {
  fCostTitle->setText(currency);
  fCostValue->setText(value);
}

void TControlBarFrame::TimeTick() {
  fTime->setText(QString::fromStdString(fClock.TimeText(fProjectOpen)));
  fSessionClock->update();
  if (OnTimeTick) OnTimeTick();
}

QString TControlBarFrame::ClockHint() const {
  const int64_t minutes = static_cast<int64_t>(fClock.GetSessionTime() * 1440.0);
  const QString hhnn = QString::asprintf("%02d:%02d", static_cast<int>(minutes / 60 % 24), static_cast<int>(minutes % 60));
  return QString("Displays the time you have had this project active in the current session (%1)").arg(hhnn) +
         "\r\nClick clock to pause active session time";
}

void TControlBarFrame::ShowBanner(const QString& name, const QString& title, const QString& url,
                                  const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  QPixmap picture;
  if (!picture.loadFromData(bytes)) return;  // a damaged picture leaves the banner as it was
  fBanner->setPixmap(picture);
  fBanner->setProperty("pictureName", name);
  SetHint(fBanner, title + "|" + url);
  fBannerUrl = url;
}

void TControlBarFrame::BannerClicked() {
  if (!fBannerUrl.trimmed().isEmpty() && OnBannerClick) OnBannerClick(fBannerUrl);
}

void TControlBarFrame::SetTrailLatched(bool down) { fRoamrecorder->setChecked(down); }

void TControlBarFrame::ReleaseTrailButton() {
  if (!fRoamrecorder->isChecked()) return;
  fRoamrecorder->click();
  fRoamrecorder->setChecked(false);
}

QString TControlBarFrame::TrailHint(bool up) const {
  const auto& source = up ? OnGetUpTrailHint : OnGetDownTrailHint;
  QString text;
  if (source) source(text);
  return text + "|" + (up ? "Click to go back in Roamrecorder" : "Click to go forward in Roamrecorder");
}

void TControlBarFrame::RefreshUserHint() {
  std::vector<std::string> addresses;
  GetLocalAddresses(addresses);
  SetHint(fUser, UserHint(fUser->property("hint").toString(), addresses));
}

bool TControlBarFrame::ProvideHint(const QPoint& localPos, std::string& hint, QPoint& showAt) {
  QWidget* under = childAt(localPos);
  const auto on = [under](QWidget* control) { return under && (under == control || control->isAncestorOf(under)); };
  if (on(fSessionClock)) {
    hint = ClockHint().toStdString();
    return true;
  }
  for (QToolButton* trail : {fUpTrail, fDownTrail}) {
    const bool up = trail == fUpTrail;
    if (!on(trail) || !(up ? OnGetUpTrailHint : OnGetDownTrailHint)) continue;
    const QString whole = TrailHint(up);
    SetHint(trail, whole);
    hint = ShortHint(whole).toStdString();
    showAt += QPoint(16, 0);
    return true;
  }
  return false;
}

bool TControlBarFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fUser && event->type() == QEvent::MouseMove) RefreshUserHint();
  if (watched == fBanner && event->type() == QEvent::MouseButtonRelease) BannerClicked();
  // The names are labels that act on a click (a left button let go over them).
  if ((watched == fProject || watched == fUser) && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* label = static_cast<QWidget*>(watched);
    const std::function<void()>& clicked = watched == fProject ? OnProjectNameClick : OnUserNameClick;
    if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint()) && clicked) {
      clicked();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}
