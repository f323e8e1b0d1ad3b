// What the server core needs of a client session: the broadcast and message
// paths and the few facts the housekeeping and the remote-user count read.
// The per-connection session of the remote operations implements it.
#pragma once

#include <cstdint>
#include <string>

class IServerSession {
 public:
  virtual ~IServerSession() = default;

  // The session's handle: the key of its record in the connection list.
  virtual uint32_t Handle() const = 0;
  // A change for the session's running enumerations (broadcast key, project
  // or object id, record text, change code).
  virtual void NotifyAsync(int32_t key, int32_t context, const std::string& data, int32_t code) = 0;
  // Whether NotifyAsync with `key` reaches anything (true unless known not to).
  virtual bool TakesBroadcasts(int32_t key) const {
    (void)key;
    return true;
  }
  // One server message {code, value, text} to the client.
  virtual void SendMessage(int32_t code, int32_t value, const std::string& text) = 0;

  virtual bool IsLoggedOn() const = 0;
  virtual std::string UserFullName() const = 0;
  virtual std::string ClientComputerName() const = 0;
  // The peer's address; empty while the session has no connection.
  virtual std::string RemoteAddress() const = 0;
  // Bytes received and sent on the session's connection; false without one.
  virtual bool TrafficCounters(uint64_t& received, uint64_t& sent) const = 0;
};
