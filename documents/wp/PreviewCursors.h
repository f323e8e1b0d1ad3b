// The preview's two mouse cursors, drawn here: a magnifier over a whole
// page (a click zooms in) and an open hand over a fitted or zoomed page (a
// drag moves it).
#pragma once

#include <QCursor>

const QCursor& MagnifierCursor();
const QCursor& HandCursor();
