// The questions of the resource edit manager and what it tells when an edit
// cannot go on, as the user reads them.
//
// Each question runs a modal box (ui/forms/FBase.h, RunModal), a nested
// event loop in which any job may end: callers take the job's id before
// asking and look the job up again afterwards (documents/exchange/
// EditJobs.h). Names are shown as given (the caller doubles ampersands
// where the text needs it). GUI thread only.
#pragma once

#include <string>

struct TEditResource;

// Edit (or view, read-only) in the desktop's application for the type: OK.
bool AskEditInApplication(const std::string& shownName);
bool AskViewInApplication(const std::string& shownName);
// "... locked for editing - resume edit session": Yes.
bool AskResumeEdit(const std::string& shownName);
// Save the job's copy back to the project (the text names a QuickShare
// file, a JPEG picture or a resource): the button pressed, Cancel only
// when offered.
int AskSaveBack(const TEditResource& job, bool withCancel);
// The change check's question about a changed copy: in a work project with
// "Keep resource locked ..." (`keepLocked` in and out); the button pressed.
int AskCopyChanged(const std::string& shownName, bool lockChoice, bool& keepLocked);
// Another user stored new content: reload it? Yes.
bool AskReload(const std::string& shownName);
// An edit kept over a session's end cannot carry on: says why once, names
// the kept copy (and, while the other program still has it open, the file
// that program goes on saving to), and opens the folder that holds the
// kept copy when the user asks.
void TellKeptCopy(const std::string& shownName, const std::string& reason, const std::string& copy,
                  const std::string& stillSavedTo);

// Opens the folder that holds the file in the desktop's application for
// folders; false with the reason when there is none or it did not start.
bool OpenFolderOf(const std::string& file, std::string& reason);
