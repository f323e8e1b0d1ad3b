#include "platform/AwakeDispatcher.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

constexpr uint64_t kWakeTag = ~uint64_t{0};  // the wake fd's epoll data; a socket's is its fd
constexpr int kMaxEvents = 64;
// A pass that finds nothing takes a microsecond or two; one that took this
// long was preempted: the processors are contended, and polling would only
// take time from others without saving any. The loop then sleeps between
// pieces of work for a while.
constexpr auto kContendedPass = std::chrono::microseconds(250);
constexpr auto kContendedRest = std::chrono::milliseconds(20);

// What readiness activates a notifier of each type (as Qt's own dispatcher:
// a hang-up or an error activates every notifier of the socket).
struct TActivation {
  QSocketNotifier::Type Type;
  uint32_t Events;
};
constexpr TActivation kActivations[] = {
    {QSocketNotifier::Read, EPOLLIN | EPOLLHUP | EPOLLERR},
    {QSocketNotifier::Write, EPOLLOUT | EPOLLHUP | EPOLLERR},
    {QSocketNotifier::Exception, EPOLLPRI | EPOLLHUP | EPOLLERR},
};

int CeilMs(std::chrono::steady_clock::duration d) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return ms <= 0 ? 0 : static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

}  // namespace

TAwakeDispatcher::TAwakeDispatcher(int awakeUs)
    : fAwakeSpan(std::max(awakeUs, 0)),
      fEpoll(::epoll_create1(EPOLL_CLOEXEC)),
      fWakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeTag;
  if (fEpoll >= 0 && fWakeFd >= 0) ::epoll_ctl(fEpoll, EPOLL_CTL_ADD, fWakeFd, &event);
}

TAwakeDispatcher::~TAwakeDispatcher() {
  if (fEpoll >= 0) ::close(fEpoll);
  if (fWakeFd >= 0) ::close(fWakeFd);
}

bool TAwakeDispatcher::IsValid() const { return fEpoll >= 0 && fWakeFd >= 0; }

bool TAwakeDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  const TClock::time_point start = TClock::now();
  // Taken (not just cleared) so that one that came before this pass is not
  // lost: the pass then returns without blocking.
  const bool interrupted = fInterrupted.exchange(false);
  Q_EMIT awake();
  // Cleared before delivering, so that a post from here on is seen below.
  const bool posted = fPosted.exchange(false);
  QCoreApplication::sendPostedEvents();

  const bool withSockets = !(flags & QEventLoop::ExcludeSocketNotifiers);
  const bool withTimers = !(flags & QEventLoop::X11ExcludeTimers);
  int timeout = 0;
  if ((flags & QEventLoop::WaitForMoreEvents) && !interrupted && !posted && !fInterrupted.load() &&
      TClock::now() >= fAwakeUntil) {
    timeout = WaitMs(withTimers);
    if (timeout != 0) {
      Q_EMIT aboutToBlock();
      fSleeping.store(true);
      // A post either sees the loop asleep (and signals the wake fd) or is
      // seen here.
      if (fPosted.load() || fInterrupted.load()) timeout = 0;
    }
  }

  int work = 0;
  if (withSockets) {
    epoll_event events[kMaxEvents];
    const int n = ::epoll_wait(fEpoll, events, kMaxEvents, timeout);
    fSleeping.store(false);
    for (int i = 0; i < n; ++i) {
      if (events[i].data.u64 == kWakeTag) {
        TakeWakeUp();
        continue;
      }
      const auto it = fSockets.find(static_cast<int>(events[i].data.u64));
      if (it == fSockets.end()) continue;
      for (const TActivation& a : kActivations) {
        QSocketNotifier* notifier = it->second.Notifiers[a.Type];
        if (notifier && (events[i].events & a.Events)) fPending.push_back(notifier);
      }
    }
    work += ActivatePending();
  } else {
    pollfd wake{fWakeFd, POLLIN, 0};
    if (::poll(&wake, 1, timeout) > 0) TakeWakeUp();
    fSleeping.store(false);
  }
  if (withTimers) work += FireDueTimers();

  const TClock::time_point end = TClock::now();
  if (timeout == 0 && !posted && work == 0 && end - start > kContendedPass) {
    fAwakeUntil = end;  // sleep from the next pass on
    fRestUntil = end + kContendedRest;
  } else if ((posted || work > 0) && end >= fRestUntil) {
    fAwakeUntil = end + fAwakeSpan;
  }
  return posted || work > 0;
}

int TAwakeDispatcher::WaitMs(bool withTimers) const {
  if (!withTimers || fTimers.empty()) return -1;
  TClock::time_point due = fTimers.front().Due;
  for (const TTimer& t : fTimers) due = std::min(due, t.Due);
  return CeilMs(due - TClock::now());
}

void TAwakeDispatcher::TakeWakeUp() {
  uint64_t count;
  (void)::read(fWakeFd, &count, sizeof count);
  fSignalled.store(false);
}

int TAwakeDispatcher::ActivatePending() {
  // A handler may disable (unregister) a notifier still pending: its entry
  // is then emptied, never activated.
  int activated = 0;
  QEvent event(QEvent::SockAct);
  for (size_t i = 0; i < fPending.size(); ++i) {
    QSocketNotifier* notifier = fPending[i];
    if (!notifier) continue;
    fPending[i] = nullptr;
    QCoreApplication::sendEvent(notifier, &event);
    ++activated;
  }
  fPending.clear();
  return activated;
}

