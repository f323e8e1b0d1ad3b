// The shared list of small (16 x 16) file icons of the desktop. An icon is
// added the first time a kind of file asks for it; each kind (a folder, or a
// file's type by its name) keeps its index for the rest of the run. GUI
// thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "ui/pictures/ImageList.h"

TImageList& SystemSmallImages();
// The index in SystemSmallImages() of the icon for the file or folder.
int SystemIconIndex(const QString& path);

// Loads the MIME database and the image format plug-ins, which a file's
// icon is found and read through: tens of milliseconds, once a process.
// Any thread.
void LoadFileIconReaders();

// Whether SystemIconIndex answers without first loading the MIME database
// and the image format plug-ins, which takes tens of milliseconds once in a
// process. When not, a worker thread loads them, and `then` runs on the GUI
// thread once they are loaded (not when `context` has gone first).
bool SystemIconsReady(QObject* context, std::function<void()> then);
