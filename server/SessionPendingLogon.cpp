// Placeholders until this group of operations is written.
#include "server/OBrowserSClient.h"

// Gives the logon, logoff and server operations empty bodies: a call leaves the session's state as
// it was and sends nothing back, and since each returns void, the caller gets no sign of success
// or failure.
void TBrowserSClient::Logon(const std::string&, const std::string&, const std::string&) {}
void TBrowserSClient::LogonNewUser(const std::string&, const std::string&, uint16_t) {}
void TBrowserSClient::Logoff() {}
void TBrowserSClient::AddFolio(const std::string&) {}
void TBrowserSClient::AddBilling(const std::string&) {}
void TBrowserSClient::ServerConfigUpdate(const std::string&) {}
void TBrowserSClient::Echo(int32_t, int32_t, const std::string&) {}
void TBrowserSClient::TimeSync() {}
void TBrowserSClient::ServerClose() {}
void TBrowserSClient::TimeZoneEnum(uint32_t) {}
void TBrowserSClient::SendServerInfo() {}
void TBrowserSClient::LogoffWithReason(const TDoErrorRec&) {}
