// The menu of the program's rich-text notes (the notice board, the research
// logbook): "Cu&t", "&Copy", "&Paste", "Se&lect All", a separator and
// "&Font...", acting on one editor. Each owner decides when the items are
// enabled; the font item opens the font dialog on the selection once the
// menu has closed.
#pragma once

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TURLRichEdit;

struct TRichNotesMenu {
  QMenu* Menu = nullptr;
  QAction *Cut = nullptr, *Copy = nullptr, *Paste = nullptr, *SelectAll = nullptr, *Font = nullptr;
};

// The menu, owned by `owner`, for the editor; `fontClick` runs from the
// event loop after "&Font..." was chosen.
TRichNotesMenu MakeRichNotesMenu(QWidget* owner, TURLRichEdit* edit, const char* objectName,
                                 std::function<void()> fontClick);

// The font dialog preset with the selection's font name, size, colour and
// style; what is chosen applies to the selection. False when cancelled.
bool ChooseSelectionFont(TURLRichEdit* edit, QWidget* owner);
