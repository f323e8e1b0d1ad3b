// Per-user rows (settings, text pad, access times) and opening projects. (work in progress: empty bodies accept and do nothing).
#include "server/OBrowserSClient.h"

void TBrowserSClient::UserGUI(int32_t, const std::string&) {}
void TBrowserSClient::UserProjectSave(int32_t, const std::string&) {}
void TBrowserSClient::UserSearchSettings(const std::string&) {}
void TBrowserSClient::UserGetAccessTimes(int32_t, int32_t, uint32_t, uint8_t) {}
void TBrowserSClient::UserAccessTimes(int32_t, int32_t, const std::string&) {}
void TBrowserSClient::DefCategoriesLoad(int32_t) {}
void TBrowserSClient::DefCategoriesSave(const std::string&) {}
void TBrowserSClient::UserTextPadSave(const std::string&) {}
void TBrowserSClient::OpenProject(int32_t, uint16_t) {}
