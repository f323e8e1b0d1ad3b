// The dialogs a capture asks through its ports: the category chooser (the
// copy or move dialog in its select mode) and the note dialog.
#pragma once

#include <cstdint>
#include <string>

#include "snippets/SnippetCapture.h"

class IBrowserEngine;
class QWidget;
class TBrowserClient;
class THooks;

// Preset with `category` and `project` (none: the project open in the
// client); on OK the chosen category (-1 and `newName` for a typed new one)
// and project. False on Cancel.
bool ChooseSnippetCategory(TBrowserClient& client, int32_t& category, std::string& newName,
                           TCaptureProject& project, QWidget* owner);

// The note dialog with the title, the note and a preview of `content`; on OK
// the trimmed title and the note as HTML. False on Cancel.
bool EditSnippetCaptionAndNote(TBrowserClient& client, THooks& hub, IBrowserEngine* engine, std::string& title,
                               std::string& note, const std::string& content, QWidget* owner);
