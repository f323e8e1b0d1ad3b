// Operations whose work comes with later parts of the server: until then
// they accept the request and do nothing.
#include "server/OBrowserSClient.h"

void TBrowserSClient::ImportProject(uint32_t, int32_t, const std::string&, const std::string&, const std::string&, const std::string&, uint16_t, const std::string&, const std::string&) {}
void TBrowserSClient::BriefcaseDelete(int32_t) {}
