// The to-do monitor: watches the stored tasks and raises their alarms when
// they fall due (the server's timer 2 wakes it).
#pragma once

#include "core/records/ToDoListItem.h"

class TMailQueue;

class TToDoMonitor {
 public:
  explicit TToDoMonitor(TMailQueue* mail = nullptr) : Mail(mail) {}
  virtual ~TToDoMonitor() = default;

  // Not built yet: tasks are not watched.
  virtual void AddTask(const TToDoListItem& task) {}
  // Takes the due tasks out, queues their mails and broadcasts the change.
  // Not built yet: nothing is due.
  virtual void RunDue() {}
  // Milliseconds until the earliest watched task is due (10..60000), 0 when
  // none waits.
  // Not built yet: nothing waits.
  virtual int NextInterval() { return 0; }

  TMailQueue* Mail;
};
