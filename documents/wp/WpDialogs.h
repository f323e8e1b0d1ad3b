// The page setup, paragraph frames and insert-table dialogs run on a text
// control: each shows the control's values and, on OK, puts what the user
// chose into it. Modal through RunModal. When the control goes while the
// dialog is open (a lost connection closed the document), nothing is put
// into it and the dialog counts as cancelled.
#pragma once

class QWidget;
class TTXTextControl;

// Shows the control's paper and margins with the document's paper list
// entry `paperIndex`. On OK the control's page is set and `paperIndex`
// takes the chosen entry. Returns the dialog's result; `changed` (may be
// null) tells whether the user touched anything.
int ShowPageSetup(TTXTextControl& control, int& paperIndex, bool* changed = nullptr, QWidget* owner = nullptr);

// The frames of the selected paragraphs: on OK the style bits of the boxes
// clicked, and the line width and distance unless left empty.
void ShowParagraphFrames(TTXTextControl& control, QWidget* owner = nullptr);

// On OK with two whole numbers a table of that many rows and columns goes
// in at the caret; the control then refreshes.
void ShowInsertTable(TTXTextControl& control, QWidget* owner = nullptr);
