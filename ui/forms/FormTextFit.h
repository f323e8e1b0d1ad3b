// Grows a form until its texts are whole at its font: its caption in the
// title bar, and the prompts its edits show (an edit's "Prompt" property or
// its placeholder). A form is never made smaller.
#pragma once

class QWidget;

// The width the title bar needs for the caption, with room for the icon and
// the title buttons (0 for an empty caption).
int CaptionWidth(const QWidget& form);
void FitFormToTexts(QWidget& form);

class QMessageBox;
// A message box sizes itself to its text each time it shows: this gives its
// layout room for the caption as well (again after the layout is rebuilt).
void FitBoxToCaption(QMessageBox& box);
