// The user's last input to the program: an application-wide event filter
// that stamps every key press, mouse press, mouse move and wheel turn with a
// steady clock (milliseconds, 64 bits, so it never wraps). The inactivity
// watcher compares the stamp with the clock; OnInput hears of each input at
// once (the clock's second hand leaves its warning colour).
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>

class TActivityFilter : public QObject {
  Q_OBJECT

 public:
  using TClock = std::function<int64_t()>;
  // Installs itself on the application; without a clock, the steady clock.
  explicit TActivityFilter(TClock clock = {}, std::function<void()> onInput = {});
  ~TActivityFilter() override;

  // The clock's time of the last input; the time of creation before any.
  int64_t LastInputMs() const { return fLastInput.load(); }
  int64_t NowMs() const;
  static int64_t SteadyMs();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TClock fClock;
  std::function<void()> fOnInput;
  std::atomic<int64_t> fLastInput{0};
};
