// The HTTP worker's stop while one of its tasks is running. The owners'
// tasks reach the worker through the owner's pointer; the banner manager
// once reset that pointer in its destructor while a download task on the
// worker was about to add its transfer, and the task called Add on an empty
// pointer.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "core/HttpWorker.h"

namespace {

struct TOwner {
  std::unique_ptr<THttpWorker> Worker;
};

}  // namespace

TEST(HttpWorker, ATaskRunningWhileItsOwnerStopsTheWorkerEndsFirstAndFindsIt) {
  TOwner owner;
  owner.Worker = std::make_unique<THttpWorker>("test-http");
  ASSERT_TRUE(owner.Worker->Start());

  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> stopping{false};
  std::atomic<bool> taskEnded{false};
  std::atomic<bool> foundWorker{false};
  std::atomic<bool> doneCalled{false};
  CURL* easy = curl_easy_init();
  ASSERT_NE(easy, nullptr);
  curl_easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1:9/");

  ASSERT_TRUE(owner.Worker->Run([&] {
    started.set_value();
    released.wait();
    foundWorker = owner.Worker != nullptr;
    if (owner.Worker) owner.Worker->Add(easy, [&](CURL*, CURLcode) { doneCalled = true; });
    taskEnded = true;
  }));
  started.get_future().wait();
  // The task goes on once the owner has begun to stop the worker.
  std::thread releaser([&] {
    stopping.wait(false);
    release.set_value();
  });
  stopping = true;
  stopping.notify_one();
  owner.Worker->Stop();
  releaser.join();

  EXPECT_TRUE(taskEnded) << "Stop returns once the running task has ended";
  EXPECT_TRUE(foundWorker) << "the owner's pointer still holds the worker while it stops";
  EXPECT_FALSE(doneCalled) << "a transfer ended by the stop calls nothing back";
  EXPECT_FALSE(owner.Worker->Run([] {})) << "a stopped worker runs nothing";
  EXPECT_FALSE(owner.Worker->Started());
  owner.Worker->Stop();  // a second stop is harmless
  curl_easy_cleanup(easy);  // the stop took it out of the worker; its owner frees it
}
