// Closing the client's cache tables away from the GUI thread.
//
// A cache table's close flushes it and waits for the disk; a project switch
// closes one per list, tens of milliseconds each on a busy disk. A cache is
// only a copy of what the server can always send again, so nothing waits
// for the close: the table goes to one worker thread, which closes the
// tables in the order they came and marks each file as used (TouchCacheFile).
// A close cut short by the end of the process leaves the table as its last
// flush did (every flush is all-or-nothing, the header row is written only
// at the close): the next open finds the rows the header names, or a table
// that does not open and is made again empty.
//
// Whoever opens, deletes or trims a cache file waits for a close of it
// still under way first (OpenCacheTable and the trims do). A fork waits for
// every close: the child has no worker. Normal program end waits as well;
// a program that ends its threads before its exit handlers run ends the
// worker with EndCacheCloser (a later hand-over starts a new one).
//
// The trim of the cache folder at the end of a session runs on the worker
// too, after the closes handed over before it: it needs their files'
// final sizes, and waiting for their flushes held the GUI thread still for
// tens of milliseconds at every log-off. Until it has run, an open of any
// cache file waits for it.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TDWTable;

// Hands the open table to the worker; the caller no longer touches it.
void CloseCacheTableLater(std::unique_ptr<TDWTable> table, const std::string& fileName);
// Returns once no close of the file is waiting or running.
void WaitForCacheClose(const std::string& fileName);
// Returns once every close (and job) handed over so far has ended.
void WaitForCacheCloses();
// Runs `job` on the worker after every close handed over so far; it may
// touch any cache file (a waiting open of one waits for it).
void RunAfterCacheCloses(std::function<void()> job);
// Lets every close and job handed over so far run, then ends the worker
// thread and returns once it has ended.
void EndCacheCloser();
