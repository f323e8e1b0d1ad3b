/*
 * Turns a list of selected ids into one deletion request, sent only after the user answers the
 * question with OK.
 */
#include "browser/panes/PaneDeleteKeys.h"

#include <fmt/format.h>

#include "rpc/BrowserClient.h"
#include "server/PackedIds.h"
#include "ui/forms/FBase.h"

namespace {

bool Confirmed(const std::string& text) {
  return MessageDlg(text, TMsgDlgType::Confirmation, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace

void MarkBookmarksForDeletion(TBrowserClient& client, int32_t projectId, const std::vector<int32_t>& ids) {
  if (ids.empty()) return;
  if (!Confirmed(fmt::format("Mark {} bookmark(s) for deletion ?", ids.size()))) return;
  client.BookmarkDeletePend(projectId, PackIds(ids), 1);
}

void DeleteNavigationUrls(TBrowserClient& client, int32_t projectId, const std::vector<int32_t>& ids,
                          bool administrator) {
  if (ids.empty()) return;
  // The administrator flag picks both the wording and the last argument sent, so the two must stay
  // in step: three ids give "Permanently delete 3 url(s) ?" with 1, or "Mark 3 url(s) for deletion
  // ?" with 0.
  const std::string question = administrator ? fmt::format("Permanently delete {} url(s) ?", ids.size())
                                             : fmt::format("Mark {} url(s) for deletion ?", ids.size());
  if (!Confirmed(question)) return;
  client.UrlDeletePend(projectId, PackIds(ids), administrator ? 1 : 0);
}
