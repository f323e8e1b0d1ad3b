// Follows the client's session as the client announces it (core/HookIds.h,
// ccSessionEnd and ccSessionBegin under the connection list's hook id): OnEnd
// runs before the client lets any of its lists go, OnBegin once a new
// session is logged on. A window that holds something of the client's lists
// keeps one of these and gives back what it holds in OnEnd.
//
// Made and freed on the hub's thread (the GUI thread); it may outlive the hub.
#pragma once

#include <functional>
#include <memory>

class TBrowserClient;
class THooks;

class TClientSessionWatch {
 public:
  // `hub` null: the main hub.
  TClientSessionWatch(TBrowserClient& client, THooks* hub, std::function<void()> onEnd,
                      std::function<void()> onBegin = {});
  ~TClientSessionWatch();
  TClientSessionWatch(const TClientSessionWatch&) = delete;
  TClientSessionWatch& operator=(const TClientSessionWatch&) = delete;

 private:
  void Event(void* sender, int code);

  TBrowserClient& fClient;
  THooks* fHub;
  std::weak_ptr<const void> fHubAlive;
  std::function<void()> fOnEnd, fOnBegin;
};
