// A worker thread that runs libcurl transfers: one multi handle driven by
// the thread's own Qt event loop (socket notifiers and a timer), so many
// transfers share one thread without blocking it. The web services of the
// program (the link checker, the start-up check, the banners) each run one
// under their own thread name.
//
// The owner prepares each easy handle itself (URL, verb, headers, limits)
// and hands it over with Add on the worker thread; Done is then called on
// the worker thread with libcurl's result once the transfer has ended, after
// the handle left the multi handle (the owner frees it). Remove takes a
// running transfer out without calling Done.
//
// Threads: Run, Start and the destructor on any thread but the worker; Add,
// Remove and Running on the worker thread (inside Run or a Done handler).
#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>

class THttpWorker {
 public:
  using TDone = std::function<void(CURL* easy, CURLcode result)>;

  explicit THttpWorker(std::string threadName);
  // Stops the worker (below).
  ~THttpWorker();
  THttpWorker(const THttpWorker&) = delete;
  THttpWorker& operator=(const THttpWorker&) = delete;

  // Starts the thread and its multi handle; false when either could not be
  // made (the worker then runs nothing).
  bool Start();
  bool Started() const;
  // Runs the task on the worker thread, after the tasks posted before it;
  // false when the thread is not running.
  bool Run(std::function<void()> task);
  // Ends the transfers (without Done) and the thread, and returns once the
  // thread has ended: a task running meanwhile ends first. Run and Add fail
  // from then on. Owners call it before they let go of the worker, because
  // their tasks reach the worker through the owner's pointer, and resetting
  // that pointer empties it while a task may still be reading it.
  void Stop();

  // Worker thread: adds a prepared easy handle; false when the multi handle
  // refused it (Done is then not called).
  bool Add(CURL* easy, TDone done);
  // Worker thread: takes a transfer out; Done is not called.
  void Remove(CURL* easy);
  int Running() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};
