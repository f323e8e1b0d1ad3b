// The client's copies of the server's three permission lists: the entries,
// the workgroups and the users' workgroup memberships.
//
// Each list, once switched on, subscribes to its channel on the client's
// hub, asks the server for the whole list (its request id comes from
// NextRequestId, the counter of every stream id of the client, never an
// address) and follows what the server pushes afterwards. A list acts only
// on messages whose data equals its id, so two lists active at once never
// take each other's messages, nor the server's answers to other streams.
// Changes are announced by the shared list classes under the hook id the
// client sets (178, 180, 130); the download's end (0x0FB3) and the server's
// text notices (0x0AB3) go out under event 179 with the list as data.
//
// GUI thread only. Switching off cancels the request, unsubscribes and
// clears; the destructor only unsubscribes (the client switches its lists
// off when it detaches, before it frees them).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"

class IBrowserClient;
class THooks;

// Notices all three lists send under event 179.
constexpr int32_t kPermissionsLoaded = 0x0FB3;   // a download is complete
constexpr int32_t kPermissionsNotice = 0x0AB3;   // the server's text notice

// Where a list finds the hub its server messages arrive on.
using THubSource = std::function<THooks*()>;

// What the three lists share: the switch, the request, the message filter,
// the chunk steps. `Base` is the shared list class.
template <class Base>
class TClientPermissionList : public Base {
 public:
  ~TClientPermissionList();
  TClientPermissionList(const TClientPermissionList&) = delete;
  TClientPermissionList& operator=(const TClientPermissionList&) = delete;

  // 1 while subscribed and a request is open on the server.
  uint8_t Active = 0;

  void SetActive(bool on);
  // The plain hub handler of the list's channel.
  void HookEvent(int32_t code, intptr_t data, const std::string& text);
  // The request id the list sends and recognises its messages by.
  uint32_t RequestId() const { return fRequestId; }

 protected:
  TClientPermissionList(IBrowserClient& client, int32_t channel, THubSource hub);
  // Sends the list's enumeration.
  virtual void Enumerate(IBrowserClient& client, uint32_t requestId) = 0;
  // A pushed change of the list's own sub-codes (0x00 to 0x02, 0x80 and up).
  virtual void Change(int32_t subCode, const std::string& text) = 0;

 private:
  void Chunk(int32_t code, const std::string& text);
  void FireNotice(int32_t code, const std::string& text);
  THooks* Hub() const;

  IBrowserClient& fClient;
  int32_t fChannel;
  THubSource fHub;
  uint32_t fRequestId = 0;
};

class TPermissions2 : public TClientPermissionList<TPermissions> {
 public:
  explicit TPermissions2(IBrowserClient& client, THubSource hub = {});

  // The name shown at a list position 0..6; empty for any other.
  static void GetCategoryName(int position, std::string& text);
  // The category code shown at a list position 0..6; -1 for any other.
  static int GetCategory(int position);

 protected:
  void Enumerate(IBrowserClient& client, uint32_t requestId) override;
  void Change(int32_t subCode, const std::string& text) override;
};

class TPermissionGroups2 : public TClientPermissionList<TPermissionGroups> {
 public:
  explicit TPermissionGroups2(IBrowserClient& client, THubSource hub = {});

 protected:
  void Enumerate(IBrowserClient& client, uint32_t requestId) override;
  void Change(int32_t subCode, const std::string& text) override;
};

class TPermUserGroups2 : public TClientPermissionList<TPermUserGroups> {
 public:
  explicit TPermUserGroups2(IBrowserClient& client, THubSource hub = {});

 protected:
  void Enumerate(IBrowserClient& client, uint32_t requestId) override;
  void Change(int32_t subCode, const std::string& text) override;
};
