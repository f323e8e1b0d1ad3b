// What the client's copies of the briefcase list and of the server status
// log share: a whole server list followed with one request.
//
// Switched on, the copy subscribes to its channel on the client's hub and
// asks the server for the list under a fresh request id (NextRequestId,
// shared by every stream of the client). It acts only on messages whose
// data is that id (HookEvent of the list).
// Switched off, it cancels the request, unsubscribes and clears. GUI thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class IBrowserClient;
class THooks;

template <class List>
class TFollowedList : public List {
 public:
  TFollowedList(const TFollowedList&) = delete;
  TFollowedList& operator=(const TFollowedList&) = delete;

  void SetActive(bool active);
  bool Active() const { return RequestId != 0; }
  virtual void HookEvent(int32_t code, intptr_t data, const std::string& text) = 0;

  // The id of the running request, 0 when not following.
  uint32_t RequestId = 0;

 protected:
  // `hub` gives the hub the client fires its server messages on (null: the
  // main hub); the list announces its changes under `hookId`.
  TFollowedList(IBrowserClient& client, std::function<THooks*()> hub, int32_t channel, uint32_t hookId);
  ~TFollowedList();  // stops following

  // Sends the list's enumeration request with the request id.
  virtual void SendEnum(IBrowserClient& client, uint32_t requestId) = 0;
  // Whether a message value belongs to the running request (the server
  // echoes the request id as a signed 32-bit value).
  bool Owns(intptr_t data) const { return RequestId != 0 && static_cast<uint32_t>(data) == RequestId; }
  // After a chunk: asks for the next one while the message code says more follow.
  void StepWhileMore(int32_t code);

  IBrowserClient& fClient;

 private:
  THooks* Hub() const;

  std::function<THooks*()> fHub;
  int32_t fChannel;
};
