// Briefcase requests of a session.
#include "server/OBrowserSClient.h"

void TBrowserSClient::BriefcaseDelete(int32_t) {}
