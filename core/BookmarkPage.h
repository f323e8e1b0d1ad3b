// The bookmark page kept in the data folder. An update delivers a new page as
// "bookmark.new"; it replaces nothing the user already has: when
// "bookmark.htm" exists the new page is dropped, otherwise it becomes
// "bookmark.htm".
#pragma once

// Run once at start-up, before the main block. Failures are ignored.
void InstallBookmarkPage();
