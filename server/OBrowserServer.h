// TBrowserServer: the project server of a process.
//
// The whole server as outside users (programs, tests, tools, the browser)
// see it: the core (server/ServerCore.h: folders, lock file, thread, hub,
// sessions, tables, caches, configuration) with every concern of the
// server's rules on top. Each concern is a class of its own header and
// reaches the others through the core's accessors, so a file inside the
// server includes only the concerns it uses; this header includes them all.
#pragma once

#include "server/BackupStore.h"
#include "server/BookmarkStore.h"
#include "server/CategoryTransfers.h"
#include "server/Collaboration.h"
#include "server/ContentStore.h"
#include "server/NavigationStore.h"
#include "server/OBriefcaseJournal.h"
#include "server/ProjectExchange.h"
#include "server/ProjectTree.h"
#include "server/RecordRows.h"
#include "server/ResourceStore.h"
#include "server/SearchRunner.h"
#include "server/ServerControl.h"
#include "server/ServerCore.h"
#include "server/TasksStats.h"
#include "server/UserStore.h"

class TBrowserServer final : public TRecordRows,
                             public TBookmarkStore,
                             public TCategoryTransfers,
                             public TResourceStore,
                             public TContentStore,
                             public TProjectTree,
                             public TNavigationStore,
                             public TUserStore,
                             public TCollaboration,
                             public TProjectExchange,
                             public TBackupStore,
                             public TServerControl,
                             public TTasksStats,
                             public TSearchRunner {
 public:
  // (OBrowserServer.cpp) Picks the folders, loads the settings, writes the
  // welcome lines of the status log and makes the replaceable parts.
  TBrowserServer();
  ~TBrowserServer() override;

  // Lets the journal (made without arguments) find this server.
  TJournalServerLink JournalLink{this};
};
