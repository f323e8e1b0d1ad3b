// TAwakeDispatcher: the event loop of a worker thread that must answer fast
// (the socket thread). It serves Qt's event-dispatcher interface on epoll
// and, after each pass that did some work, keeps polling without blocking
// for a while before it lets the thread sleep.
//
// Why: on the virtual machines the program runs on, waking a thread that
// sleeps in the kernel costs an interrupt to another processor and two
// context switches, 10-15 microseconds each time; after socket work the next
// piece of work (the dispatch thread's answer to a packet just handed on, the
// peer's reply to one just sent) usually comes sooner than that. While the
// loop is awake, a post to the thread costs no system call at all and a
// socket that becomes ready is seen on the next poll. The price is processor
// time, at most the awake span after each piece of work; and when a pass
// that found nothing took long (the thread was preempted: the processors are
// contended, and polling would only take time from others), the loop sleeps
// between pieces of work for a while.
//
// What it serves: posted events (Qt's own queue, so the order the message
// layer promises holds), socket notifiers (level-triggered, like Qt's own
// dispatcher: a notifier reports while its socket stays ready), timers (every
// kind kept to the millisecond), wake-ups and interrupts. No native events.
//
// One thread: everything but wakeUp and interrupt runs on the thread the
// dispatcher serves; install it before the thread starts
// (QThread::setEventDispatcher).
#pragma once

#include <QAbstractEventDispatcher>

#include <atomic>
#include <chrono>
#include <unordered_map>
#include <vector>

class TAwakeDispatcher : public QAbstractEventDispatcher {
 public:
  // Stays awake `awakeUs` microseconds after each pass that did some work.
  explicit TAwakeDispatcher(int awakeUs);
  ~TAwakeDispatcher() override;
  // False when the system refused its descriptors (use Qt's own dispatcher then).
  bool IsValid() const;

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;

  using QAbstractEventDispatcher::registerTimer;
  void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;

  void wakeUp() override;     // any thread
  void interrupt() override;  // any thread

 private:
  using TClock = std::chrono::steady_clock;

  // The notifiers of one socket, by QSocketNotifier::Type.
  struct TSocket {
    QSocketNotifier* Notifiers[3] = {};
    uint32_t Events = 0;  // what epoll watches for it
  };
  struct TTimer {
    int Id;
    qint64 Interval;  // milliseconds
    Qt::TimerType Type;
    QObject* Object;
    TClock::time_point Due;
    bool Firing = false;  // its event is being delivered (no nested firing)
  };

  int WaitMs(bool withTimers) const;
  void UpdateWatch(int fd, TSocket& socket);
  void TakeWakeUp();
  int ActivatePending();
  int FireDueTimers();
  TTimer* FindTimer(int id);

  const std::chrono::microseconds fAwakeSpan;
  int fEpoll = -1;
  int fWakeFd = -1;  // an eventfd: written only while the loop sleeps
  TClock::time_point fAwakeUntil{};
  TClock::time_point fRestUntil{};  // no staying awake before then (contended)
  std::atomic<bool> fPosted{false};     // a wake-up came since the loop last looked
  std::atomic<bool> fSleeping{false};   // the loop is about to block or blocks
  std::atomic<bool> fSignalled{false};  // the wake fd holds a signal not yet taken
  std::atomic<bool> fInterrupted{false};
  std::unordered_map<int, TSocket> fSockets;
  std::vector<QSocketNotifier*> fPending;  // ready, not yet activated this pass
  std::vector<TTimer> fTimers;
};
