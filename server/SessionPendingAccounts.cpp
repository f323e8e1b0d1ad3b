// Placeholders until this group of operations is written.
#include "server/OBrowserSClient.h"

// Gives the account, permission and workgroup operations empty bodies: a call returns at once,
// reads none of its arguments, changes no record and sends the client no answer.
void TBrowserSClient::UserUpdate(const std::string&, const std::string&, const std::string&) {}
void TBrowserSClient::UserDelete(int32_t, uint8_t) {}
void TBrowserSClient::UserChangePassword(int32_t, const std::string&) {}
void TBrowserSClient::UserEnable(int32_t) {}
void TBrowserSClient::PermissionsUpdate(int32_t, const std::string&) {}
void TBrowserSClient::GroupsUpdate(int32_t, const std::string&) {}
void TBrowserSClient::UserGroupsUpdate(int32_t, const std::string&) {}
