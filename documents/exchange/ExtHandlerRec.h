// One of the program's own handlers for a file extension, as the main window
// registers it with the resource edit manager.
#pragma once

#include <cstdint>
#include <string>

struct TExtHandlerRec {
  std::string Extension;  // without the dot, compared without regard to case
  int Modes = 0;          // 1 edit, 2 view, 3 both
  int Kind = 0;           // the handler's id: 1 the document editor, 2 a browser tab, 3 an image
  uint32_t Job = 0;       // the job it is handed with (hub event 137)
};