// ---------------------------------------------------------------------------
// Socket notifiers

void TAwakeDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
  const int fd = static_cast<int>(notifier->socket());
  TSocket& socket = fSockets[fd];
  socket.Notifiers[notifier->type()] = notifier;
  UpdateWatch(fd, socket);
}

void TAwakeDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
  std::replace(fPending.begin(), fPending.end(), notifier, static_cast<QSocketNotifier*>(nullptr));
  const int fd = static_cast<int>(notifier->socket());
  const auto it = fSockets.find(fd);
  if (it == fSockets.end() || it->second.Notifiers[notifier->type()] != notifier) return;
  it->second.Notifiers[notifier->type()] = nullptr;
  UpdateWatch(fd, it->second);
}

void TAwakeDispatcher::UpdateWatch(int fd, TSocket& socket) {
  uint32_t want = 0;
  if (socket.Notifiers[QSocketNotifier::Read]) want |= EPOLLIN;
  if (socket.Notifiers[QSocketNotifier::Write]) want |= EPOLLOUT;
  if (socket.Notifiers[QSocketNotifier::Exception]) want |= EPOLLPRI;
  if (want == socket.Events && want != 0) return;
  if (want == 0) {
    // The socket may be closed already (the kernel then forgot it itself).
    if (socket.Events != 0) ::epoll_ctl(fEpoll, EPOLL_CTL_DEL, fd, nullptr);
    fSockets.erase(fd);
    return;
  }
  epoll_event event{};
  event.events = want;
  event.data.u64 = static_cast<uint64_t>(fd);
  // A closed and reused descriptor can leave our record and the kernel's
  // apart; whichever call fits is the right one.
  int rc = ::epoll_ctl(fEpoll, socket.Events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event);
  if (rc != 0 && errno == EEXIST) rc = ::epoll_ctl(fEpoll, EPOLL_CTL_MOD, fd, &event);
  if (rc != 0 && errno == ENOENT) rc = ::epoll_ctl(fEpoll, EPOLL_CTL_ADD, fd, &event);
  if (rc != 0) qWarning("TAwakeDispatcher: cannot watch descriptor %d (errno %d)", fd, errno);
  socket.Events = rc == 0 ? want : 0;
}

// ---------------------------------------------------------------------------
// Timers

TAwakeDispatcher::TTimer* TAwakeDispatcher::FindTimer(int id) {
  const auto it = std::find_if(fTimers.begin(), fTimers.end(), [id](const TTimer& t) { return t.Id == id; });
  return it == fTimers.end() ? nullptr : &*it;
}

void TAwakeDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) {
  const qint64 ms = std::max<qint64>(interval, 0);
  fTimers.push_back({timerId, ms, timerType, object, TClock::now() + std::chrono::milliseconds(ms)});
}

bool TAwakeDispatcher::unregisterTimer(int timerId) {
  const auto it = std::find_if(fTimers.begin(), fTimers.end(), [timerId](const TTimer& t) { return t.Id == timerId; });
  if (it == fTimers.end()) return false;
  fTimers.erase(it);
  return true;
}

bool TAwakeDispatcher::unregisterTimers(QObject* object) {
  const size_t before = fTimers.size();
  std::erase_if(fTimers, [object](const TTimer& t) { return t.Object == object; });
  return fTimers.size() != before;
}

QList<QAbstractEventDispatcher::TimerInfo> TAwakeDispatcher::registeredTimers(QObject* object) const {
  QList<TimerInfo> list;
  for (const TTimer& t : fTimers)
    if (t.Object == object) list.append(TimerInfo(t.Id, static_cast<int>(t.Interval), t.Type));
  return list;
}

int TAwakeDispatcher::remainingTime(int timerId) {
  const TTimer* t = FindTimer(timerId);
  return t ? CeilMs(t->Due - TClock::now()) : -1;
}

int TAwakeDispatcher::FireDueTimers() {
  if (fTimers.empty()) return 0;
  const TClock::time_point now = TClock::now();
  std::vector<int> due;  // not a member: a handler may run a nested loop
  for (const TTimer& t : fTimers)
    if (t.Due <= now && !t.Firing) due.push_back(t.Id);
  int fired = 0;
  for (int id : due) {
    // A handler may kill, restart or add timers: look each one up afresh.
    TTimer* t = FindTimer(id);
    if (!t || t->Firing) continue;
    const auto interval = std::chrono::milliseconds(t->Interval);
    t->Due += interval;  // on its own beat, unless it fell behind
    if (t->Due <= now) t->Due = now + interval;
    t->Firing = true;
    QObject* object = t->Object;
    QTimerEvent event(id);
    QCoreApplication::sendEvent(object, &event);
    if ((t = FindTimer(id))) t->Firing = false;
    ++fired;
  }
  return fired;
}

// ---------------------------------------------------------------------------
// Other threads

void TAwakeDispatcher::wakeUp() {
  fPosted.store(true);
  if (fSleeping.load() && !fSignalled.exchange(true)) {
    const uint64_t one = 1;
    (void)::write(fWakeFd, &one, sizeof one);
  }
}

void TAwakeDispatcher::interrupt() {
  fInterrupted.store(true);
  wakeUp();
}
