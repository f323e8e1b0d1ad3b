#include "platform/UrlSession.h"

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

}  // namespace

std::string UrlSessionUserAgent() {
  std::lock_guard lock(AgentMutex());
  return Agent();
}

void SetUrlSessionUserAgent(const std::string& agent) {
  std::lock_guard lock(AgentMutex());
  Agent() = agent;
}
