/*
 * Runs a server search and an optional drive search side by side and reports once when neither is
 * left. A nonzero fRequestId and a non-null fDrive are the whole running state. Hub messages are
 * matched against them, and each search clears its own mark before SearchEnded looks at both.
 */
#include "workspace/ProjectsSearch.h"

#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "core/records/SearchBlob.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicatedCollection.h"
#include "workspace/SearchNetwork.h"

namespace projects_search {

// Sub-codes of the server's search messages (event 4).
constexpr int32_t kSearchChunk = 0x07, kSnippetChunk = 0x80, kResourceChunk = 0x81, kSearchProgress = 0x0A;
// Sub-codes of the drive search's messages (event 176).
constexpr int32_t kDriveResults = 0x00, kDriveProgress = 0x0A, kDriveError = 0x0B, kDriveEnded = 0x0F;
// The category the drive search's finds are filed under.
constexpr const char* kDriveFindsCategory = "Network favorites";

// Takes the second lowest byte: 0x0A04 gives 0x0A, whatever the higher bits hold.
int32_t SubCodeOf(int32_t code) { return (code >> 8) & 0xFF; }

std::string SearchCaption(const std::string& settings) {
  TSearchBlob blob;
  blob.LoadFromStr(settings);  // damaged settings give the defaults' caption
  return "\"" + blob.SearchText + "\" (" + blob.MatchModeText() + ")";
}

}  // namespace projects_search

using namespace projects_search;

TProjectsSearchRun::TProjectsSearchRun(TBrowserClient& client, TOutlet outlet)
    : fClient(client), fOutlet(std::move(outlet)) {}

TProjectsSearchRun::~TProjectsSearchRun() { Abandon(); }

void TProjectsSearchRun::Start(const std::string& settings, int32_t resultsFolderId,
                               std::unique_ptr<IDriveSearch> drive) {
  fStopped = false;
  fCaption = SearchCaption(settings);
  fResultsFolderId = resultsFolderId;
  fDrive = std::move(drive);
  // A drive search that could not start is dropped at once, or Running would wait for an end that
  // never comes.
  if (fDrive && !fDrive->Start(settings)) fDrive.reset();
  // The id is stored before the request goes out, so that replies can be matched to it.
  fRequestId = NextRequestId();
  fClient.Search(fRequestId, resultsFolderId, settings);
  if (fOutlet.Status) fOutlet.Status(fmt::sprintf("Searching for %s initializing", fCaption));
}

void TProjectsSearchRun::ServerMessage(int32_t code, intptr_t data, const std::string& text) {
  // Messages of other requests, and late ones after a stop, end here.
  if (fRequestId == 0 || static_cast<uint32_t>(data) != fRequestId) return;
  const int32_t sub = SubCodeOf(code);
  if (sub == kSearchChunk || sub == kSnippetChunk || sub == kResourceChunk) {
    const bool more = (code & mcMoreChunks) != 0;
    // Every chunk is acknowledged, the last one with 0. The id is cleared only afterwards because
    // the acknowledgement needs it.
    fClient.AsyncStep(fRequestId, more ? 1 : 0);
    if (more) return;
    fRequestId = 0;
    SearchEnded();
  } else if (sub == kSearchProgress && fOutlet.Status) {
    const std::string& server = fClient.ServerConfig.ServerName;
    uint32_t position = 0, total = 0;
    std::string unused;
    if (text.empty() || !UnpackProgress(text, position, total, unused)) {
      fOutlet.Status(fmt::sprintf("Searching for %s on %s", fCaption, server));
      return;
    }
    // Position 50 of 200 shows as 25.0%; a total of 0 shows 0.0% instead of dividing by zero.
    const double percent = total > 0 ? static_cast<double>(position) / total * 100.0 : 0.0;
    fOutlet.Status(fmt::sprintf("Searching for %s on %s %.1f%%", fCaption, server, percent));
  }
}

void TProjectsSearchRun::DriveMessage(void* sender, int32_t code, const std::string& text) {
  if (!fDrive || sender != DriveSearchSender(fDrive.get())) return;
  switch (SubCodeOf(code)) {
    case kDriveResults: {
      const std::string finds = fDrive->TakeResults();
      if (!finds.empty()) fClient.BookmarkAddBlock(fResultsFolderId, finds, kDriveFindsCategory, 1);
      break;
    }
    case kDriveProgress: {
      uint32_t position = 0, total = 0;
      std::string where;
      if (fOutlet.Status && UnpackProgress(text, position, total, where))
        fOutlet.Status(fmt::sprintf("Searching for %s on %s", fCaption, where));
      break;
    }
    // An error is only reported; the drive search counts as running until its end message arrives.
    case kDriveError: {
      TDoErrorRec error;
      if (StrToErrorRec(text, error)) ReportError(error);
      break;
    }
    case kDriveEnded:
      fDrive.reset();
      SearchEnded();
      break;
    default:
      break;
  }
}

// The flag is set first so that the Ended handler already sees Stopped() as true. Both searches
// are cleared before SearchEnded, which would otherwise stay silent.
void TProjectsSearchRun::Stop() {
  fStopped = true;
  fDrive.reset();
  if (fRequestId != 0) {
    fClient.AsyncCancel(fRequestId);
    fRequestId = 0;
  }
  SearchEnded();
}

// Also run by the destructor. It skips SearchEnded because the window behind the outlet is going,
// and a second call finds nothing left to do.
void TProjectsSearchRun::Abandon() {
  if (fRequestId != 0) {
    fClient.AsyncCancel(fRequestId);
    fClient.AsyncStep(fRequestId, 0);
    fRequestId = 0;
  }
  fDrive.reset();
}

void TProjectsSearchRun::SearchEnded() {
  if (!Running() && fOutlet.Ended) fOutlet.Ended();
}
