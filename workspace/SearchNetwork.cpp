#include "workspace/SearchNetwork.h"

#include "core/ErrorRec.h"
#include "platform/Messages.h"
#include "ui/forms/WindowTimers.h"

struct TSearchFavs::TImpl {};

TSearchFavs::TSearchFavs(std::vector<std::string>) : fImpl(std::make_unique<TImpl>()) {}
TSearchFavs::~TSearchFavs() = default;
bool TSearchFavs::Run(const std::string&, std::string* error) {
  if (error) *error = "not available";
  return false;
}
void TSearchFavs::SetCancel(bool) {}
bool TSearchFavs::Cancelled() const { return false; }
bool TSearchFavs::IsBookmarkFile(const std::string&) { return false; }

struct TSearchNetwork::TRun {};

TSearchNetwork::TSearchNetwork(THooks& hub, TManualTimerClock* clock) : fHub(hub), fClock(clock) {}
TSearchNetwork::~TSearchNetwork() = default;
bool TSearchNetwork::Start(const std::string&) { return false; }
bool TSearchNetwork::Start(const TSearchBlob&) { return false; }
void TSearchNetwork::Stop() {}
bool TSearchNetwork::TakeResults(TEnumBookmarks2&, TProjectCategories*) { return false; }
std::string TSearchNetwork::GetResults() { return {}; }
void* TSearchNetwork::SenderOf(uint32_t runId) { return reinterpret_cast<void*>(static_cast<uintptr_t>(runId)); }
bool TSearchNetwork::Running() const { return false; }
int32_t TSearchNetwork::HitCount() const { return 0; }
void TSearchNetwork::BatchTick() {}

void* DriveSearchSender(const IDriveSearch* search) {
  if (const auto* network = dynamic_cast<const TSearchNetwork*>(search)) return network->Sender();
  return const_cast<IDriveSearch*>(search);
}
