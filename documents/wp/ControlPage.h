// The page of a text control as a page record, and back.
#pragma once

#include "documents/wp/PageValues.h"

class TTXTextControl;

// The control's page size and margins with the record's paper index.
TPageValues PageOfControl(const TTXTextControl& control, int paperIndex);
// Sets the control's page: the size first, since margins are kept inside it.
void ApplyPageToControl(TTXTextControl& control, const TPageValues& page);
// Takes each of the six page values the last loaded file reported, when
// it reported one (above 0); the others stay as they were.
void AdoptReportedPage(TTXTextControl& control);
// Hands the control's page to the file the next save writes.
void ReportPageToSave(TTXTextControl& control);
