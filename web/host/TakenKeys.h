// The keys the program takes from a page: its menu shortcuts, which must
// reach the main window even while a page holds the focus. Everything else
// (Ctrl+C, Ctrl+V, Ctrl+A, Ctrl+F, Ctrl+Alt+N, ...) stays with the page.
#pragma once

// `key` is a Qt key code, `modifiers` Qt's modifier bits; only Shift, Alt
// and Ctrl count.
bool IsTakenKey(int key, int modifiers);
