// Runs a capture's parsing and cleaning on a pool thread and hands the rest
// back to the GUI thread, so a large capture never stalls the window.
#pragma once

#include "snippets/SnippetCapture.h"

class QObject;

// `done` runs on `context`'s thread through its event queue; it is dropped
// when `context` is gone by then.
TCaptureWorker PoolCaptureWorker(QObject* context);
