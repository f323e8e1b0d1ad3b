#include "workspace/HistoryCommands.h"

#include <QMenu>

#include "workspace/FHistory.h"

THistoryCommands::THistoryCommands(THistoryForm& form) : fForm(form) {
  menuHistoryTab = new QMenu(&form);
  menuBookmarks = new QMenu(&form);
  menuUrls = new QMenu(&form);
  menuHistory = new QMenu(&form);
}

THistoryCommands::~THistoryCommands() = default;

void THistoryCommands::OpenItem(const TProxySender&, const TProxyRecord&, void*) {}

void THistoryCommands::DeleteItem(const TProxySender&, const TProxyRecord&) {}

void THistoryCommands::DeleteBookmarkKey(const TProxySender&, const TEnumBookmark&) {}

void THistoryCommands::MatchItem(const TProxySender&, const TProxyRecord&, bool& found) { found = false; }

void THistoryCommands::ConfirmSearchRestart(IUnknown*, bool& restart) { restart = false; }

void THistoryCommands::DropUrl(QObject*, const std::string&, const std::string&, int32_t, int32_t) {}

void THistoryCommands::PopupHistoryTabMenu(const QPoint&) {}

void THistoryCommands::UrlsProjectChanged(int32_t) {}

void THistoryCommands::ViewChanged() {}
