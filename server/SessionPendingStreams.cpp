// Placeholders until this group of operations is written.
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"

// Passes a stream's answers to its session, with the stream's channel or-ed into the code so that
// one number carries both; without a session the text is dropped. The session's own stream
// operations keep, find and send nothing.
void TAsyncEnum::Send(int32_t code, const std::string& text) {
  if (Session) Session->SendMessage(code | Channel, Handle, text);
}
// The stream is taken by value, so it is destroyed with the parameter; false means the caller must
// not use it afterwards.
bool TBrowserSClient::AsyncAdd(std::unique_ptr<TAsyncEnum>) { return false; }
TAsyncEnum* TBrowserSClient::FindAsync(int32_t) const { return nullptr; }
void TBrowserSClient::NotifyAsync(int32_t, int32_t, const std::string&, int32_t) {}

void TBrowserSClient::AsyncStep(uint32_t, uint8_t) {}
void TBrowserSClient::AsyncCancel(uint32_t) {}
void TBrowserSClient::AsyncData(uint32_t, const std::string&) {}
void TBrowserSClient::ProjectEnum(uint32_t, int32_t, double) {}
void TBrowserSClient::UserEnum(uint32_t, double, uint8_t, int32_t, int32_t) {}
void TBrowserSClient::PermissionsEnum(uint32_t) {}
void TBrowserSClient::GroupsEnum(uint32_t) {}
void TBrowserSClient::UserGroupsEnum(uint32_t) {}
void TBrowserSClient::ConnectionEnum(uint32_t, int32_t) {}
void TBrowserSClient::FolderEnum(uint32_t, double, int32_t, int32_t) {}
void TBrowserSClient::ServerStatusEnum(uint32_t, double) {}
void TBrowserSClient::BriefcaseEnum(uint32_t, double) {}
