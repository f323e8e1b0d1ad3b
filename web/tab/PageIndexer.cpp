#include "web/tab/PageIndexer.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>

#include "core/ThreadBlock.h"
#include "core/Threads.h"
#include "core/debug.h"
#include "platform/Messages.h"

// What the indexer thread shares with the GUI side. The thread holds its own
// reference: a thread that outlives the wait at the end (the user gave up on
// it) never touches a freed indexer.
struct TPageIndexer::TShared {
  std::mutex Lock;
  std::deque<TPageIndexJobPtr> Jobs;
  std::deque<TPageIndexJobPtr> Done;
  TPageIndexJobPtr Current;
  TScanner Scanner;
  std::atomic<uint32_t> Window{0};

  // Messages carry the job's address as a key. It is only compared with
  // listed jobs, never followed: the list holds the job, so a listed address
  // is the job's own.
  static uintptr_t KeyOf(const TPageIndexJobPtr& job) { return reinterpret_cast<uintptr_t>(job.get()); }

  static TPageIndexJobPtr TakeFirst(std::deque<TPageIndexJobPtr>& list, uintptr_t key) {
    auto found = std::find_if(list.begin(), list.end(), [key](const auto& job) { return KeyOf(job) == key; });
    if (found == list.end()) return nullptr;
    TPageIndexJobPtr job = std::move(*found);
    list.erase(found);
    return job;
  }

  // On the indexer thread.
  void IndexPage(uintptr_t key) {
    TPageIndexJobPtr job;
    {
      std::lock_guard<std::mutex> hold(Lock);
      job = TakeFirst(Jobs, key);
      Current = job;
    }
    if (!job) return;
    bool scanned = true;
    try {
      if (Scanner) Scanner(*job);
      else TPageIndexer::ScanJob(*job);
    } catch (const std::exception& error) {
      DSA("Indexing frame %s failed (%s)", job->URL, error.what());
      scanned = false;
    }
    std::lock_guard<std::mutex> hold(Lock);
    Current.reset();
    if (!scanned || job->Cancelled) return;
    Done.push_back(job);
    PostMsg(Window.load(), kMsgIndexDone, key);
  }
};

TPageIndexer::TPageIndexer(TDone onDone, TScanner scanner)
    : fShared(std::make_shared<TShared>()), fOnDone(std::move(onDone)) {
  fShared->Scanner = std::move(scanner);
  fWindow = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t wParam, intptr_t) {
        if (msg == kMsgIndexDone) TakeBack(wParam);
      },
      "indexer results");
  fShared->Window = fWindow->Handle();
}

TPageIndexer::~TPageIndexer() { Stop(); }

bool TPageIndexer::Start() {
  if (fThread) return false;
  TMsgThread::TOptions options;
  options.Name = "indexer";
  options.OnStart = [] { SetTraceName("indexer"); };
  std::shared_ptr<TShared> shared = fShared;
  options.OnMessage = [shared](uint32_t msg, uintptr_t wParam, intptr_t) {
    if (msg == kMsgIndexPage) shared->IndexPage(wParam);
  };
  fThread = std::make_unique<TMsgThread>(std::move(options));
  if (fThread->Start()) return true;
  fThread.reset();
  return false;
}

bool TPageIndexer::Stop() {
  {
    // Nothing is delivered any more: every job still held is cancelled, so
    // a scan under way ends at its next check.
    std::lock_guard<std::mutex> hold(fShared->Lock);
    for (auto* list : {&fShared->Jobs, &fShared->Done})
      for (const auto& job : *list) job->Cancelled = true;
    if (fShared->Current) fShared->Current->Cancelled = true;
    fShared->Jobs.clear();
    fShared->Done.clear();
  }
  if (!fThread) return true;
  return StopThread(kIndexerStopName, fThread, kIndexerStopSeconds);
}

bool TPageIndexer::Running() const { return fThread && fThread->IsRunning(); }

void TPageIndexer::Queue(const TPageIndexJobPtr& job) {
  if (!job || !fThread) return;
  {
    std::lock_guard<std::mutex> hold(fShared->Lock);
    fShared->Jobs.push_back(job);
  }
  if (!fThread->Post(kMsgIndexPage, TShared::KeyOf(job))) {
    std::lock_guard<std::mutex> hold(fShared->Lock);
    TShared::TakeFirst(fShared->Jobs, TShared::KeyOf(job));
  }
}

void TPageIndexer::Cancel(const TPageIndexJobPtr& job) {
  if (!job) return;
  job->Cancelled = true;
  std::lock_guard<std::mutex> hold(fShared->Lock);
  const uintptr_t key = TShared::KeyOf(job);
  while (TShared::TakeFirst(fShared->Jobs, key)) {}
  while (TShared::TakeFirst(fShared->Done, key)) {}
}

void TPageIndexer::TakeBack(uintptr_t jobKey) {
  TPageIndexJobPtr job;
  {
    std::lock_guard<std::mutex> hold(fShared->Lock);
    job = TShared::TakeFirst(fShared->Done, jobKey);
  }
  if (!job || job->Cancelled) return;
  if (fOnDone) fOnDone(job);
  else if (job->Deliver) job->Deliver();
}

size_t TPageIndexer::WaitingCount() const {
  std::lock_guard<std::mutex> hold(fShared->Lock);
  return fShared->Jobs.size();
}

size_t TPageIndexer::DoneCount() const {
  std::lock_guard<std::mutex> hold(fShared->Lock);
  return fShared->Done.size();
}

bool TPageIndexer::Scanning() const {
  std::lock_guard<std::mutex> hold(fShared->Lock);
  return fShared->Current != nullptr;
}

void TPageIndexer::ScanJob(TPageIndexJob& job) {
  DSA("Indexing frame %s", job.URL);
  for (const auto& [text, kind] : job.Texts) {
    if (job.Cancelled) break;
    job.Stats.ScanText(text, kind);
  }
}
