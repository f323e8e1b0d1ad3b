// A modal window the user cannot see still holds every other window: a box
// that the window system never put on the screen leaves the program
// frozen. Under X a window shown while the window manager is still busy
// with windows that just went (a dialog hidden, a status window freed, a
// box moved to a new owner and shown again) can be left unmapped, without
// WM_STATE, although Qt counts it as shown.
//
// The same holds for the focus: a modal box shown over a dialog that the
// window system maps after it ends up behind the dialog's focus, and the
// keys go to a window the box blocks.
//
// WatchShown(window): each time the window is shown, checks within
// kShownCheckMs that the window system exposes it and, when it is the
// top-most modal window, that no window it blocks holds the focus; when
// not, asks the window system again to map it (at the platform level, so
// that a dialog's own loop goes on), raises it and gives it the focus; the
// wait doubles at each try, at most kShownTries tries a show. Exposed but
// behind a window it blocks as Qt's focus moves or as it is exposed, it is
// given the focus within kShownFocusCheckMs (at most kShownTries times a
// show): a Return typed into the box at once would otherwise go to the
// window behind it and be lost. Hiding the window ends the watch until the
// next show. GUI thread only.
#pragma once

class QWidget;

inline constexpr int kShownCheckMs = 750;
inline constexpr int kShownFocusCheckMs = 60;
inline constexpr int kShownTries = 5;

// Once per window; the watch lives as a child of the window.
void WatchShown(QWidget* window);
