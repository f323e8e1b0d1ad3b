// Keeping the computer awake while other computers use this program's
// project server: a "sleep" inhibitor of the login manager (logind, on the
// system bus) is held while remote users are logged on, and the login
// manager's PrepareForSleep signal tells the window that the computer goes
// to sleep or woke up. Without a system bus nothing is held or heard.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

// The login manager as the window uses it; tests give a fake.
class TSleepBus {
 public:
  virtual ~TSleepBus() = default;
  virtual bool Available() const = 0;
  // Takes the inhibitor; false when it was refused.
  virtual bool Inhibit() = 0;
  virtual void Release() = 0;
  // Called with true before sleeping and false after waking.
  std::function<void(bool sleeping)> OnPrepareForSleep;
};

// logind over QtDBus.
class TLogindSleepBus : public QObject, public TSleepBus {
  Q_OBJECT

 public:
  TLogindSleepBus();
  ~TLogindSleepBus() override;
  bool Available() const override { return fAvailable; }
  bool Inhibit() override;
  void Release() override;

 private Q_SLOTS:
  void PrepareForSleep(bool sleeping);

 private:
  struct THeld;
  bool fAvailable = false;
  std::unique_ptr<THeld> fHeld;
};

// Holds the inhibitor exactly while remoteUsers() is not 0 (a negative
// count, an unanswered question, counts as users) and passes the bus's
// sleep signal on.
class TSleepGuard {
 public:
  TSleepGuard(TSleepBus& bus, std::function<int()> remoteUsers, std::function<void(bool)> onSuspended);
  ~TSleepGuard();
  // Asks for the remote users again and takes or releases the inhibitor.
  void Update();
  bool Holding() const { return fHolding; }

 private:
  TSleepBus& fBus;
  std::function<int()> fRemoteUsers;
  bool fHolding = false;
};
