// The body of a journal export: a briefcase project's journal file.
#include "core/ErrorRec.h"
#include "server/OBrowserServer.h"
#include "server/ProjectExport.h"
#include "server/ServerErrors.h"

bool TBrowserServer::WriteJournalBody(TStream&, TExportProjectInfo&, const TExportRequest&) {
  SetLastErr(srverr::kExportJournalUnavailable, 0, srverr::kExportJournalUnavailableText);
  return false;
}
