// A canonical text dump of the whole project database: every row of every
// table file (the database tables, then each project's tables by project
// id), one line a row, fields in stored order, in the tables' physical
// order. Two dumps of an unchanged database are identical, so tests compare
// a dump taken before a request with one taken after it.
#pragma once

#include <string>

class TBrowserServer;

// Runs on the server thread (waits for it); flushes the tables first.
// False when the dump file cannot be written.
bool WriteCanonicalDump(TBrowserServer& server, const std::string& path);

// The dump as text (server thread).
std::string CanonicalDumpText(TBrowserServer& server);
