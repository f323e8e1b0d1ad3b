// A new upload's resource record, completed from the file it is made of.
//
// The caller's record is a template: what it names wins, the rest comes
// from the file. Project documents (".txw") are the program's own type; any
// other file takes its type's name and icon from the desktop's MIME
// database; a bitmap gets a JPEG thumbnail.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/EnumResources.h"

inline constexpr const char* kProjectDocumentType = "Internal Project Document";
inline constexpr const char* kProjectDocumentEditor = "Inbuilt document editor";
// Thumbnails of bitmaps: this wide, this JPEG quality.
constexpr int kUploadThumbnailWidth = 120;
constexpr int kUploadThumbnailQuality = 75;

// The extension of a file name (with its "."): what follows the last "."
// that comes after every "/", "\" and ":"; empty when there is none.
std::string UploadNameExtension(const std::string& name);

// The type text of a file when the caller gave none: the MIME database's
// name for the extension, else "<EXT> File", else "File".
std::string UploadTypeText(const std::string& name);

// The copy of `record` that uploads `file` (a regular file): the name (the record's, else the file's own), size,
// creation time (UTC), icon, type and application texts, and a bitmap's thumbnail.
TEnumResource CompleteUploadRecord(const TEnumResource& record, const std::string& file);

// Loads what the process's first CompleteUploadRecord would otherwise load
// on the GUI thread: the MIME database and the image format plugins the
// desktop's file icons are read through. Any thread; cheap once done.
void PreloadUploadRecordLookups();
