#include "ui/TurnQueue.h"

#include <QCoreApplication>

#include <algorithm>

TTurnQueue& TTurnQueue::Gui() {
  static TTurnQueue queue;
  return queue;
}

void TTurnQueue::Request(const void* owner, std::function<void()> slice) {
  auto it = std::find_if(fSlices.begin(), fSlices.end(), [owner](const auto& s) { return s.first == owner; });
  if (it != fSlices.end())
    it->second = std::move(slice);
  else
    fSlices.emplace_back(owner, std::move(slice));
  Arm();
}

void TTurnQueue::Cancel(const void* owner) {
  fSlices.erase(std::remove_if(fSlices.begin(), fSlices.end(), [owner](const auto& s) { return s.first == owner; }),
                fSlices.end());
}

bool TTurnQueue::Waiting(const void* owner) const {
  return std::any_of(fSlices.begin(), fSlices.end(), [owner](const auto& s) { return s.first == owner; });
}

void TTurnQueue::Arm() {
  if (fSlices.empty()) return;
  if (!fTimer) {
    fTimer = new QTimer(QCoreApplication::instance());
    fTimer->setSingleShot(true);
    // A timer of zero time, not a queued call: queued calls posted while
    // the queue is being worked off would all run in that same pass.
    fTimer->setInterval(0);
    QObject::connect(fTimer, &QTimer::timeout, [this] { RunOne(); });
  }
  if (!fTimer->isActive()) fTimer->start();
}

void TTurnQueue::RunOne() {
  if (fSlices.empty()) return;
  // Taken off first: the slice may ask again or cancel others.
  std::function<void()> slice = std::move(fSlices.front().second);
  fSlices.pop_front();
  slice();
  Arm();
}
