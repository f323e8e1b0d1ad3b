// Table files taken as whole files, outside the table cache: telling them
// from other "*.dat" files, checking that one opens and passes the engine's
// integrity check (what a backup asks of every table it takes and a restore
// of every table it puts in place), and rolling back at start every table a
// crash left in the middle of a flush.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tablefiles {

// A "*.dat" name, in any letter case: the files a backup takes.
bool IsDatName(const std::string& name);

// True when the file starts with the table engine's signature; other
// "*.dat" files (resources, say) are data the engine does not check.
bool IsTableFile(const std::string& path);

// Opens the table (which rolls back a flush a crash left unfinished beside
// it), runs the integrity check and closes it; false with what is wrong in
// `report`. The table must not be open elsewhere: its lock makes the open
// fail then.
bool CheckTableFile(const std::string& path, std::string& report);

// Every table file below `folder` that has a flush journal or undo log
// beside it is opened and closed, which takes it back to its last completed
// flush (its last sync, after a power loss) and removes what was beside it.
// Until then such a file is in whatever state the crash left it, and
// anything that reads it as a file (a backup) would take that state. The
// tables that could not be opened are returned, each with the reason; such
// a table is left as it is, for its first use to set it aside.
std::vector<std::pair<std::string, std::string>> RollBackCrashedTables(const std::string& folder);

}  // namespace tablefiles
