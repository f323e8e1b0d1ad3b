// Project properties, log book, status, limits, template and categories. (work in progress: empty bodies accept and do nothing).
#include "server/OBrowserSClient.h"

void TBrowserSClient::ProjectUpdate(int32_t, const std::string&) {}
void TBrowserSClient::ProjectCategoriesUpdate(int32_t, const std::string&) {}
void TBrowserSClient::CategoryUpdate(int32_t, const std::string&) {}
void TBrowserSClient::CategoryEnum(uint32_t, int32_t) {}
void TBrowserSClient::ProjectGetLimits(int32_t, uint32_t) {}
void TBrowserSClient::ProjectGetTemplate(uint32_t, int32_t) {}
void TBrowserSClient::ProjectLogBook(int32_t, const std::string&) {}
void TBrowserSClient::ProjectGetStatus(uint32_t, int32_t) {}
