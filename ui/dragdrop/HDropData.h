// The file-list block of a drop (the system's DROPFILES layout):
//   u32 offset of the list (20), i32 x, i32 y of the drop point (0, 0),
//   u32 non-client flag (0), u32 wide flag;
//   then the names, each ended by a NUL (wide flag 0: 8-bit names, here
//   UTF-8) or by a 16-bit zero (wide flag set: UTF-16LE names), and one
//   more empty name after the last.
// Blocks come from other programs: the reader refuses a list that starts
// inside the header or past the block, a name that runs off the block, and a
// wide list of odd length.
#pragma once

#include <string>
#include <vector>

#include "ui/dragdrop/ClipboardFormats.h"

// The block of 8-bit names and the file-list descriptor. Empty names and
// names holding a NUL cannot be told apart from the list's end and are left out.
std::string MakeHDropData(const std::vector<std::string>& files, TFormatEtc& format);

// Replaces `files` with the names in the block (UTF-8); true when at least
// one was read. A malformed block reads as no names.
bool DropFilesToList(const TGlobalHandle& handle, std::vector<std::string>& files);
