/*
 * Keeps the computer awake through a logind inhibitor while remote users are present, and passes
 * sleep and wake signals on. TSleepGuard decides when: Update asks for the user count and calls
 * the bus object only when the hold must change. Nothing here polls, so Update has to be called
 * when the count may have changed.
 */
#include "browser/window/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include "core/ProductIds.h"
#include "core/debug.h"

namespace {
const char* const kLogindService = "org.freedesktop.login1";
const char* const kLogindPath = "/org/freedesktop/login1";
const char* const kLogindManager = "org.freedesktop.login1.Manager";
}  // namespace

// The inhibitor lasts as long as its file descriptor is open.
struct TLogindSleepBus::THeld {
  QDBusUnixFileDescriptor Fd;
};

TLogindSleepBus::TLogindSleepBus() {
  QDBusConnection bus = QDBusConnection::systemBus();
  // Tested once, here: without a bus at construction the object stays unavailable for its whole
  // life.
  fAvailable = bus.isConnected();
  if (!fAvailable) {
    DS("No system bus: the computer may sleep while remote users are connected");
    return;
  }
  bus.connect(kLogindService, kLogindPath, kLogindManager, "PrepareForSleep", this, SLOT(PrepareForSleep(bool)));
}

TLogindSleepBus::~TLogindSleepBus() { Release(); }

bool TLogindSleepBus::Inhibit() {
  if (!fAvailable) return false;
  // One descriptor at a time, so a single Release ends the hold.
  if (fHeld) return true;
  QDBusInterface manager(kLogindService, kLogindPath, kLogindManager, QDBusConnection::systemBus());
  QDBusReply<QDBusUnixFileDescriptor> reply =
      manager.call("Inhibit", "sleep", kProductName, "Remote users are connected to the project server", "block");
  if (!reply.isValid()) {
    DSA("Sleep inhibitor refused: %s", reply.error().message().toStdString());
    return false;
  }
  fHeld = std::make_unique<THeld>();
  fHeld->Fd = reply.value();
  return true;
}

void TLogindSleepBus::Release() { fHeld.reset(); }

void TLogindSleepBus::PrepareForSleep(bool sleeping) {
  if (OnPrepareForSleep) OnPrepareForSleep(sleeping);
}

TSleepGuard::TSleepGuard(TSleepBus& bus, std::function<int()> remoteUsers, std::function<void(bool)> onSuspended)
    : fBus(bus), fRemoteUsers(std::move(remoteUsers)) {
  fBus.OnPrepareForSleep = std::move(onSuspended);
}

TSleepGuard::~TSleepGuard() {
  // The bus is only referenced and may outlive the guard, so the callback must not stay behind in
  // it.
  fBus.OnPrepareForSleep = nullptr;
  if (fHolding) fBus.Release();
}

void TSleepGuard::Update() {
  if (!fBus.Available()) return;
  const bool users = fRemoteUsers && fRemoteUsers() != 0;
  if (users && !fHolding) {
    // A refusal leaves fHolding false, and the next Update with users present tries again.
    fHolding = fBus.Inhibit();
  } else if (!users && fHolding) {
    fBus.Release();
    fHolding = false;
  }
}
