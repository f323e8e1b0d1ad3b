// The program's own pages: the help book beside the program, the questions
// page ("Latest Updates and FAQ") and the start page. The questions page and
// the start page each have the copy shipped beside the program and the one
// the start-up check saves in the data folder; the saved one is shown when it
// exists, and either is a program page.
//
// These pages explain the program; they are not research. A project neither
// counts them as page hits, lists them in its navigation history and
// statistics, nor keeps them among the tabs it reopens at the next visit:
// IsProgramPage is the one test of that, wherever a visit or a tab is kept.
#pragma once

#include <string>
#include <string_view>

// The folder of the help book: "index.html" and a page per help context.
std::string HelpFolder();
// The questions page and the start page to show (the saved copy when there
// is one, else the shipped one).
std::string FaqPageFile();
std::string StartPageFile();

// The URL (or plain path) names one of the program's own pages. A fragment or
// query after a page's file name does not change that.
bool IsProgramPage(std::string_view url);
