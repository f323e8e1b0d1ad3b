/*
 * Holds the process's agent string and its one follower under a single mutex, in function-local
 * statics that are made at first use.
 */
#include "platform/UrlSession.h"

#include <memory>
#include <mutex>

namespace {

std::mutex& AgentMutex() {
  static std::mutex m;
  return m;
}

std::string& Agent() {
  static std::string agent = kDefaultUserAgent;
  return agent;
}

std::shared_ptr<TUserAgentFollower>& Follower() {
  static std::shared_ptr<TUserAgentFollower> follower;
  return follower;
}

}  // namespace

std::string UrlSessionUserAgent() {
  std::lock_guard lock(AgentMutex());
  return Agent();
}

void SetUrlSessionUserAgent(const std::string& agent) {
  std::shared_ptr<TUserAgentFollower> follower;
  {
    std::lock_guard lock(AgentMutex());
    Agent() = agent;
    // The copied pointer keeps the function alive for the call below, even if another thread
    // replaces the follower meanwhile.
    follower = Follower();
  }
  // Outside the lock: the follower may read the agent again.
  if (follower && *follower) (*follower)(agent);
}

void SetUrlSessionAgentFollower(TUserAgentFollower follower) {
  std::lock_guard lock(AgentMutex());
  Follower() = follower ? std::make_shared<TUserAgentFollower>(std::move(follower)) : nullptr;
}
